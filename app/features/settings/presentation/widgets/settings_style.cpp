/*
 * Builds the style sheet strings of the settings widgets from the application's colours, and
 * creates their text labels. The sheets are assembled on each call and hold the colours as text,
 * so a widget keeps the colours it was given until a sheet is set again.
 */
#include "features/settings/presentation/widgets/settings_style.h"

#include "core/widgets/normal_text.h"

namespace kv::settings {

using core::AppColors::accent;
using core::AppColors::border;
using core::AppColors::panel;

namespace {

// Uses the given alpha in place of the colour's own: red 10, green 20, blue 30 with 0.15 gives
// "rgba(10,20,30,0.15)".
QString tinted(const QColor& color, double alpha)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(alpha);
}

} // namespace

namespace style {

QString badgeSheet()
{
    return QStringLiteral("QLabel { background: %1; color: %2; border-radius: 6px;"
                          " padding: 4px 10px; font-weight: 600; }")
        .arg(tinted(accent, 0.15), accent.name());
}

QString sliderSheet()
{
    // The negative margin lets the handle stand out of the groove: 4px of groove plus 6px above
    // and below makes its 16px height. The 8px radius is half of that, which makes it round.
    return QStringLiteral("QSlider::groove:horizontal { height: 4px; background: %1; border-radius: 2px; }"
                          " QSlider::sub-page:horizontal { background: %2; border-radius: 2px; }"
                          " QSlider::handle:horizontal { background: %2; width: 16px; height: 16px;"
                          " margin: -6px 0; border-radius: 8px; }")
        .arg(border.name(), accent.name());
}

QString sectionFrameSheet()
{
    // Everything inside the box sits on the box's own colour.
    return QStringLiteral("QFrame#sectionFrame { background: %1; border: 1px solid %2;"
                          " border-radius: 8px; }"
                          " QFrame#sectionFrame QWidget { background: transparent; }")
        .arg(panel.name(), border.name());
}

// Takes effect on a QFrame whose modeCard property is true, so the widget must set that property
// itself.
QString modeCardSheet(bool selected)
{
    if (selected)
        return QStringLiteral("QFrame[modeCard=\"true\"] { background: %1; border: 2px solid %2; border-radius: 8px; }")
            .arg(tinted(accent, 0.12), accent.name());
    return QStringLiteral("QFrame[modeCard=\"true\"] { background: transparent; border: 1px solid %1; border-radius: 8px; }")
        .arg(border.name());
}

} // namespace style

// The label is returned without a parent; the caller must place it in a layout or give it a
// parent, which then owns it.
core::NormalText* makeText(const QString& text, qreal size, QFont::Weight weight, const QColor& color)
{
    auto* label = new core::NormalText(text, size, weight);
    label->setColor(color);
    return label;
}

} // namespace kv::settings
