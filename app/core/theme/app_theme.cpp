/*
 * Gives the application one dark look through a Fusion-based style, a palette and a style sheet
 * that takes most of its colours from the same AppColors values. applyDarkTheme installs them
 * together with the font and the icon theme. The palette, the sheet and the font loading are each
 * worked out once, on first use, and kept. getNormalTextStyle loads the fonts itself, so it does
 * not depend on applyDarkTheme. Both need an existing QApplication, because the font database
 * works only with one.
 */
#include "core/theme/app_theme.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QIcon>
#include <QStyleFactory>
#include <QProxyStyle>

namespace kv::core {

namespace {

// Fusion, with the tooltip timing of the theme.
class DarkStyle : public QProxyStyle {
public:
    // QProxyStyle takes ownership of the Fusion style created here.
    DarkStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // In milliseconds: the pointer must rest for half a second before a tooltip shows.
        if (hint == SH_ToolTip_WakeUpDelay)
            return 500;
        // For this long after a tooltip closes, the next one shows almost at once instead of
        // waiting out the wake-up delay.
        if (hint == SH_ToolTip_FallAsleepDelay)
            return 4000;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Gives #rrggbb and drops the alpha, so a translucent colour would turn opaque. That is why the
// sheet writes its selection colour as rgba(), where 77 of 255 is about 30 %.
QString hex(const QColor& c)
{
    return c.name(QColor::HexRgb);
}
} // namespace

const QPalette& AppTheme::darkPalette()
{
    static const QPalette palette = [] {
        // Every role of every group is set, so nothing of the desktop's palette shows through.
        QPalette p;
        const QColor text = AppColors::primaryText;
        // Disabled first gets the same colours as the other groups and is adjusted afterwards, so
        // the overrides below must stay after this loop.
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            p.setColor(group, QPalette::Window, AppColors::pageBackground);
            p.setColor(group, QPalette::WindowText, text);
            p.setColor(group, QPalette::Base, AppColors::pageBackground);
            p.setColor(group, QPalette::AlternateBase, AppColors::panel);
            p.setColor(group, QPalette::ToolTipBase, AppColors::panel);
            p.setColor(group, QPalette::ToolTipText, AppColors::tooltipText);
            p.setColor(group, QPalette::PlaceholderText, AppColors::mutedText);
            p.setColor(group, QPalette::Text, text);
            p.setColor(group, QPalette::Button, AppColors::panel);
            p.setColor(group, QPalette::ButtonText, text);
            p.setColor(group, QPalette::BrightText, Qt::white);
            p.setColor(group, QPalette::Light, AppColors::border);
            p.setColor(group, QPalette::Midlight, AppColors::border);
            p.setColor(group, QPalette::Mid, AppColors::panel);
            p.setColor(group, QPalette::Dark, QColor(0x12, 0x12, 0x12));
            p.setColor(group, QPalette::Shadow, Qt::black);
            p.setColor(group, QPalette::Highlight, AppColors::accent);
            p.setColor(group, QPalette::HighlightedText, Qt::white);
            p.setColor(group, QPalette::Link, AppColors::accent);
            p.setColor(group, QPalette::LinkVisited, AppColors::accent);
        }
        // Without this, disabled text would look just like enabled text, since the loop gave both
        // the same colour.
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            p.setColor(QPalette::Disabled, role, AppColors::mutedText);
        p.setColor(QPalette::Disabled, QPalette::Window, AppColors::pageBackground);
        p.setColor(QPalette::Disabled, QPalette::Base, AppColors::pageBackground);
        p.setColor(QPalette::Disabled, QPalette::Button, AppColors::panel);
        // A selection in a disabled widget shows in the border colour, so the accent stays a sign
        // of something active.
        p.setColor(QPalette::Disabled, QPalette::Highlight, AppColors::border);
        return p;
    }();
    return palette;
}

const QString& AppTheme::darkStyleSheet()
{
    // Selectors such as card, outlined and error match properties of the widget. Qt reads them
    // when it polishes the widget, so a property changed later shows only after the style is
    // applied to it again.
    static const QString sheet = [] {
        QString s;
        // Selected text: the accent at 30 % opacity.
        const QString selection = QStringLiteral("rgba(26, 188, 156, 77)");
        // Colours come from the palette; the sheet only shapes the controls.
        // App bar
        s += QStringLiteral("QWidget#appBar { min-height: 48px; max-height: 48px; background-color: %1; }\n")
                 .arg(hex(AppColors::panel));
        s += QStringLiteral("QLabel#appBarTitle { font-size: 18px; font-weight: 600; color: %1; }\n")
                 .arg(hex(AppColors::primaryText));
        // Card
        s += QStringLiteral("QFrame[card=\"true\"] { margin: 8px; border-radius: 8px; background-color: %1; }\n")
                 .arg(hex(AppColors::panel));
        // Raised and outlined buttons
        s += QStringLiteral("QPushButton { min-height: 40px; padding: 8px 16px; font-size: 14px; border-radius: 8px;"
                            " background-color: %1; color: white; border: none; }\n")
                 .arg(hex(AppColors::accent));
        s += QStringLiteral("QPushButton:disabled { background-color: %1; color: %2; }\n")
                 .arg(hex(AppColors::border), hex(AppColors::mutedText));
        // The attribute makes this more specific than the plain QPushButton rule. It states only
        // what differs; height, padding and radius still come from that rule.
        s += QStringLiteral("QPushButton[outlined=\"true\"] { background-color: transparent; color: %1;"
                            " border: 1px solid %2; }\n")
                 .arg(hex(AppColors::accent), hex(AppColors::border));
        // Text buttons
        s += QStringLiteral("QPushButton[flat=\"true\"] { min-height: 36px; padding: 8px 16px; font-size: 14px;"
                            " border-radius: 8px; background-color: transparent; color: %1; border: none; }\n")
                 .arg(hex(AppColors::accent));
        // Input fields
        s += QStringLiteral("QLineEdit, QTextEdit, QPlainTextEdit, QSpinBox, QDoubleSpinBox, QComboBox {"
                            " border: 1px solid %1; border-radius: 8px; padding: 8px 16px; font-size: 14px;"
                            " background-color: transparent; color: %2; selection-background-color: %3; }\n")
                 .arg(hex(AppColors::border), hex(AppColors::primaryText), selection);
        s += QStringLiteral("QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QSpinBox:focus,"
                            " QDoubleSpinBox:focus, QComboBox:focus { border: 2px solid %1; }\n")
                 .arg(hex(AppColors::accent));
        // As specific as the :focus rule above, this rule wins by coming later. The second one
        // keeps the 2px focus width but in the error colour. %1 stands in both, and one arg()
        // fills every place with that number.
        s += QStringLiteral("QLineEdit[error=\"true\"] { border: 1px solid %1; }\n"
                            "QLineEdit[error=\"true\"]:focus { border: 2px solid %1; }\n")
                 .arg(hex(AppColors::error));
        // Tooltips
        s += QStringLiteral("QToolTip { background-color: %1; color: %2; border: none; border-radius: 6px;"
                            " font-size: 12px; padding: 4px 8px; }\n")
                 .arg(hex(AppColors::panel), hex(AppColors::tooltipText));
        s += QStringLiteral("QMenu { background-color: %1; border: 1px solid %2; }\n"
                            "QMenu::item:selected { background-color: %2; }\n")
                 .arg(hex(AppColors::panel), hex(AppColors::border));
        return s;
    }();
    return sheet;
}

// Registers the .ttf files among the resources and tells whether a font is available. One loaded
// file is enough for true; if none loads, an installed Roboto counts too. The result is kept, so a
// failed first attempt is not repeated.
bool AppTheme::loadBundledFonts()
{
    static const bool loaded = [] {
        bool any = false;
        const QDir dir(QStringLiteral(":/fonts"));
        // addApplicationFont returns -1 on failure, hence the >= 0. Unlike ||, |= does not
        // short-circuit, so the remaining files are still registered after the first success.
        for (const QString& name : dir.entryList({QStringLiteral("*.ttf")}, QDir::Files))
            any |= QFontDatabase::addApplicationFont(dir.filePath(name)) >= 0;
        return any || QFontDatabase::hasFamily(QStringLiteral("Roboto"));
    }();
    return loaded;
}

void AppTheme::applyDarkTheme(QApplication& app)
{
    // Comes first so that the family name Roboto can resolve to the bundled files when the font is
    // set below.
    loadBundledFonts();
    // The application takes ownership of the style. Changing the style can reset the palette, so
    // setPalette has to follow.
    app.setStyle(new DarkStyle);
    app.setPalette(darkPalette());
    app.setStyleSheet(darkStyleSheet());
    QFont font(QStringLiteral("Roboto"));
    font.setPixelSize(14);
    app.setFont(font);
    // Named icons resolve on every desktop, not only where a matching icon theme is active.
    const QString systemIcons = QStringLiteral("/usr/share/icons");
    // The check keeps a second call from adding the same folder again.
    if (!QIcon::themeSearchPaths().contains(systemIcons))
        QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << systemIcons);
    // An icon theme the desktop has set stays in use. Adwaita leads only where none is set, and
    // otherwise fills in for names that theme lacks.
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    // The palette is ours, so the desktop's light or dark mode never reaches the widgets.
}

NormalTextStyle getNormalTextStyle(double size, QFont::Weight weight, QColor color)
{
    // Cheap to repeat: after the first call this only returns the kept result.
    AppTheme::loadBundledFonts();
    NormalTextStyle style;
    style.font = QFont(QStringLiteral("Roboto"));
    // setPixelSize takes whole numbers above zero: 14.4 becomes 14, 14.5 becomes 15, and 0.3,
    // which would round to 0, becomes 1.
    style.font.setPixelSize(qMax(1, qRound(size)));
    style.font.setWeight(weight);
    // QFont carries neither line height nor colour, so whoever uses the style has to apply both
    // besides setting the font.
    style.lineHeight = 1.4;
    style.color = color;
    return style;
}

} // namespace kv::core
