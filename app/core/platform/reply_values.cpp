/*
 * Turns the loosely typed reply of a plug-in into a Qt or C++ type, checking its kind before
 * reading it. A mismatch goes through one helper that throws, so callers get either a usable value
 * or an exception.
 */
#include "core/platform/reply_values.h"

#include "kavisto/channels/error_codes.h"

namespace kv::app {

namespace {

[[noreturn]] void invalid(const Value& reply, const QString& where, const char* expected)
{
    // The three-argument arg() fills all places in one pass, so a "%1" inside the reply's own text
    // is left as it is.
    throw PlatformException(error_code::invalidReply,
                            QStringLiteral("%1 answered %2 where %3 was expected")
                                .arg(where, reply.debugString(), QString::fromLatin1(expected)));
}

} // namespace

QString replyText(const Value& reply, const QString& where)
{
    if (!reply.isString())
        invalid(reply, where, "a text");
    return reply.toString();
}

// Only null becomes nullopt; an empty text is still a text and is returned as one.
std::optional<QString> replyOptionalText(const Value& reply, const QString& where)
{
    if (reply.isNull())
        return std::nullopt;
    return replyText(reply, where);
}

// One item of another kind fails the whole list; an empty list gives an empty result.
QStringList replyTextList(const Value& reply, const QString& where)
{
    if (!reply.isList())
        invalid(reply, where, "a list of texts");
    QStringList texts;
    for (const Value& item : reply.toList())
        texts << replyText(item, where);
    return texts;
}

int64_t replyInteger(const Value& reply, const QString& where)
{
    if (!reply.isInt())
        invalid(reply, where, "an integer");
    return reply.toInt();
}

bool replyBool(const Value& reply, const QString& where)
{
    if (!reply.isBool())
        invalid(reply, where, "a yes or no");
    return reply.toBool();
}

} // namespace kv::app
