// Checks on the shape of plug-in replies, so a wrong reply is an error and not a crash.
#pragma once

#include "core/platform/platform_channels.h"

#include <QStringList>

#include <optional>

namespace kv::app {

// Each throws PlatformException "invalid-reply" naming the channel and method when the reply
// does not have the expected kind.
QString replyText(const Value& reply, const QString& where);
std::optional<QString> replyOptionalText(const Value& reply, const QString& where);
QStringList replyTextList(const Value& reply, const QString& where);
int64_t replyInteger(const Value& reply, const QString& where);
bool replyBool(const Value& reply, const QString& where);

} // namespace kv::app
