// Look of the settings screens: the shared text maker and the few style sheets they use.
#pragma once

#include "core/theme/app_theme.h"

#include <QFont>
#include <QString>

namespace kv::core {
class NormalText;
}

namespace kv::settings {

namespace style {
QString badgeSheet();
QString sliderSheet();
QString sectionFrameSheet();
QString modeCardSheet(bool selected);
} // namespace style

// A text in the application's text style.
core::NormalText* makeText(const QString& text, qreal size, QFont::Weight weight, const QColor& color);

} // namespace kv::settings
