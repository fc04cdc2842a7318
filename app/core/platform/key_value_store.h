// Text values by name in the platform's key-value store; survives restarts.
#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace kv::app {

// A failing store throws PlatformException; a failed write leaves the stored value as it was.
class KeyValueStore {
public:
    static QCoro::Task<std::optional<QString>> getString(QString key);
    static QCoro::Task<> setString(QString key, QString value);
    static QCoro::Task<> remove(QString key);
};

} // namespace kv::app
