/*
 * Lets the user pick the look of a portfolio: layout, colours, font and visible elements.
 * initializeTheme() loads a theme into separate selection members, and themeFromSelections() does
 * the reverse. Each choice changes its selection and goes through updateTheme(), which rebuilds
 * the theme, redraws the controls and reports to the editor through the callback from the inputs.
 * Storing is a separate step: saveCustomization() sends an update limited to the theme. While
 * redraw() sets the slider and the switches, m_redrawing keeps their signals from counting as user
 * choices.
 */
#include "features/portfolio/presentation/sections/customization_management_widget.h"

#include "core/bloc/bloc_provider.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialog_overlay.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/switch_toggle.h"
#include "features/portfolio/presentation/bloc/portfolio_management_bloc.h"
#include "features/portfolio/presentation/sections/portfolio_finder.h"
#include "features/portfolio/presentation/sections/section_parts.h"
#include "features/portfolio/presentation/sections/section_rules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace kv::portfolio {
namespace {

// What one row of the layout panel shows, and the value that a tap on it selects.
struct LayoutLook {
    PortfolioLayout layout;
    QString label;
    QString description;
    core::Glyph icon;
};
// redraw() finds an entry by the numeric value of its layout, so the order here must match the
// values of PortfolioLayout. An entry out of place would give a row the icon of another layout.
const std::array<LayoutLook, 4>& layoutLooks()
{
    static const std::array<LayoutLook, 4> looks{{
        {PortfolioLayout::grid, QStringLiteral("Grid"), QStringLiteral("Organized grid layout for clean presentation"),
         core::Glyph::Grid},
        {PortfolioLayout::masonry, QStringLiteral("Masonry"), QStringLiteral("Pinterest-style layout with varying heights"),
         core::Glyph::Quilt},
        {PortfolioLayout::carousel, QStringLiteral("Carousel"), QStringLiteral("Sliding carousel for interactive browsing"),
         core::Glyph::Carousel},
        {PortfolioLayout::list, QStringLiteral("List"), QStringLiteral("Simple list layout for easy scanning"),
         core::Glyph::List},
    }};
    return looks;
}

// Row i of m_schemeRows belongs to entry i here. The constructor and redraw() both walk this
// table, so its order can change freely as long as both keep using it.
const std::array<std::pair<PortfolioColorScheme, QString>, 4>& schemeLabels()
{
    static const std::array<std::pair<PortfolioColorScheme, QString>, 4> labels{{
        {PortfolioColorScheme::adobeBlue, QStringLiteral("Adobe Blue")},
        {PortfolioColorScheme::dark, QStringLiteral("Dark")},
        {PortfolioColorScheme::light, QStringLiteral("Light")},
        {PortfolioColorScheme::custom, QStringLiteral("Custom")},
    }};
    return labels;
}

// The name must equal the object name of the frame, otherwise the rule matches nothing. Naming it
// also keeps the border off the labels inside, which are QFrames as well.
QString panelStyle(const QString& name)
{
    return QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
        .arg(name, core::AppColors::panel.name(), core::AppColors::border.name());
}

// A chosen row: accent border, faint accent background.
void markRow(QWidget* row, bool chosen)
{
    QColor faint = core::AppColors::accent;
    faint.setAlphaF(0.1);
    row->setProperty("chosen", chosen);
    // The background is written with its alpha part (#AARRGGBB), since the plain name() of a
    // colour drops the transparency and would fill the row with solid accent.
    row->setStyleSheet(QStringLiteral("QFrame#choiceRow { background: %1; border: %2 solid %3; border-radius: 8px; }")
                           .arg(chosen ? faint.name(QColor::HexArgb) : QStringLiteral("transparent"),
                                chosen ? QStringLiteral("2px") : QStringLiteral("1px"),
                                (chosen ? core::AppColors::accent : core::AppColors::border).name()));
    // Found by the object name that choiceRow() gives it; renaming it in one place only would
    // leave the tick permanently visible.
    if (auto* check = row->findChild<QLabel*>(QStringLiteral("choiceCheck")))
        check->setVisible(chosen);
}

// Builds a row of leading widget, texts and tick without marking it; markRow() does that on the
// next redraw. An empty description leaves out the second line, as the colour scheme rows do.
QFrame* choiceRow(QWidget* leading, const QString& label, const QString& description, QWidget* parent)
{
    auto* row = new QFrame(parent);
    row->setObjectName(QStringLiteral("choiceRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(12);
    // Callers create the leading widget without a parent, and from here the row owns it. Its
    // object name lets redraw() find it again inside the row.
    leading->setParent(row);
    line->addWidget(leading);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    QLabel* title = textLine(label, 14, QFont::DemiBold, core::AppColors::primaryText, row);
    title->setObjectName(QStringLiteral("choiceLabel"));
    texts->addWidget(title);
    if (!description.isEmpty())
        texts->addWidget(textLine(description, 12, QFont::Normal, core::AppColors::mutedText, row));
    line->addLayout(texts, 1);
    auto* check = new QLabel(row);
    check->setObjectName(QStringLiteral("choiceCheck"));
    check->setPixmap(core::paintedPixmap(core::Glyph::Check, core::AppColors::accent, 18));
    line->addWidget(check);
    return row;
}

// The constructor passes an invalid QColor, whose name() is "#000000"; that is only a placeholder
// until the first redraw() sets the real colour.
QLabel* swatch(const QColor& colour, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFixedSize(size, size);
    label->setStyleSheet(QStringLiteral("background: %1; border: 1px solid %2; border-radius: 4px;")
                             .arg(colour.name(), core::AppColors::border.name()));
    return label;
}

// The digits as stored, without a leading "#".
QString digitsOf(const std::optional<QString>& stored)
{
    if (!stored)
        return {};
    // Both stored forms lead to the same digits: "#1A2B3C" and "1A2B3C" each give "1A2B3C". An
    // unset colour gives an empty string.
    return stored->startsWith(QLatin1Char('#')) ? stored->mid(1) : *stored;
}

} // namespace

// Creates the controls without values and fills them at the end through initializeTheme(). The
// portfolio id is taken once here; setInputs() does not change it.
CustomizationManagementWidget::CustomizationManagementWidget(const SectionInputs& inputs, QWidget* parent)
    : PortfolioSectionView(parent)
    , m_portfolioId(inputs.portfolioId)
    , m_themeChanged(inputs.themeChanged)
    , m_inputTheme(inputs.theme)
{
    setObjectName(QStringLiteral("customizationSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(sectionHeader(QStringLiteral("Customization"), nullptr, this));

    // Shared by the panels in turn: each call of buildChoicePanel() points it at the layout of the
    // new panel. Rows must therefore be added before the next panel is built, or they end up in
    // the wrong one.
    QVBoxLayout* rows = nullptr;
    column->addWidget(buildChoicePanel(QStringLiteral("Layout"), QStringLiteral("Choose how your portfolio content is displayed"), &rows));
    for (const LayoutLook& look : layoutLooks()) {
        auto* icon = new QLabel;
        icon->setObjectName(QStringLiteral("layoutIcon"));
        QFrame* row = choiceRow(icon, look.label, look.description, this);
        // redraw() reads this number back to decide whether the row is chosen and which icon it
        // gets.
        row->setProperty("layout", static_cast<int>(look.layout));
        onTap(row, [this, layout = look.layout] { chooseLayout(layout); });
        rows->addWidget(row);
        m_layoutRows << row;
    }
    column->addWidget(buildChoicePanel(QStringLiteral("Color Scheme"), QStringLiteral("Select a color theme for your portfolio"), &rows));
    for (const auto& [scheme, label] : schemeLabels()) {
        auto* colour = swatch(QColor(), 20, nullptr);
        colour->setObjectName(QStringLiteral("schemeSwatch"));
        QFrame* row = choiceRow(colour, label, QString(), this);
        // The init capture makes a copy of the structured binding for the handler, which runs
        // after the loop has ended.
        onTap(row, [this, scheme = scheme] { chooseColorScheme(scheme); });
        rows->addWidget(row);
        m_schemeRows << row;
    }

    m_customPanel = buildChoicePanel(QStringLiteral("Custom Colors"), QStringLiteral("Define your own color palette"), &rows);
    m_customPanel->setObjectName(QStringLiteral("customColorsPanel"));
    // buildChoicePanel() wrote a style for the name "customizationPanel". Since the panel has just
    // been renamed, that selector no longer matches and the style is set again for the new name.
    // The own name gives this panel, which redraw() shows and hides, an identity of its own.
    m_customPanel->setStyleSheet(panelStyle(QStringLiteral("customColorsPanel")));
    auto* pair = new QHBoxLayout();
    pair->setSpacing(12);
    // Builds the same field twice, first for the primary and then for the secondary colour. The
    // child widgets share their object names, so redraw() looks them up inside m_primaryField or
    // m_secondaryField and not in the whole section.
    for (const bool primary : {true, false}) {
        auto* field = new QFrame(m_customPanel);
        field->setObjectName(primary ? QStringLiteral("primaryColorField") : QStringLiteral("secondaryColorField"));
        auto* line = new QHBoxLayout(field);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto* texts = new QVBoxLayout();
        texts->addWidget(textLine(primary ? QStringLiteral("Primary Color") : QStringLiteral("Secondary Color"), 13,
                                  QFont::Medium, core::AppColors::secondaryText, field));
        auto* valueRow = new QHBoxLayout();
        QLabel* colour = swatch(QColor(), 28, field);
        colour->setObjectName(QStringLiteral("colourSwatch"));
        QLabel* text = textLine(QString(), 13, QFont::Normal, core::AppColors::primaryText, field);
        text->setObjectName(QStringLiteral("colourText"));
        valueRow->addWidget(colour);
        valueRow->addWidget(text, 1);
        QToolButton* edit = iconButton(core::paintedIcon(core::Glyph::Edit, core::AppColors::secondaryText, 18),
                                       QStringLiteral("Choose colour"), field);
        edit->setObjectName(QStringLiteral("editColourButton"));
        valueRow->addWidget(edit);
        texts->addLayout(valueRow);
        line->addLayout(texts, 1);
        // The flag is captured by value and travels through the dialog to chooseCustomColour(),
        // which uses it to pick the member to write.
        connect(edit, &QToolButton::clicked, this, [this, primary] { showColorPickerDialog(primary); });
        pair->addWidget(field, 1);
        (primary ? m_primaryField : m_secondaryField) = field;
    }
    rows->addLayout(pair);
    column->addWidget(m_customPanel);

    column->addWidget(buildChoicePanel(QStringLiteral("Typography"), QStringLiteral("Customize fonts and text appearance"), &rows));
    m_family = new QComboBox(this);
    m_family->setObjectName(QStringLiteral("fontFamilyField"));
    m_family->addItems(fontFamilies());
    // Seen when the index is -1, which redraw() sets for a font family that the list cannot show.
    m_family->setPlaceholderText(QStringLiteral("Font Family"));
    rows->addWidget(textLine(QStringLiteral("Font Family"), 13, QFont::Medium, core::AppColors::secondaryText, this));
    rows->addWidget(m_family);
    auto* sizeRow = new QHBoxLayout();
    sizeRow->addWidget(textLine(QStringLiteral("Font Size: "), 13, QFont::Medium, core::AppColors::secondaryText, this));
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("fontSizeSlider"));
    // The slider works in whole steps, so the limits are converted to int; chooseFontSize() clamps
    // to the same two constants.
    m_slider->setRange(int(kMinFontSize), int(kMaxFontSize));
    m_slider->setSingleStep(1);
    m_slider->setPageStep(1);
    sizeRow->addWidget(m_slider, 1);
    m_sizeText = textLine(QString(), 13, QFont::Normal, core::AppColors::primaryText, this);
    m_sizeText->setObjectName(QStringLiteral("fontSizeText"));
    m_sizeText->setMinimumWidth(40);
    sizeRow->addWidget(m_sizeText);
    rows->addLayout(sizeRow);
    // activated() comes only from the user and not from setCurrentIndex(), so unlike the slider
    // this needs no test of m_redrawing.
    connect(m_family, &QComboBox::activated, this, [this](int index) { chooseFontFamily(m_family->itemText(index)); });
    // valueChanged() also fires when redraw() moves the slider. Without the test, showing a theme
    // would count as choosing a size and report a change to the editor.
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        if (!m_redrawing)
            chooseFontSize(value);
    });

    column->addWidget(buildChoicePanel(QStringLiteral("Display Options"),
                                       QStringLiteral("Choose which elements to show on your portfolio"), &rows));
    // The order matters: redraw() sets m_switches 0, 1 and 2 to the logo, contact and social link
    // values.
    const std::array<std::tuple<Switch, QString, QString>, 3> switches{{
        {Switch::Logo, QStringLiteral("Show Logo"), QStringLiteral("Display your logo on the portfolio")},
        {Switch::ContactInfo, QStringLiteral("Show Contact Info"), QStringLiteral("Display contact information")},
        {Switch::SocialLinks, QStringLiteral("Show Social Links"), QStringLiteral("Display social media links")},
    }};
    for (const auto& [which, title, description] : switches) {
        auto* line = new QHBoxLayout();
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        texts->addWidget(textLine(title, 14, QFont::DemiBold, core::AppColors::primaryText, this));
        texts->addWidget(textLine(description, 12, QFont::Normal, core::AppColors::mutedText, this));
        line->addLayout(texts, 1);
        auto* box = new core::SwitchToggle(this);
        box->setObjectName(QStringLiteral("displaySwitch"));
        // The visible title is a separate label, so the switch needs a name of its own for screen
        // readers.
        box->setAccessibleName(title);
        // toggled() fires for setChecked() too, hence the same guard as for the slider.
        connect(box, &QCheckBox::toggled, this, [this, which = which](bool on) {
            if (!m_redrawing)
                setSwitch(which, on);
        });
        line->addWidget(box, 0, Qt::AlignVCenter);
        rows->addLayout(line);
        m_switches << box;
    }

    QPushButton* save = accentButton(core::paintedIcon(core::Glyph::Save, QColor(Qt::white)),
                                     QStringLiteral("Save Customization"), this);
    save->setObjectName(QStringLiteral("saveCustomizationButton"));
    connect(save, &QPushButton::clicked, this, &CustomizationManagementWidget::saveCustomization);
    column->addWidget(save, 0, Qt::AlignLeft);

    // An update of this portfolio loads the section anew, whoever asked for it. It goes back to
    // the theme last received through the inputs, not to the one inside the state; updates of
    // other portfolios are ignored.
    core::blocListener(core::BlocProvider::of<PortfolioManagementBloc>(this), this,
                       [this](const PortfolioManagementState& state) {
                           const auto* updated = std::get_if<PortfolioUpdated>(&state);
                           if (updated && updated->portfolio.id == m_portfolioId)
                               initializeTheme(m_inputTheme);
                       });
    // Has to come after the rows, fields, slider and switches exist, because it ends in redraw(),
    // which uses them without null checks.
    initializeTheme(inputs.theme);
}

// Returns the framed panel and hands its layout back through rows, which must not be null. Title
// and description are already in that layout, so whatever the caller adds appears below them. The
// caller places the panel itself.
QWidget* CustomizationManagementWidget::buildChoicePanel(const QString& title, const QString& line, QVBoxLayout** rows)
{
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("customizationPanel"));
    panel->setStyleSheet(panelStyle(QStringLiteral("customizationPanel")));
    *rows = new QVBoxLayout(panel);
    (*rows)->setContentsMargins(18, 16, 18, 16);
    (*rows)->setSpacing(8);
    (*rows)->addWidget(textLine(title, 16, QFont::DemiBold, core::AppColors::primaryText, panel));
    (*rows)->addWidget(textLine(line, 12, QFont::Normal, core::AppColors::mutedText, panel));
    return panel;
}

void CustomizationManagementWidget::setInputs(const SectionInputs& inputs)
{
    // The callback is renewed even when the theme is the same, so the section reports to the
    // editor through the latest one.
    m_themeChanged = inputs.themeChanged;
    // The editor passes inputs on each of its redraws, also when only its busy state has changed.
    // An equal theme leaves the selections and the marks of chosen fonts untouched.
    if (inputs.theme == m_inputTheme)
        return;
    m_inputTheme = inputs.theme;
    initializeTheme(inputs.theme);
}

// Makes the given theme the starting point and forgets which font values the user had chosen. It
// does not call m_themeChanged, so a theme coming from the editor is not sent back to it in a
// loop.
void CustomizationManagementWidget::initializeTheme(const PortfolioTheme& theme)
{
    m_currentTheme = theme;
    m_layout = theme.layout;
    m_scheme = theme.colorScheme;
    m_showLogo = theme.showLogo;
    m_showContactInfo = theme.showContactInfo;
    m_showSocialLinks = theme.showSocialLinks;
    m_fontFamily = theme.fontFamily;
    // A size the section can show, derived from the stored one; the stored value itself stays in
    // m_currentTheme for themeFromSelections().
    m_fontSize = shownFontSize(theme.fontSize);
    m_fontSizeChosen = false;
    m_fontFamilyChosen = false;
    m_primary = theme.customPrimaryColor;
    m_secondary = theme.customSecondaryColor;
    redraw();
}

// Starts from m_currentTheme, so parts of the theme that this section does not edit are carried
// along. With keepUnset an empty colour selection leaves the colour of that theme alone; without
// it the empty selection is written as well.
PortfolioTheme CustomizationManagementWidget::themeFromSelections(bool keepUnset) const
{
    PortfolioTheme theme = m_currentTheme;
    theme.portfolioId = m_portfolioId;
    theme.layout = m_layout;
    theme.colorScheme = m_scheme;
    if (m_primary || !keepUnset)
        theme.customPrimaryColor = m_primary;
    if (m_secondary || !keepUnset)
        theme.customSecondaryColor = m_secondary;
    // Values the section cannot show stay as stored until the user picks another.
    if (m_fontFamilyChosen)
        theme.fontFamily = m_fontFamily;
    // Three cases: a size the user chose is written; a stored size the user did not touch stays
    // exactly as it was, even if the slider shows another; and where none is stored, the shown
    // size is written. The condition before the question mark is the whole "chosen or not stored"
    // test.
    theme.fontSize = m_fontSizeChosen || !m_currentTheme.fontSize ? std::optional(m_fontSize) : m_currentTheme.fontSize;
    theme.showLogo = m_showLogo;
    theme.showContactInfo = m_showContactInfo;
    theme.showSocialLinks = m_showSocialLinks;
    // Stamped on each call, so two themes built from the same selections can still differ in this
    // field.
    theme.updatedAt = core::DateTime::now();
    return theme;
}

// The common end of every user choice. The new theme is stored and drawn before the callback runs,
// because the editor may react by passing new inputs to this section, which must find it in a
// finished state. A section created without a callback simply skips the report.
void CustomizationManagementWidget::updateTheme()
{
    m_currentTheme = themeFromSelections(false);
    redraw();
    if (m_themeChanged)
        m_themeChanged(m_currentTheme);
}

void CustomizationManagementWidget::chooseLayout(PortfolioLayout layout)
{
    m_layout = layout;
    updateTheme();
}

// Leaving the custom scheme hides the colour fields but does not clear the two colours, so they
// are there again when the user returns to it.
void CustomizationManagementWidget::chooseColorScheme(PortfolioColorScheme scheme)
{
    m_scheme = scheme;
    updateTheme();
}

void CustomizationManagementWidget::chooseFontFamily(const QString& family)
{
    m_fontFamily = family;
    // Set before updateTheme(), since themeFromSelections() writes the family only when this flag
    // is set.
    m_fontFamilyChosen = true;
    updateTheme();
}

void CustomizationManagementWidget::chooseFontSize(double size)
{
    m_fontSize = std::clamp(std::round(size), kMinFontSize, kMaxFontSize);
    m_fontSizeChosen = true;
    updateTheme();
}

// The picker passes the digits without a leading "#", and they are kept that way. digitsOf()
// accepts both forms, so colours stored with the sign work beside them.
void CustomizationManagementWidget::chooseCustomColour(bool primary, const QString& digits)
{
    (primary ? m_primary : m_secondary) = digits;
    updateTheme();
}

// Changes the one selection that belongs to the switch; the other two keep their values in the
// rebuilt theme.
void CustomizationManagementWidget::setSwitch(Switch which, bool on)
{
    switch (which) {
    case Switch::Logo:
        m_showLogo = on;
        break;
    case Switch::ContactInfo:
        m_showContactInfo = on;
        break;
    case Switch::SocialLinks:
        m_showSocialLinks = on;
        break;
    }
    updateTheme();
}

// Brings the controls in line with the selections. The flag must stay set until the last setter
// has run, because the slider and the switches emit their signals during the calls themselves.
void CustomizationManagementWidget::redraw()
{
    m_redrawing = true;
    for (QWidget* row : m_layoutRows) {
        const bool chosen = row->property("layout").toInt() == static_cast<int>(m_layout);
        markRow(row, chosen);
        // Uses the layout's number as an index into the table; at() throws if a layout has no
        // entry there.
        const auto& look = layoutLooks().at(size_t(row->property("layout").toInt()));
        row->findChild<QLabel*>(QStringLiteral("layoutIcon"))
            ->setPixmap(core::paintedPixmap(look.icon, chosen ? core::AppColors::accent : core::AppColors::secondaryText, 22));
    }
    for (int i = 0; i < m_schemeRows.size(); ++i) {
        const PortfolioColorScheme scheme = schemeLabels().at(size_t(i)).first;
        markRow(m_schemeRows[i], scheme == m_scheme);
        // Restyled on each redraw because the colour is worked out from the custom primary colour
        // as well as from the scheme.
        m_schemeRows[i]->findChild<QLabel*>(QStringLiteral("schemeSwatch"))
            ->setStyleSheet(QStringLiteral("background: %1; border: 1px solid %2; border-radius: 4px;")
                                .arg(colorSchemeColour(scheme, m_primary).name(), core::AppColors::mutedText.name()));
    }
    m_customPanel->setVisible(m_scheme == PortfolioColorScheme::custom);
    for (const bool primary : {true, false}) {
        const std::optional<QString>& value = primary ? m_primary : m_secondary;
        QWidget* field = primary ? m_primaryField : m_secondaryField;
        // A colour that is unset, or from which customColour() gets nothing, is shown in the
        // accent colour.
        const QColor shown = customColour(value).value_or(core::AppColors::accent);
        field->findChild<QLabel*>(QStringLiteral("colourSwatch"))
            ->setStyleSheet(QStringLiteral("background: %1; border: 1px solid %2; border-radius: 4px;")
                                .arg(shown.name(), core::AppColors::border.name()));
        // The sign is added after digitsOf() has removed a stored one, so "#1A2B3C" does not turn
        // into "##1A2B3C".
        field->findChild<QLabel*>(QStringLiteral("colourText"))
            ->setText(value ? QStringLiteral("#") + digitsOf(value) : QStringLiteral("#1ABC9C"));
    }
    // Until the user picks a family, the one in the theme counts. If it cannot be shown, the index
    // becomes -1 and the box shows its placeholder, while the stored family stays in the theme.
    const std::optional<QString> family = shownFontFamily(m_fontFamilyChosen ? m_fontFamily : m_currentTheme.fontFamily);
    m_family->setCurrentIndex(family ? fontFamilies().indexOf(*family) : -1);
    // Moving the slider here would reach chooseFontSize() if m_redrawing were not set, and a
    // stored size outside the slider's range would be replaced just by being displayed.
    m_slider->setValue(int(std::lround(m_fontSize)));
    m_sizeText->setText(QStringLiteral("%1px").arg(std::lround(m_fontSize)));
    m_switches[0]->setChecked(m_showLogo);
    m_switches[1]->setChecked(m_showContactInfo);
    m_switches[2]->setChecked(m_showSocialLinks);
    m_redrawing = false;
}

// Offers the palette for one of the two custom colours. The choice reaches the section through the
// click on a swatch; the returned dialog carries no result.
QWidget* CustomizationManagementWidget::showColorPickerDialog(bool primary)
{
    const QString label = primary ? QStringLiteral("Primary Color") : QStringLiteral("Secondary Color");
    // Upper case so that a stored "1abc9c" equals a palette entry spelled "1ABC9C"; the comparison
    // below is case-sensitive. With no colour set the string is empty.
    const QString current = digitsOf(primary ? m_primary : m_secondary).toUpper();
    auto* dialog = new core::DialogOverlay(this, true);
    dialog->setObjectName(QStringLiteral("colorPickerDialog"));
    dialog->panelLayout()->addWidget(core::dialog_parts::title(QStringLiteral("Choose ") + label, dialog->panel()));
    auto* grid = new QGridLayout();
    grid->setSpacing(8);
    const QStringList& palette = colourPalette();
    for (int i = 0; i < palette.size(); ++i) {
        // Palette entries start with "#", which is cut off here to match the form of the current
        // digits and of the selection.
        const QString digits = palette[i].mid(1);
        auto* button = new QToolButton(dialog->panel());
        button->setObjectName(QStringLiteral("paletteSwatch"));
        button->setProperty("digits", digits);
        const bool marked = digits == current;
        button->setProperty("marked", marked);
        button->setFixedSize(32, 32);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: %2 solid %3; border-radius: 6px; }")
                                  .arg(palette[i], marked ? QStringLiteral("2px") : QStringLiteral("1px"),
                                       (marked ? core::AppColors::accent : core::AppColors::mutedText).name()));
        // The dialog is the context object, so the connection ends with it. Digits and flag are
        // captured by value because the loop and this method are over when the click comes.
        connect(button, &QToolButton::clicked, dialog, [this, dialog, primary, digits] {
            dialog->close();
            chooseCustomColour(primary, digits);
        });
        // Six swatches to a row: number 5 ends the first row, and number 7 lands in row 1, column
        // 1, counted from zero.
        grid->addWidget(button, i / 6, i % 6);
    }
    dialog->panelLayout()->addLayout(grid);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    QPushButton* cancel = core::dialog_parts::textButton(QStringLiteral("Cancel"), dialog->panel());
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Closes without touching the selections, so the theme stays as it was and the editor hears
    // nothing.
    connect(cancel, &QPushButton::clicked, dialog, &QWidget::close);
    buttons->addWidget(cancel);
    dialog->panelLayout()->addLayout(buttons);
    dialog->open();
    return dialog;
}

// Returns true once the update has been handed over, not once it is stored; the outcome arrives
// later through the container. If the portfolio is not found, nothing is sent and the result is
// false.
bool CustomizationManagementWidget::saveCustomization()
{
    auto& bloc = core::BlocProvider::of<PortfolioManagementBloc>(this);
    const std::optional<PortfolioEntity> found = findForSection(this, FinderPolicy::Silent, bloc.state(), m_portfolioId);
    if (!found)
        return false;
    // Asks to keep unset colours, so saving does not erase a colour of the theme for which no
    // selection exists.
    const PortfolioTheme theme = themeFromSelections(true);
    // The section names itself as the sender. The editor page around it therefore accepts the
    // outcome as one of its sections' but does not take it for the end of its own save. The field
    // set limits the update to the theme, whatever else the copied portfolio contains.
    bloc.add(UpdatePortfolio{core::ViewContext{this},
                             found->copyWith({.theme = theme, .updatedAt = core::DateTime::now()}),
                             PortfolioFieldSet{PortfolioField::theme}});
    return true;
}

} // namespace kv::portfolio
