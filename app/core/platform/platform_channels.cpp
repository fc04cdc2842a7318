#include "core/platform/platform_channels.h"

#include "core/logging/log_categories.h"
#include "kavisto/channels/encoded_size.h"
#include "kavisto/channels/error_codes.h"
#include "kavisto/channels/kept_copies.h"
#include "kavisto/channels/method_channel.h"
#include "kavisto/channels/ordered_offload.h"

#include <atomic>
#include <coroutine>
#include <map>
#include <memory>
#include <optional>

namespace kv::app {

PlatformException::PlatformException(QString code, QString message, Value details)
    : std::runtime_error(QStringLiteral("PlatformException(%1, %2)").arg(code, message).toStdString()),
      m_code(std::move(code)),
      m_message(std::move(message)),
      m_details(std::move(details))
{
}

namespace {

const KvEngineApi* g_api = nullptr;

class AppMessenger;
AppMessenger& messenger();

// The engine's C interface seen as a messenger. Everything runs on the UI thread.
class AppMessenger final : public BinaryMessenger {
public:
    void send(const QString& channel, const QByteArray& message, Reply reply) override
    {
        if (!g_api) {
            qCWarning(lcChannels).noquote() << "Message on" << channel << "dropped: no engine installed";
            return;
        }
        const QByteArray name = channel.toUtf8();
        // Freed by the one callback the engine promises, a reply or its end.
        auto* pending = reply ? new Reply(std::move(reply)) : nullptr;
        if (pending)
            ++m_pendingReplies;
        g_api->send(g_api->engine, name.constData(), reinterpret_cast<const uint8_t*>(message.constData()),
                     size_t(message.size()), pending ? &onReply : nullptr, pending);
    }

    void setMessageHandler(const QString& channel, Handler handler) override
    {
        if (!g_api)
            return;
        const QByteArray name = channel.toUtf8();
        if (!handler) {
            g_api->set_handler(g_api->engine, name.constData(), nullptr, nullptr);
            m_handlers.erase(channel);
            return;
        }
        auto box = std::make_unique<Box>(Box{std::make_shared<const Handler>(std::move(handler))});
        g_api->set_handler(g_api->engine, name.constData(), &onMessage, box.get());
        m_handlers[channel] = std::move(box);
    }

    int pendingReplies() const { return m_pendingReplies; }

    // Unhooks every handler from the current engine before another one is installed.
    void forgetHandlers()
    {
        if (g_api) {
            for (const auto& [channel, box] : m_handlers)
                g_api->set_handler(g_api->engine, channel.toUtf8().constData(), nullptr, nullptr);
        }
        m_handlers.clear();
    }

private:
    struct Box {
        std::shared_ptr<const Handler> handler;
    };

    static void onReply(const uint8_t* data, size_t size, void* userData)
    {
        std::unique_ptr<Reply> reply(static_cast<Reply*>(userData));
        --messenger().m_pendingReplies;
        (*reply)(messenger().m_replyCopies.copy(data, size));
    }

    static void onMessage(const uint8_t* data, size_t size, KvResponder* responder, void* userData)
    {
        // A handler may replace or remove itself while it runs, so keep it alive here.
        const std::shared_ptr<const Handler> handler = static_cast<Box*>(userData)->handler;
        auto answer = std::make_shared<Answer>(g_api, responder);
        try {
            (*handler)(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)),
                       [answer](const QByteArray& bytes) { answer->send(bytes); });
        } catch (const std::exception& error) {
            qCWarning(lcChannels).noquote() << "A channel handler failed:" << error.what();
        } catch (...) {
            qCWarning(lcChannels).noquote() << "A channel handler failed";
        }
    }

    // Answers the engine once; a handler that drops its reply still frees the responder.
    class Answer {
    public:
        Answer(const KvEngineApi* api, KvResponder* responder) : m_api(api), m_responder(responder) {}
        Answer(const Answer&) = delete;
        Answer& operator=(const Answer&) = delete;
        ~Answer()
        {
            if (!m_answered.load())
                send(MethodCodec::encodeErrorEnvelope(error_code::noReply,
                                                      QStringLiteral("The handler finished without answering")));
        }
        void send(const QByteArray& bytes)
        {
            if (m_answered.exchange(true))
                return;
            m_api->respond(m_api->engine, m_responder, reinterpret_cast<const uint8_t*>(bytes.constData()),
                           size_t(bytes.size()));
        }

    private:
        const KvEngineApi* m_api;
        KvResponder* m_responder;
        std::atomic_bool m_answered{false};
    };

    std::map<QString, std::unique_ptr<Box>> m_handlers;
    int m_pendingReplies = 0;
    KeptCopies m_replyCopies;
};

AppMessenger& messenger()
{
    // Never destroyed: services in static holders unhook their channels while a process that
    // ends by exit() (Qt's, on losing the display) destroys its statics, and this one was made
    // after theirs.
    static auto* instance = new AppMessenger;
    return *instance;
}

// Arguments from this size on are encoded on a worker thread.
constexpr std::size_t kInlineArgumentBytes = 64 * 1024;

QString unsendable(const QString& method, const QString& channel, const CodecError& error)
{
    return QStringLiteral("The arguments of %1 on channel %2 cannot be sent: %3")
        .arg(method, channel, QString::fromUtf8(error.what()));
}

// Sends one method call and resumes the awaiting coroutine with its reply, on the UI thread.
class MethodCallAwaitable {
public:
    MethodCallAwaitable(QString channel, QString method, Value arguments)
        : m_channel(std::move(channel)), m_method(std::move(method)), m_arguments(std::move(arguments))
    {
    }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> awaiting)
    {
        if (!engineInstalled()) {
            failWithoutSending(awaiting, error_code::noEngine, QStringLiteral("No engine is installed"));
            return;
        }
        // Replies never arrive inside send(), so resuming from the callback is safe.
        MethodChannel::ResultCallback resume = [this, awaiting](MethodResult result) {
            m_result = std::move(result);
            awaiting.resume();
        };
        const bool large = encodedSizeAtLeast(m_arguments, kInlineArgumentBytes);
        if (!large && OrderedOffload::calls().pending(m_channel) == 0) {
            try {
                MethodChannel(appMessenger(), m_channel).invokeMethod(m_method, m_arguments, std::move(resume));
            } catch (const CodecError& error) {
                failWithoutSending(awaiting, error_code::invalidArgument, unsendable(m_method, m_channel, error));
            }
            return;
        }
        // Large arguments are encoded on a worker thread, and freed there; the calls of a channel
        // are still sent in the order they were made.
        OrderedOffload::calls().add(
            m_channel, large,
            [channel = m_channel, method = m_method, arguments = std::move(m_arguments),
             resume = std::move(resume)]() mutable -> OrderedOffload::Finish {
                try {
                    QByteArray message = MethodCodec::encodeMethodCall(MethodCall{method, arguments});
                    arguments = Value();
                    return [channel, method, message = std::move(message), resume = std::move(resume)]() {
                        if (!engineInstalled()) {
                            resume(MethodResult::failure(error_code::noEngine, QStringLiteral("No engine is installed")));
                            return;
                        }
                        MethodChannel(appMessenger(), channel).sendCall(method, message, resume);
                    };
                } catch (const CodecError& error) {
                    arguments = Value();
                    return [resume = std::move(resume), text = unsendable(method, channel, error)]() {
                        resume(MethodResult::failure(error_code::invalidArgument, text));
                    };
                }
            });
    }

    Value await_resume()
    {
        if (!m_result->ok)
            throw PlatformException(m_result->error.code, m_result->error.message, m_result->error.details);
        return std::move(m_result->value);
    }

private:
    // Nothing will answer, so resume through the event loop instead.
    void failWithoutSending(std::coroutine_handle<> awaiting, QString code, QString message)
    {
        m_result = MethodResult::failure(std::move(code), std::move(message));
        QMetaObject::invokeMethod(
            qApp, [awaiting] { awaiting.resume(); }, Qt::QueuedConnection);
    }

    QString m_channel;
    QString m_method;
    Value m_arguments;
    std::optional<MethodResult> m_result;
};

} // namespace

void installEngine(const KvEngineApi* api)
{
    // Handlers set on an earlier engine do not carry over.
    messenger().forgetHandlers();
    g_api = api;
}

bool engineInstalled()
{
    return g_api != nullptr;
}

const KvEngineApi* installedEngine()
{
    return g_api;
}

BinaryMessenger& appMessenger()
{
    return messenger();
}

int pendingReplyCount()
{
    return messenger().pendingReplies();
}

QWidget* rootWidget()
{
    return g_api ? static_cast<QWidget*>(g_api->root_widget) : nullptr;
}

QCoro::Task<Value> invokeMethod(QString channel, QString method, Value arguments)
{
    co_return co_await MethodCallAwaitable(std::move(channel), std::move(method), std::move(arguments));
}

} // namespace kv::app
