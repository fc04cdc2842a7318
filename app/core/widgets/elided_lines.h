// How a text breaks into lines of a given width: between words where it can, inside a word that
// is wider than the line (file names have no blanks), each "\n" starting a new line. With a line
// limit, the last line allowed takes the rest of the text and ends in an ellipsis.
#pragma once

#include <QFont>
#include <QStringList>

#include <optional>

namespace kv::core {

QStringList elidedLines(const QString& text, const QFont& font, qreal width, std::optional<int> maxLines);

// A file name as a caption of at most `maxLines` lines of `width`. It breaks between words (after
// a blank, "_" or "-"), else before its extension; it never breaks inside the extension. When the
// name still does not fit, its middle gives way: the last line keeps the end of the name and the
// whole extension after an ellipsis ("DSC_0006.png" in one short line: "DS…06.png").
QStringList fileNameLines(const QString& name, const QFont& font, qreal width, int maxLines);

} // namespace kv::core
