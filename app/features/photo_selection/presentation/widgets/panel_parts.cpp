/*
 * Builds the labels, badges, small buttons, busy view and folder bar that panels are assembled
 * from, each created under the parent widget it is handed, which then owns it. Buttons made by
 * smallButton carry their style name in a dynamic property; setSmallButtonsCompact later finds
 * them by it and runs the same styling at the other size. Text sits on a transparent background
 * through a style sheet, or on an opaque one through the palette. FolderBar shows a folder's name
 * and passes back clicks on as a signal, leaving navigation to whoever listens.
 */
#include "features/photo_selection/presentation/widgets/panel_parts.h"

#include "core/theme/app_theme.h"
#include "features/photo_selection/presentation/bloc/photo_selection_bloc.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::photo_selection::panel_parts {

// The font comes from the theme's text style, while the colour goes into the style sheet. A later
// setStyleSheet on the label replaces that whole sheet, so it must name the colour again, as badge
// does.
QLabel* text(const QString& content, double size, QFont::Weight weight, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(content, parent);
    label->setFont(core::getNormalTextStyle(size, weight).font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    return label;
}

QLabel* opaqueText(const QString& content, double size, QFont::Weight weight, const QColor& color,
                   const QColor& background, QWidget* parent)
{
    auto* label = new QLabel(content, parent);
    label->setFont(core::getNormalTextStyle(size, weight).font);
    // A palette, not a style sheet: a style sheet's background does not make a widget opaque.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Window, background);
    label->setPalette(palette);
    label->setAutoFillBackground(true);
    return label;
}

void setTextInPlace(QLabel* label, const QString& content)
{
    label->setText(content);
    // Asked after setText, so the hint measures the new text: going from "9%" to "10%" yields a
    // wider hint and a new fixed size, while "41%" to "42%" can leave the size as it was.
    const QSize held = label->sizeHint();
    if (label->minimumSize() != held || label->maximumSize() != held)
        label->setFixedSize(held);
}

void releaseHeldSize(QLabel* label)
{
    // setFixedSize pins the minimum and the maximum alike, so both go back to Qt's defaults; with
    // one of them left, layouts would still hold the label to its old size.
    label->setMinimumSize(0, 0);
    label->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

QLabel* iconLabel(core::Glyph glyph, const QColor& color, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(core::paintedIcon(glyph, color, size).pixmap(size, size));
    label->setStyleSheet(QStringLiteral("background: transparent;"));
    return label;
}

QLabel* badge(const QString& content, const QColor& color, QWidget* parent)
{
    auto* label = text(content, 10, QFont::DemiBold, color, parent);
    // Replaces the sheet that text() set. The single arg fills both %1 places, so the outline
    // takes the colour of the text.
    label->setStyleSheet(QStringLiteral("color: %1; border: 1px solid %1; border-radius: 8px; padding: 1px 8px;")
                             .arg(color.name()));
    // Fixed both ways, so a layout with room to spare leaves the outline close around the text
    // instead of stretching it.
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

namespace {

const char* const kStyleProperty = "smallButtonStyle";

// Takes the style name from the button's own property, which lets a change of compactness restyle
// it without the caller knowing the style. A name outside the list falls to the grey fill of
// "normal" but gets white text.
void styleSmallButton(QPushButton* button, bool compact)
{
    const QString style = button->property(kStyleProperty).toString();
    const QString fill = style == QLatin1String("primary") ? core::AppColors::accent.name()
                         : style == QLatin1String("danger")  ? core::AppColors::error.name()
                         : style == QLatin1String("success") ? core::AppColors::success.name()
                         : style == QLatin1String("warning") ? core::AppColors::warning.name()
                                                             : QStringLiteral("#3A3A3A");
    const QString textColor = style == QLatin1String("normal") ? core::AppColors::primaryText.name() : QStringLiteral("white");
    const int fontSize = compact ? 11 : 12;
    button->setIconSize(compact ? QSize(14, 14) : QSize(16, 16));
    // The theme's buttons are tall; these keep to their text.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 6px;"
                                         " padding: %3; min-height: 0px; font-size: %4px; font-weight: 500; }"
                                         "QPushButton:disabled { background: rgba(255,255,255,0.05); color: #6A6A6A; }")
                              .arg(fill, textColor, compact ? QStringLiteral("4px 8px") : QStringLiteral("6px 12px"))
                              .arg(fontSize));
}

} // namespace

QPushButton* smallButton(const QString& content, std::optional<core::Glyph> glyph, const QString& style, QWidget* parent)
{
    auto* button = new QPushButton(content, parent);
    // The icon is coloured once, here; styleSmallButton afterwards changes its size alone.
    if (glyph)
        button->setIcon(core::paintedIcon(*glyph, style == QLatin1String("normal") ? core::AppColors::primaryText
                                                                                    : QColor(Qt::white)));
    button->setCursor(Qt::PointingHandCursor);
    // Must come before styleSmallButton, which reads the style back from this property. The button
    // starts at normal size, so one made after a switch to compact stays large until
    // setSmallButtonsCompact runs again.
    button->setProperty(kStyleProperty, style);
    styleSmallButton(button, false);
    return button;
}

// The search goes through all levels below the area, not just its direct children.
void setSmallButtonsCompact(QWidget* area, bool compact)
{
    for (QPushButton* button : area->findChildren<QPushButton*>()) {
        // The property marks the buttons made by smallButton; others, such as FolderBar's back
        // arrow, keep their own look.
        if (button->property(kStyleProperty).isValid())
            styleSmallButton(button, compact);
    }
}

QWidget* spinner(QWidget* parent)
{
    auto* view = new QWidget(parent);
    auto* bar = new QProgressBar(view);
    bar->setObjectName(QStringLiteral("panelSpinner"));
    // An empty range puts QProgressBar into its busy state, with no value to show.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(120, 6);
    auto* layout = new QVBoxLayout(view);
    layout->addStretch();
    layout->addWidget(bar, 0, Qt::AlignCenter);
    layout->addStretch();
    return view;
}

FolderBar::FolderBar(const QColor& iconColor, QWidget* parent)
    : QWidget(parent)
    , m_back(new QPushButton(core::paintedIcon(core::Glyph::ArrowBack, core::AppColors::primaryText), QString(), this))
    , m_name(text(QString(), 13, QFont::Medium, core::AppColors::primaryText, this))
{
    setFixedHeight(48);
    m_back->setObjectName(QStringLiteral("folderBack"));
    m_back->setFlat(true);
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setToolTip(QStringLiteral("Back"));
    m_name->setObjectName(QStringLiteral("folderName"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(8);
    row->addWidget(m_back);
    row->addWidget(iconLabel(core::Glyph::Folder, iconColor, 18, this));
    // The stretch gives the name all the width left over, which keeps the arrow and the icon at
    // the left edge.
    row->addWidget(m_name, 1);
    connect(m_back, &QPushButton::clicked, this, &FolderBar::backRequested);
}

// Call it on every change of folder: the bar keeps nothing but the shown text, which folderName
// reads back. Without a folder the arrow is hidden along with the switch to the fallback title.
void FolderBar::showFolder(const std::optional<LocalObjectEntity>& folder)
{
    m_name->setText(folder ? folder->name() : QStringLiteral("Root Folder"));
    m_back->setVisible(folder && folder->name() != PhotoSelectionBloc::kRootId);
}

QString FolderBar::folderName() const
{
    return m_name->text();
}

} // namespace kv::photo_selection::panel_parts
