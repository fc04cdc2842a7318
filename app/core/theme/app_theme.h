// The application's one look: a dark palette and style sheet, whatever the desktop's appearance.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QSize>
#include <QString>

class QApplication;

namespace kv::core {

// Colours by role; screens use these instead of literal values.
namespace AppColors {
inline const QColor pageBackground{0x1E, 0x1E, 0x1E};
inline const QColor panel{0x2A, 0x2A, 0x2A}; // panels, headers, menu bar, tooltips
inline const QColor border{0x3A, 0x3A, 0x3A};
inline const QColor primaryText{0xE8, 0xE8, 0xE8};
inline const QColor secondaryText{0xB3, 0xB3, 0xB3};
inline const QColor mutedText{0x8A, 0x8A, 0x8A}; // also hints
inline const QColor accent{0x1A, 0xBC, 0x9C};
inline const QColor error{0xE5, 0x73, 0x73};
inline const QColor success{0x4C, 0xAF, 0x50};
inline const QColor warning{0xFF, 0x98, 0x00};
inline const QColor tooltipText{0x9E, 0x9E, 0x9E};
} // namespace AppColors

namespace AppSizes {
// The smallest window every page is laid out for; the root view holds the window to it.
inline constexpr QSize minimumWindow{960, 640};
} // namespace AppSizes

class AppTheme {
public:
    // The dark palette (built once).
    static const QPalette& darkPalette();
    // The widget settings (app bar, cards, buttons, inputs, tooltips) as one style sheet.
    static const QString& darkStyleSheet();
    // Fusion style, the dark palette and style sheet, Roboto as the default font, tooltip timing.
    // Called once by the root view; the desktop's light or dark mode does not change it.
    static void applyDarkTheme(QApplication& app);
    // Loads the bundled Roboto faces into the font database (once); true when they are there.
    static bool loadBundledFonts();
};

// Roboto at `size` with `weight` and a line height of 1.4 times the size.
struct NormalTextStyle {
    QFont font;
    double lineHeight = 1.4;
    QColor color; // invalid: the theme's text colour
};

NormalTextStyle getNormalTextStyle(double size = 12, QFont::Weight weight = QFont::Normal, QColor color = {});

} // namespace kv::core
