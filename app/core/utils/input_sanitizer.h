// Checks and cleans texts before they are stored: page file names and album descriptions.
// Lengths count UTF-16 code units; the allowed file-name characters are ASCII only.
#pragma once

#include <QString>

namespace kv::core {

class InputSanitizer {
public:
    InputSanitizer() = delete;

    static constexpr qsizetype kMaxDescriptionLength = 500;

    // Not empty, and only ASCII letters, digits, "_", "." and "-". Dots are not examined further.
    static bool isValidFileName(const QString& name);
    // Every other code unit becomes "_", runs of "_" become one, then one leading and one
    // trailing "_" go.
    static QString sanitizeFileName(const QString& name);
    // Trimmed; script blocks on one line, then every tag, then every "javascript:" removed, one
    // pass each; cut to 500 code units.
    static QString sanitizeDescription(const QString& text);
};

} // namespace kv::core
