// Location-based navigation. Going to a location replaces the page stack with the pages the
// location matches; a page is built anew each time its route is entered. A shell route puts
// its shell page (the menu bar above) around the page of its matched child route; moving
// between two children of the same shell keeps the shell and swaps the child.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <any>
#include <functional>
#include <optional>
#include <vector>

class QStackedLayout;

namespace kv::core {

enum class PageTransition {
    None,
    // Slide in from 0.08 of the width to the right while fading in: 260 ms in, 300 ms out.
    SharedAxisX,
    // Fade in while growing from 0.985 to full size: 220 ms in, 300 ms out.
    FadeThrough,
};

// What a page builder receives.
struct RouteContext {
    QString location;
    std::any payload; // empty when the route takes none
    QWidget* parent;  // build the page as a child of this widget
};

using PageBuilder = std::function<QWidget*(const RouteContext&)>;

struct Route {
    QString path;
    PageBuilder build;
    PageTransition transition = PageTransition::SharedAxisX;
};

// Builds the shell page around `child` (already built; reparent it into the shell's layout).
using ShellBuilder = std::function<QWidget*(QWidget* child, QWidget* parent)>;

struct ShellRoute {
    ShellBuilder build;
    std::vector<Route> children;
};

class Router : public QObject {
    Q_OBJECT
public:
    explicit Router(QObject* parent = nullptr);
    ~Router() override;

    void addRoute(Route route);
    void addShellRoute(ShellRoute shell);

    // The widget that shows the current pages; made on first call, owned by the caller's
    // layout once placed.
    QWidget* view();

    // Replaces the page stack. An unknown location is logged and ignored.
    void go(const QString& location, std::any payload = {});

    QString location() const { return m_location; }
    // The routed page (the child page inside a shell), or null before the first go().
    QWidget* currentPage() const { return m_page; }
    // The shell page around the current page, or null outside a shell.
    QWidget* currentShell() const { return m_shell; }

    // Turns the page transitions off (tests, reduced motion).
    void setAnimationsEnabled(bool on) { m_animate = on; }

Q_SIGNALS:
    void locationChanged(const QString& location);

private:
    struct Match {
        const Route* route = nullptr;
        int shellIndex = -1;
    };
    std::optional<Match> match(const QString& location) const;
    void animateIn(QWidget* page, PageTransition transition);
    void animateOut(QWidget* page, PageTransition transition);

    std::vector<Route> m_routes;
    std::vector<ShellRoute> m_shells;
    QPointer<QWidget> m_view;
    QStackedLayout* m_stack = nullptr;
    QPointer<QWidget> m_top;   // the widget in the stack: the page or the shell around it
    QPointer<QWidget> m_shell; // current shell page
    QPointer<QWidget> m_page;  // current routed page
    int m_shellIndex = -1;
    QString m_location;
    PageTransition m_pageTransition = PageTransition::None; // of the current page's route
    bool m_animate = true;
};

// The application's one router, built at first use from the installed route table.
class AppRouter {
public:
    // The application library installs its table before the first use.
    static void setRouteTable(std::function<void(Router&)> table);
    static Router& router();
    static void go(const QString& location, std::any payload = {});
    static QString location();
    // Drops the router (tests build a fresh one).
    static void resetForTests();
};

} // namespace kv::core
