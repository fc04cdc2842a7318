// How a text breaks into lines of a given width: between words where it can, inside a word that
// is wider than the line (file names have no blanks), each "\n" starting a new line. With a line
// limit, the last line allowed takes the rest of the text and ends in an ellipsis.
#pragma once

#include <QFont>
#include <QStringList>

#include <optional>

namespace kv::core {

QStringList elidedLines(const QString& text, const QFont& font, qreal width, std::optional<int> maxLines);

} // namespace kv::core
