/*
 * Decides which UTF-16 code units a file name may hold and reduces descriptions to plain text.
 * Checking and rewriting names share one per-unit test, so a non-empty rewritten name passes the
 * check. Descriptions go through a fixed chain in which each removal works on what the one before
 * left. No state is kept between calls except the compiled patterns, built on first use.
 */
#include "core/utils/input_sanitizer.h"

#include <QRegularExpression>

#include <algorithm>

namespace kv::core {
namespace {

bool isAllowedFileNameUnit(QChar unit)
{
    const char16_t c = unit.unicode();
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'.'
        || c == u'-';
}

} // namespace

bool InputSanitizer::isValidFileName(const QString& name)
{
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), isAllowedFileNameUnit);
}

QString InputSanitizer::sanitizeFileName(const QString& name)
{
    // Replacing each unit and folding runs of "_" in one walk gives the same text as two passes.
    QString cleaned;
    cleaned.reserve(name.size());
    for (const QChar unit : name) {
        const QChar kept = isAllowedFileNameUnit(unit) ? unit : QLatin1Char('_');
        // Looking at the end of the output folds replaced units and original underscores alike: "a
        // b_?c" gives "a_b_c".
        if (kept == QLatin1Char('_') && cleaned.endsWith(QLatin1Char('_')))
            continue;
        cleaned.append(kept);
    }
    if (cleaned.startsWith(QLatin1Char('_')))
        cleaned.remove(0, 1);
    if (cleaned.endsWith(QLatin1Char('_')))
        cleaned.chop(1);
    return cleaned;
}

QString InputSanitizer::sanitizeDescription(const QString& text)
{
    // "." stops at line breaks, so a script block over several lines loses only its tags.
    static const QRegularExpression scriptBlock(QStringLiteral("<script[^>]*>.*?</script>"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression scriptScheme(QStringLiteral("javascript:"),
                                                 QRegularExpression::CaseInsensitiveOption);
    QString cleaned = text.trimmed();
    // This must come before the tag pass, which would take the script tags away and leave the text
    // between them.
    cleaned.remove(scriptBlock);
    cleaned.remove(tag);
    cleaned.remove(scriptScheme);
    // Cutting last means that removed markup does not count towards the limit.
    if (cleaned.size() > kMaxDescriptionLength)
        cleaned.truncate(kMaxDescriptionLength);
    return cleaned;
}

} // namespace kv::core
