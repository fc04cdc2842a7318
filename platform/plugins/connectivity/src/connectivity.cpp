/*
 * Reports the system's network state over a method channel, on request, and an event channel, on
 * change. Both build their answer with currentState(), so a check and an event carry the same two
 * keys. Qt's network backend is loaded on first use; without one, checks answer "unknown" and a
 * listener is accepted but hears nothing.
 */
#include "kavisto/plugins/connectivity.h"

#include "kavisto/channels/event_channel.h"
#include "kavisto/channels/log_categories.h"

#include <QNetworkInformation>
#include <QObject>

#include <memory>

namespace kv::plugins {

namespace {

// The load is tried once per process and its outcome kept, so a failure is logged once and not
// retried. Callers must handle null.
QNetworkInformation* networkInformation()
{
    static const bool loaded = [] {
        const bool ok = QNetworkInformation::loadDefaultBackend();
        if (!ok)
            qCInfo(lcPlugins).noquote() << "ℹ️ No network information backend; connectivity changes will not be reported";
        return ok;
    }();
    return loaded ? QNetworkInformation::instance() : nullptr;
}

QString reachabilityName(QNetworkInformation::Reachability reachability)
{
    // There is no default case, so a compiler can warn when Qt adds a value. Unknown, or a value
    // not listed, falls through to the last return.
    switch (reachability) {
    case QNetworkInformation::Reachability::Online:
        return QStringLiteral("online");
    case QNetworkInformation::Reachability::Site:
        return QStringLiteral("site");
    case QNetworkInformation::Reachability::Local:
        return QStringLiteral("local");
    case QNetworkInformation::Reachability::Disconnected:
        return QStringLiteral("disconnected");
    case QNetworkInformation::Reachability::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

QString transportName(QNetworkInformation::TransportMedium medium)
{
    switch (medium) {
    case QNetworkInformation::TransportMedium::Ethernet:
        return QStringLiteral("ethernet");
    case QNetworkInformation::TransportMedium::Cellular:
        return QStringLiteral("cellular");
    case QNetworkInformation::TransportMedium::WiFi:
        return QStringLiteral("wifi");
    case QNetworkInformation::TransportMedium::Bluetooth:
        return QStringLiteral("bluetooth");
    case QNetworkInformation::TransportMedium::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

// Reads both properties afresh at each call, so the map describes the moment it is built, not the
// moment a signal was raised.
Value currentState()
{
    QNetworkInformation* info = networkInformation();
    return ValueMap{
        {QStringLiteral("reachability"),
         info ? reachabilityName(info->reachability()) : QStringLiteral("unknown")},
        {QStringLiteral("transport"), info ? transportName(info->transportMedium()) : QStringLiteral("unknown")},
    };
}

// Forwards the system's change signals while someone listens.
class ConnectivityStream final : public StreamHandler {
public:
    std::optional<MethodError> onListen(const Value&, std::shared_ptr<EventSink> sink) override
    {
        // Assigning a new object destroys the previous one and its connections, so listening again
        // without a cancel moves the reports to the new sink instead of sending them twice. It
        // also has to exist before the connects below, which use it as their context.
        m_watch = std::make_unique<QObject>();
        QNetworkInformation* info = networkInformation();
        if (!info)
            return std::nullopt;
        // The signal's own argument is ignored and the whole state sent, so a switch that alters
        // both reachability and transport sends two maps. Nothing is sent at the start of
        // listening; the check method gives the initial state. Each connection holds its own copy
        // of the sink pointer.
        auto report = [sink] { sink->success(currentState()); };
        QObject::connect(info, &QNetworkInformation::reachabilityChanged, m_watch.get(), report);
        QObject::connect(info, &QNetworkInformation::transportMediumChanged, m_watch.get(), report);
        return std::nullopt;
    }

    std::optional<MethodError> onCancel(const Value&) override
    {
        // Deleting the context object disconnects both lambdas and drops their hold on the sink.
        // Without a preceding listen this does nothing.
        m_watch.reset();
        return std::nullopt;
    }

private:
    std::unique_ptr<QObject> m_watch; // the connections die with it
};

} // namespace

// Registering does not load the network backend; the first check or listen does.
void registerConnectivityPlugin(PluginRegistrar& registrar)
{
    MethodChannel(registrar.messenger(), QStringLiteral("kavisto/connectivity"))
        .setMethodCallHandler([](const MethodCall& call, MethodChannel::ResultCallback result) {
            if (call.method == QLatin1String("check"))
                result(MethodResult::success(currentState()));
            else
                result(MethodResult::failure(QStringLiteral("not-implemented"),
                                             QStringLiteral("Unknown connectivity method %1").arg(call.method)));
        });
    // One handler serves the channel and has a single m_watch, so only the latest listen is
    // connected.
    EventChannel(registrar.messenger(), QStringLiteral("kavisto/connectivity/events"))
        .setStreamHandler(std::make_shared<ConnectivityStream>());
}

} // namespace kv::plugins
