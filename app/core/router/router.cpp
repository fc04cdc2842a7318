/*
 * Finds the route for a location, builds its page and swaps it into the view with an entrance and
 * an exit animation. Router::go drives it all: match() picks the route, then either only the child
 * page inside the current shell is replaced, or the whole top widget is. The page being left is
 * handed to animateOut, which also deletes it, while animateIn brings in the new one above it.
 * AppRouter keeps a single Router and fills it from the installed route table at first use.
 */
#include "core/router/router.h"

#include "core/logging/log_categories.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QLayout>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QResizeEvent>

#include <memory>

namespace kv::core {

namespace {

constexpr int kSharedAxisForwardMs = 260;
constexpr int kFadeThroughForwardMs = 220;
constexpr int kReverseMs = 300; // both transitions leave in 300 ms
constexpr double kSharedAxisOffset = 0.08;
constexpr double kFadeThroughStartScale = 0.985;

// Where a page stands before its entrance and after its exit: pushed aside, or shrunk in place.
QRect offstageGeometry(const QRect& place, PageTransition transition)
{
    // A place 1000 wide is shifted 80 pixels to the right. In the other case a place of 1000 by
    // 600 loses 7 pixels at the left and right and 4 at the top and bottom, as int() cuts 7.5 and
    // 4.5.
    if (transition == PageTransition::SharedAxisX)
        return place.translated(int(place.width() * kSharedAxisOffset), 0);
    const int dx = int(place.width() * (1.0 - kFadeThroughStartScale) / 2.0);
    const int dy = int(place.height() * (1.0 - kFadeThroughStartScale) / 2.0);
    return place.adjusted(dx, dy, -dx, -dy);
}

// Keeps the current top widget filling the view; no layout, so a transition may move it.
class RouterView : public QWidget {
public:
    explicit RouterView(QWidget* parent = nullptr) : QWidget(parent) {}

    // The previous top is neither hidden nor deleted here; go() still needs it on screen for its
    // exit.
    void setTop(QWidget* top)
    {
        stopAnimation();
        m_top = top;
        if (m_top) {
            m_top->setParent(this);
            m_top->setGeometry(rect());
            m_top->show();
        }
    }
    void setAnimation(QAbstractAnimation* animation)
    {
        stopAnimation();
        m_animation = animation;
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // A running entrance would keep steering the page towards the geometry it had before the
        // resize, so it is ended before the new size is applied.
        stopAnimation();
        if (m_top)
            m_top->setGeometry(rect());
    }

private:
    void stopAnimation()
    {
        // Null once the animation has finished, since it is started with DeleteWhenStopped and the
        // QPointer notices the deletion.
        if (m_animation) {
            // Jump to the end so the page lands in place and fully opaque.
            m_animation->setCurrentTime(m_animation->totalDuration());
            m_animation->stop();
            m_animation->deleteLater();
        }
    }

    QPointer<QWidget> m_top;
    QPointer<QAbstractAnimation> m_animation;
};

QString pathOf(const QString& location)
{
    const qsizetype query = location.indexOf(QLatin1Char('?'));
    return query < 0 ? location : location.left(query);
}

} // namespace

Router::Router(QObject* parent) : QObject(parent) {}

Router::~Router()
{
    // A view that was placed in a window belongs to its parent; only one that was never placed is
    // deleted here.
    if (m_view && !m_view->parent())
        delete m_view;
}

void Router::addRoute(Route route)
{
    m_routes.push_back(std::move(route));
}

void Router::addShellRoute(ShellRoute shell)
{
    m_shells.push_back(std::move(shell));
}

QWidget* Router::view()
{
    if (!m_view)
        m_view = new RouterView;
    return m_view;
}

// Compares the path without its query, so "/a?x=1" matches the route "/a". Plain routes are tried
// before shell children, and among equal paths the one added first wins. The returned pointer
// refers into the route vectors, so it holds only until routes are added.
std::optional<Router::Match> Router::match(const QString& location) const
{
    const QString path = pathOf(location);
    for (const Route& route : m_routes)
        if (route.path == path)
            return Match{&route, -1};
    for (int i = 0; i < int(m_shells.size()); ++i)
        for (const Route& route : m_shells[i].children)
            if (route.path == path)
                return Match{&route, i};
    return std::nullopt;
}

void Router::go(const QString& location, std::any payload)
{
    const auto found = match(location);
    if (!found) {
        qCWarning(lcApp).noquote() << "No route for" << location;
        return;
    }
    auto* view = static_cast<RouterView*>(this->view());
    const Route& route = *found->route;

    if (found->shellIndex >= 0 && found->shellIndex == m_shellIndex && m_shell) {
        // Same shell: keep it, replace the child page in place.
        QWidget* oldPage = m_page;
        // The old page's parent is wherever the shell put it, which need not be the shell widget
        // itself.
        QWidget* slot = oldPage ? oldPage->parentWidget() : m_shell.data();
        QWidget* page = route.build(RouteContext{location, std::move(payload), slot});
        // replaceWidget hands back the layout item of the old page, which the caller must delete;
        // the page itself stays alive as a child of the slot, outside the layout, and can be
        // animated.
        if (oldPage && slot && slot->layout())
            delete slot->layout()->replaceWidget(oldPage, page);
        m_page = page;
        page->show();
        if (oldPage) {
            // animateIn reads the page's geometry as its landing place, and the layout may not
            // have run yet, so the old page's place is taken over first.
            page->setGeometry(oldPage->geometry());
            animateOut(oldPage, m_pageTransition);
        }
        page->raise();
        animateIn(page, route.transition);
    } else {
        QWidget* oldTop = m_top;
        QWidget* page = route.build(RouteContext{location, std::move(payload), view});
        QWidget* top = page;
        m_shell = nullptr;
        if (found->shellIndex >= 0) {
            top = m_shells[found->shellIndex].build(page, view);
            m_shell = top;
        }
        m_shellIndex = found->shellIndex;
        m_page = page;
        m_top = top;
        view->setTop(top);
        if (oldTop)
            animateOut(oldTop, m_pageTransition);
        top->raise();
        // Inside a new shell only the child page is animated; the shell stands in place at once.
        animateIn(found->shellIndex >= 0 ? page : top, route.transition);
    }
    // Stored only after the exits above, which need the transition of the page being left. The
    // signal comes last, so its receivers see the new page and location.
    m_pageTransition = route.transition;
    m_location = location;
    Q_EMIT locationChanged(location);
}

// The page that was left plays its entrance backwards, under the new page, then goes.
void Router::animateOut(QWidget* page, PageTransition transition)
{
    if (!m_animate || transition == PageTransition::None || !page->isVisible()) {
        // Deletion waits for the event loop, because go() may have been called from a handler of
        // this very page.
        page->deleteLater();
        return;
    }
    // An entrance still running ends first, so two animations never drive one page.
    for (auto* running : page->findChildren<QAbstractAnimation*>(Qt::FindDirectChildrenOnly)) {
        running->setCurrentTime(running->totalDuration());
        running->stop();
    }
    // While it fades, the old page and its children no longer take clicks.
    page->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* effect = new QGraphicsOpacityEffect(page);
    page->setGraphicsEffect(effect);
    auto* group = new QParallelAnimationGroup(page);
    auto* fade = new QPropertyAnimation(effect, "opacity", group);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    const QRect from = page->geometry();
    auto* move = new QPropertyAnimation(page, "geometry", group);
    move->setStartValue(from);
    move->setEndValue(offstageGeometry(from, transition));
    for (auto* animation : {fade, move}) {
        animation->setDuration(kReverseMs);
        // Ease-out cubic run backwards is ease-in cubic.
        animation->setEasingCurve(QEasingCurve::InCubic);
    }
    // The effect and the animations are children of the page and go with it.
    QObject::connect(group, &QAbstractAnimation::finished, page, &QObject::deleteLater);
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

// The page must already have its final geometry, as that is where the movement ends. Without
// animation it simply stays there, fully opaque.
void Router::animateIn(QWidget* page, PageTransition transition)
{
    if (!m_animate || transition == PageTransition::None || !page)
        return;
    auto* effect = new QGraphicsOpacityEffect(page);
    effect->setOpacity(0.0);
    page->setGraphicsEffect(effect);

    auto* group = new QParallelAnimationGroup(page);
    auto* fade = new QPropertyAnimation(effect, "opacity", group);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);

    // The page's place once it has landed; a transition moves or grows it into that place.
    const QRect target = page->geometry();
    auto* move = new QPropertyAnimation(page, "geometry", group);
    const int duration = transition == PageTransition::SharedAxisX ? kSharedAxisForwardMs : kFadeThroughForwardMs;
    fade->setDuration(duration);
    move->setDuration(duration);
    move->setStartValue(offstageGeometry(target, transition));
    move->setEndValue(target);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    move->setEasingCurve(QEasingCurve::OutCubic);

    QPointer<QWidget> guard(page);
    QObject::connect(group, &QAbstractAnimation::finished, page, [guard] {
        if (guard)
            guard->setGraphicsEffect(nullptr); // nested opacity effects render badly; drop it
    });
    // Only the top widget is sized by the view, so only its entrance has to be ended by the view
    // on a resize or a change of top.
    if (page == m_top)
        static_cast<RouterView*>(view())->setAnimation(group);
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

// --- AppRouter -------------------------------------------------------------------------------

namespace {
std::function<void(Router&)>& routeTable()
{
    static std::function<void(Router&)> table;
    return table;
}
std::unique_ptr<Router>& appRouterInstance()
{
    static std::unique_ptr<Router> router;
    return router;
}
} // namespace

void AppRouter::setRouteTable(std::function<void(Router&)> table)
{
    routeTable() = std::move(table);
}

Router& AppRouter::router()
{
    auto& router = appRouterInstance();
    if (!router) {
        // The instance is stored before the table runs, so a table that calls AppRouter::router()
        // gets this same router. A table installed later has no effect until the router is reset.
        router = std::make_unique<Router>();
        if (routeTable())
            routeTable()(*router);
    }
    return *router;
}

void AppRouter::go(const QString& location, std::any payload)
{
    router().go(location, std::move(payload));
}

QString AppRouter::location()
{
    return router().location();
}

void AppRouter::resetForTests()
{
    // The route table is kept, so the next use builds a router with the same routes.
    appRouterInstance().reset();
}

} // namespace kv::core
