#include "kavisto/engine/engine.h"

#include "kavisto/channels/error_codes.h"
#include "kavisto/channels/kept_copies.h"
#include "kavisto/channels/log_categories.h"
#include "kavisto/channels/method_codec.h"
#include "kavisto/channels/standard_codec.h"
#include "kavisto/engine/lifecycle_bridge.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <cstdio>
#include <mutex>

// The handle of one message the application handles; answered exactly once through respond().
struct KvResponder {
    kv::BinaryMessenger::Reply reply;
};

namespace kv {

namespace {

struct AppHandler {
    KvMessageHandler function = nullptr;
    void* userData = nullptr;
};

void printError(const QString& text)
{
    std::fprintf(stderr, "kavisto: %s\n", qPrintable(text));
    std::fflush(stderr);
}

} // namespace

// What the C interface and pending replies reach. It outlives the engine when the application
// library still holds the interface, so late calls find `engine` empty instead of freed memory.
namespace detail {
struct EngineShared : std::enable_shared_from_this<EngineShared> {
    std::mutex mutex; // guards `engine` for replies posted from worker threads
    Engine* engine = nullptr;
    QThread* uiThread = nullptr;
    // Deliveries posted to the engine's thread and not yet run.
    std::atomic_int queued{0};
    // Handlers and reply callbacks running; UI thread only.
    int running = 0;
    KvEngineApi api{};
    std::atomic_bool handedOut{false};
    std::map<QString, std::shared_ptr<const BinaryMessenger::Handler>> platformHandlers;
    std::map<QString, std::shared_ptr<const AppHandler>> appHandlers;

    // The application's reply callbacks still waiting, by id. Touched on the UI thread only.
    struct AwaitedReply {
        QString channel;
        KvReplyCallback callback;
        void* userData;
    };
    std::map<quint64, AwaitedReply> awaitedReplies;
    quint64 lastAwaitedReply = 0;
    // The engine's copies of what the application sends; UI thread only.
    KeptCopies sentCopies;

    // Runs `work` later on the engine's (UI) thread; dropped when the engine is gone.
    void post(std::function<void()> work)
    {
        std::lock_guard lock(mutex);
        if (!engine)
            return;
        ++queued;
        QMetaObject::invokeMethod(
            engine,
            [this, work = std::move(work)] {
                --queued;
                work();
            },
            Qt::QueuedConnection);
    }

    // A reply answered on the UI thread while no handler or reply callback runs and nothing of
    // the engine waits in the queue goes to its callback at once, saving a turn of the loop; any
    // other waits its turn, so replies never arrive inside a send, a handler or another reply,
    // and keep their order.
    void deliverReply(const BinaryMessenger::Reply& callback, const QByteArray& bytes, bool mayRunNow)
    {
        if (mayRunNow && QThread::currentThread() == uiThread && running == 0 && queued.load() == 0) {
            if (alive())
                runCounted([&] { callback(bytes); });
            return;
        }
        post([this, callback, bytes] { runCounted([&] { callback(bytes); }); });
    }

    // Runs a handler or a reply callback, counted so that no reply is delivered inside it.
    template <class Call>
    void runCounted(Call&& call)
    {
        ++running;
        try {
            call();
        } catch (...) {
            --running;
            throw;
        }
        --running;
    }

    bool alive()
    {
        std::lock_guard lock(mutex);
        return engine != nullptr;
    }

    BinaryMessenger::Reply makeReply(const QString& channel, BinaryMessenger::Reply callback);
    // Wraps an application callback so it runs once: on the platform's reply, or at endReplies().
    BinaryMessenger::Reply awaitReply(const QString& channel, KvReplyCallback callback, void* userData);
    void answerAwaited(quint64 id, const QByteArray& bytes);
    // The application frees what waits for a reply only in its callback, so every one still
    // waiting is answered "engine-ended" when the engine ends; later replies find none.
    void endReplies();
    void sendToApplication(const QString& channel, const QByteArray& message, BinaryMessenger::Reply reply);
    void deliverToApplication(const QString& channel, const QByteArray& message, BinaryMessenger::Reply reply);
    void sendToPlatform(const QString& channel, const QByteArray& message, BinaryMessenger::Reply reply);
    void deliverToPlatform(const QString& channel, const QByteArray& message, BinaryMessenger::Reply reply);
};
} // namespace detail

namespace {

QByteArray noHandlerReply(const QString& channel)
{
    return MethodCodec::encodeErrorEnvelope(error_code::noHandler,
                                            QStringLiteral("No handler is registered for channel \"%1\"").arg(channel));
}

// Makes sure a reply goes out once, later, on the UI thread, even when a handler drops it.
class ReplyOnce {
public:
    ReplyOnce(std::weak_ptr<detail::EngineShared> shared, QString channel, BinaryMessenger::Reply callback)
        : m_shared(std::move(shared)), m_channel(std::move(channel)), m_callback(std::move(callback))
    {
    }
    ReplyOnce(const ReplyOnce&) = delete;
    ReplyOnce& operator=(const ReplyOnce&) = delete;

    ~ReplyOnce()
    {
        // Wherever the last holder lets go of the reply, its callback runs in a turn of its own.
        if (!m_answered.load()) {
            deliver(MethodCodec::encodeErrorEnvelope(
                        error_code::noReply,
                        QStringLiteral("The handler of channel \"%1\" finished without answering").arg(m_channel)),
                    false);
        }
    }

    void answer(const QByteArray& bytes)
    {
        if (m_answered.exchange(true)) {
            qCWarning(lcChannels).noquote() << "A second reply on channel" << m_channel << "was ignored";
            return;
        }
        deliver(bytes, true);
    }

private:
    void deliver(const QByteArray& bytes, bool mayRunNow)
    {
        if (!m_callback)
            return;
        if (auto shared = m_shared.lock())
            shared->deliverReply(m_callback, bytes, mayRunNow);
    }

    std::weak_ptr<detail::EngineShared> m_shared;
    QString m_channel;
    BinaryMessenger::Reply m_callback;
    std::atomic_bool m_answered{false};
};

} // namespace

BinaryMessenger::Reply detail::EngineShared::makeReply(const QString& channel, BinaryMessenger::Reply callback)
{
    auto once = std::make_shared<ReplyOnce>(weak_from_this(), channel, std::move(callback));
    return [once](const QByteArray& bytes) { once->answer(bytes); };
}

BinaryMessenger::Reply detail::EngineShared::awaitReply(const QString& channel, KvReplyCallback callback,
                                                       void* userData)
{
    const quint64 id = ++lastAwaitedReply;
    awaitedReplies.emplace(id, AwaitedReply{channel, callback, userData});
    return [weak = weak_from_this(), id](const QByteArray& bytes) {
        if (auto shared = weak.lock())
            shared->answerAwaited(id, bytes);
    };
}

void detail::EngineShared::answerAwaited(quint64 id, const QByteArray& bytes)
{
    const auto found = awaitedReplies.find(id);
    if (found == awaitedReplies.end())
        return;
    const AwaitedReply awaited = found->second;
    awaitedReplies.erase(found);
    awaited.callback(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), awaited.userData);
}

void detail::EngineShared::endReplies()
{
    // A callback may send again; the engine is gone by then, so nothing new is awaited.
    while (!awaitedReplies.empty()) {
        const quint64 id = awaitedReplies.begin()->first;
        const QString channel = awaitedReplies.begin()->second.channel;
        answerAwaited(id, MethodCodec::encodeErrorEnvelope(
                              QString(error_code::engineEnded),
                              QStringLiteral("The engine ended before channel \"%1\" answered").arg(channel)));
    }
}

void detail::EngineShared::sendToApplication(const QString& channel, const QByteArray& message, BinaryMessenger::Reply reply)
{
    post([self = shared_from_this(), channel, message, reply = std::move(reply)] {
        self->deliverToApplication(channel, message, reply);
    });
}

void detail::EngineShared::deliverToApplication(const QString& channel, const QByteArray& message, BinaryMessenger::Reply reply)
{
    const auto found = appHandlers.find(channel);
    if (found == appHandlers.end()) {
        if (reply)
            makeReply(channel, std::move(reply))(noHandlerReply(channel));
        return;
    }
    const std::shared_ptr<const AppHandler> handler = found->second;
    auto* responder = new KvResponder{makeReply(channel, std::move(reply))};
    runCounted([&] {
        handler->function(reinterpret_cast<const uint8_t*>(message.constData()), size_t(message.size()), responder,
                          handler->userData);
    });
}

void detail::EngineShared::sendToPlatform(const QString& channel, const QByteArray& message, BinaryMessenger::Reply reply)
{
    post([self = shared_from_this(), channel, message, reply = std::move(reply)] {
        self->deliverToPlatform(channel, message, reply);
    });
}

void detail::EngineShared::deliverToPlatform(const QString& channel, const QByteArray& message, BinaryMessenger::Reply reply)
{
    BinaryMessenger::Reply once = makeReply(channel, std::move(reply));
    const auto found = platformHandlers.find(channel);
    if (found == platformHandlers.end()) {
        once(noHandlerReply(channel));
        return;
    }
    const std::shared_ptr<const BinaryMessenger::Handler> handler = found->second;
    try {
        runCounted([&] { (*handler)(message, std::move(once)); });
    } catch (const std::exception& error) {
        qCWarning(lcChannels).noquote() << "Handler of channel" << channel << "failed:" << error.what();
    } catch (...) {
        qCWarning(lcChannels).noquote() << "Handler of channel" << channel << "failed";
    }
}

// --- the platform side's messenger ---

class Engine::Messenger final : public BinaryMessenger {
public:
    explicit Messenger(std::shared_ptr<detail::EngineShared> shared) : m_shared(std::move(shared)) {}

    void send(const QString& channel, const QByteArray& message, Reply reply) override
    {
        m_shared->sendToApplication(channel, message, std::move(reply));
    }

    void setMessageHandler(const QString& channel, Handler handler) override
    {
        if (handler)
            m_shared->platformHandlers[channel] = std::make_shared<const Handler>(std::move(handler));
        else
            m_shared->platformHandlers.erase(channel);
    }

private:
    std::shared_ptr<detail::EngineShared> m_shared;
};

class Engine::Registrar final : public PluginRegistrar {
public:
    Registrar(Engine& engine, QString name) : m_engine(engine), m_name(std::move(name)) {}
    const QString& pluginName() const override { return m_name; }
    BinaryMessenger& messenger() override { return m_engine.platformMessenger(); }
    QWidget* view() override { return m_engine.view(); }

private:
    Engine& m_engine;
    QString m_name;
};

// --- the C interface ---

namespace {

detail::EngineShared* sharedOf(void* engine)
{
    return static_cast<detail::EngineShared*>(engine);
}

void apiSend(void* engine, const char* channel, const uint8_t* data, size_t size, KvReplyCallback callback,
             void* userData)
{
    auto* shared = sharedOf(engine);
    if (!shared || !channel || !shared->alive())
        return;
    const QByteArray message = shared->sentCopies.copy(data, data ? size : 0);
    const QString name = QString::fromUtf8(channel);
    BinaryMessenger::Reply reply;
    if (callback)
        reply = shared->awaitReply(name, callback, userData);
    shared->sendToPlatform(name, message, std::move(reply));
}

void apiSetHandler(void* engine, const char* channel, KvMessageHandler handler, void* userData)
{
    auto* shared = sharedOf(engine);
    if (!shared || !channel || !shared->alive())
        return;
    const QString name = QString::fromUtf8(channel);
    if (handler)
        shared->appHandlers[name] = std::make_shared<const AppHandler>(AppHandler{handler, userData});
    else
        shared->appHandlers.erase(name);
}

void apiRespond(void* engine, KvResponder* responder, const uint8_t* data, size_t size)
{
    Q_UNUSED(engine);
    if (!responder)
        return;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(data ? size : 0));
    BinaryMessenger::Reply reply = std::move(responder->reply);
    delete responder;
    if (reply)
        reply(bytes);
}

// Interfaces handed to a loaded library stay valid to the end of the process, including the
// library's own static destructors, so the list is never destroyed.
std::vector<std::shared_ptr<detail::EngineShared>>& keptInterfaces()
{
    static auto* shared = new std::vector<std::shared_ptr<detail::EngineShared>>;
    return *shared;
}

QString libraryFileName()
{
    return QStringLiteral("libApp.so");
}

} // namespace

// --- the engine ---

Engine::Engine(QObject* parent) : QObject(parent), m_shared(std::make_shared<detail::EngineShared>())
{
    m_shared->engine = this;
    m_shared->uiThread = thread();
    m_shared->api.version = KV_ENGINE_API_VERSION;
    m_shared->api.engine = m_shared.get();
    m_shared->api.send = &apiSend;
    m_shared->api.set_handler = &apiSetHandler;
    m_shared->api.respond = &apiRespond;
    m_platformMessenger = std::make_unique<Messenger>(m_shared);
    if (QCoreApplication::instance())
        new LifecycleBridge(*this);
}

Engine::~Engine()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->engine = nullptr;
    }
    // Handlers may hold pending replies; release them while the registrars still exist.
    m_shared->platformHandlers.clear();
    m_shared->appHandlers.clear();
    m_shared->endReplies();
}

BinaryMessenger& Engine::platformMessenger()
{
    return *m_platformMessenger;
}

const KvEngineApi* Engine::api() const
{
    if (!m_shared->handedOut.exchange(true))
        keptInterfaces().push_back(m_shared);
    return &m_shared->api;
}

void Engine::setView(QWidget* view)
{
    m_view = view;
    m_shared->api.root_widget = view;
}

PluginRegistrar& Engine::registrarForPlugin(const QString& pluginName)
{
    auto& registrar = m_registrars[pluginName];
    if (!registrar) {
        registrar = std::make_unique<Registrar>(*this, pluginName);
        m_registrationOrder << pluginName;
    }
    return *registrar;
}

QStringList Engine::applicationLibraryCandidates()
{
    const QDir executableDir(QCoreApplication::applicationDirPath());
    return {
        QDir::cleanPath(executableDir.filePath(libraryFileName())),
        QDir::cleanPath(executableDir.filePath(QStringLiteral(KV_APP_LIBRARY_SUBDIR "/") + libraryFileName())),
    };
}

int Engine::runApplication()
{
    const QStringList candidates = applicationLibraryCandidates();
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isFile())
            return runApplication(candidate);
    }
    printError(QStringLiteral("cannot find the application library %1 (looked in: %2)")
                   .arg(libraryFileName(), candidates.join(QStringLiteral(", "))));
    return 1;
}

int Engine::runApplication(const QString& libraryPath)
{
    // Never unloaded: the application's code runs until the process ends.
    QLibrary library(libraryPath);
    if (!library.load()) {
        printError(QStringLiteral("cannot load the application library %1: %2").arg(libraryPath, library.errorString()));
        return 1;
    }
    const auto entry = reinterpret_cast<KvAppEntry>(library.resolve(KV_APP_ENTRY_SYMBOL));
    if (!entry) {
        printError(QStringLiteral("the application library %1 has no entry point %2")
                       .arg(libraryPath, QString::fromLatin1(KV_APP_ENTRY_SYMBOL)));
        return 1;
    }
    qCInfo(lcEngine).noquote() << "App loaded:" << QFileInfo(libraryPath).canonicalFilePath();
    const int status = entry(api());
    if (status != 0)
        printError(QStringLiteral("the application library failed to start (status %1)").arg(status));
    return status;
}

void Engine::sendLifecycleState(const QString& state)
{
    const QString channel = QString::fromLatin1(kLifecycleChannel);
    const QByteArray message = StandardCodec::instance().encode(Value(state));
    // The loop is ending when detached arrives, so it cannot wait for a queued delivery.
    if (state == lifecycleDetachedText())
        m_shared->deliverToApplication(channel, message, {});
    else
        m_shared->sendToApplication(channel, message, {});
}

} // namespace kv
