/*
 * Turns the drag events of one widget into maps on an event channel. An event filter sees the drag
 * events before the view does and passes its reports to a sink, which the stream handler sets on
 * listen and clears on cancel. With no listener, drags are still accepted but their reports go
 * nowhere. The filter object is a child of the view, so the stream handler only holds it weakly.
 */
#include "kavisto/plugins/drop_target.h"

#include "kavisto/channels/event_channel.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

#include <memory>

namespace kv::plugins {

namespace {

// URLs that are not local, such as a dragged web link, are skipped. A drag of text or of links
// alone thus gives an empty list, which DragEnter takes as the sign to refuse it.
ValueList localPaths(const QMimeData* mime)
{
    ValueList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile())
            paths.emplace_back(QDir::cleanPath(url.toLocalFile()));
    }
    return paths;
}

ValueMap positioned(const char* kind, const QWidget* view, const QDropEvent& event)
{
    const QPointF local = event.position();
    const QPointF global = view->mapToGlobal(local);
    return {
        {QStringLiteral("event"), QString::fromLatin1(kind)},
        {QStringLiteral("x"), local.x()},
        {QStringLiteral("y"), local.y()},
        {QStringLiteral("globalX"), global.x()},
        {QStringLiteral("globalY"), global.y()},
    };
}

// Watches the view's drag events and reports those that carry local files.
class DropWatcher final : public QObject {
public:
    explicit DropWatcher(QWidget* view) : QObject(view), m_view(view)
    {
        // A widget gets no drag events until it accepts drops, so without this the filter would
        // have nothing to see.
        view->setAcceptDrops(true);
        view->installEventFilter(this);
    }

    void setSink(std::shared_ptr<EventSink> sink) { m_sink = std::move(sink); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_view)
            return false;
        switch (event->type()) {
        case QEvent::DragEnter: {
            auto* drag = static_cast<QDragEnterEvent*>(event);
            if (localPaths(drag->mimeData()).empty()) {
                // Returning true as well keeps the event from the view, so the refusal stands.
                drag->ignore();
                return true;
            }
            // Copy replaces whatever action the source proposed, so a source that offered a move
            // is not told that its files were moved away.
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
            m_inside = true;
            send(positioned("enter", m_view, *drag));
            return true;
        }
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
            send(positioned("move", m_view, *drag));
            return true;
        }
        case QEvent::DragLeave:
            // The flag is cleared as it is read, so "exit" follows only an "enter" that was
            // reported, and none comes after a drop, which clears the flag too.
            if (std::exchange(m_inside, false))
                send({{QStringLiteral("event"), QStringLiteral("exit")}});
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            ValueMap report = positioned("drop", m_view, *drop);
            // The paths are copied out now because the mime data belongs to the drag and must not
            // be kept beyond this event.
            report.emplace_back(QStringLiteral("paths"), localPaths(drop->mimeData()));
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            m_inside = false;
            send(std::move(report));
            return true;
        }
        default:
            return false;
        }
    }

private:
    void send(ValueMap report)
    {
        if (m_sink)
            m_sink->success(Value(std::move(report)));
    }

    QWidget* m_view;
    std::shared_ptr<EventSink> m_sink;
    bool m_inside = false;
};

class DropStream final : public StreamHandler {
public:
    explicit DropStream(QWidget* view) : m_watcher(view ? new DropWatcher(view) : nullptr) {}
    ~DropStream() override
    {
        // The watcher can live on with the view, so it must let go of the sink here.
        if (m_watcher)
            m_watcher->setSink(nullptr);
    }

    std::optional<MethodError> onListen(const Value&, std::shared_ptr<EventSink> sink) override
    {
        if (m_watcher)
            m_watcher->setSink(std::move(sink));
        return std::nullopt;
    }

    std::optional<MethodError> onCancel(const Value&) override
    {
        if (m_watcher)
            m_watcher->setSink(nullptr);
        return std::nullopt;
    }

private:
    // Null when there was no view, and becomes null when the view deletes its child. Listening
    // then still succeeds but reports nothing.
    QPointer<DropWatcher> m_watcher; // owned by the view
};

} // namespace

void registerDropTargetPlugin(PluginRegistrar& registrar)
{
    EventChannel(registrar.messenger(), QStringLiteral("kavisto/drop_target/events"))
        .setStreamHandler(std::make_shared<DropStream>(registrar.view()));
}

} // namespace kv::plugins
