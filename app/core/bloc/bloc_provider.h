// Handing containers to widgets, and widgets following a container's states.
//
// The root view puts a ProviderScope on its widget with the eight shared containers; a page
// finds one with BlocProvider::of<ProjectBloc>(this). The lookup walks up the widget's parents
// to the nearest scope that provides the type, then falls back to the root scope, so a page
// may ask in its constructor before it has a parent.
//
// Following states (the connection ends when `context` is destroyed):
//   blocBuilder(bloc, this, [this](const ProjectState& s) { render(s); });   // now and on change
//   blocListener(bloc, this, [this](const ProjectState& s) { react(s); });   // on change only
//   blocLatestBuilder(bloc, this, ...);   // as blocBuilder, the last of the states published together
#pragma once

#include "core/bloc/bloc.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <any>
#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace kv::core {

class ProviderScope : public QObject {
    Q_OBJECT
public:
    // Attaches to `host` (as its child): the scope of that widget and everything below it.
    explicit ProviderScope(QObject* host);
    // Closes the containers it created itself, newest first; values handed in are left alone.
    ~ProviderScope() override;

    // Created on first read by `make`; closed when the scope goes away.
    template <class T>
    void provideLazy(std::function<std::shared_ptr<T>()> make)
    {
        Entry entry;
        entry.make = [make = std::move(make)]() -> std::shared_ptr<void> { return make(); };
        entry.ownsInstance = true;
        entry.closeFn = [](void* p) { closeIfBloc(static_cast<T*>(p)); };
        m_entries[std::type_index(typeid(T))] = std::move(entry);
    }
    // An existing instance, not closed by the scope.
    template <class T>
    void provideValue(std::shared_ptr<T> instance)
    {
        Entry entry;
        entry.instance = std::move(instance);
        m_entries[std::type_index(typeid(T))] = std::move(entry);
    }

    template <class T>
    bool provides() const
    {
        return m_entries.contains(std::type_index(typeid(T)));
    }
    // The instance (created now when lazy), or null when this scope does not provide T.
    template <class T>
    std::shared_ptr<T> read()
    {
        return std::static_pointer_cast<T>(readErased(std::type_index(typeid(T))));
    }

    // The nearest scope at or above `object` that provides `type`, else the root scope.
    static ProviderScope* lookup(const QObject* object, std::type_index type);
    // The scope of the root view (the fallback of every lookup).
    static void setRoot(ProviderScope* scope);
    static ProviderScope* root();

private:
    struct Entry {
        std::function<std::shared_ptr<void>()> make;
        std::shared_ptr<void> instance;
        bool ownsInstance = false;
        std::function<void(void*)> closeFn;
    };

    template <class T>
    static void closeIfBloc(T* instance)
    {
        if constexpr (std::is_base_of_v<BlocBase, T>)
            instance->close();
    }

    std::shared_ptr<void> readErased(std::type_index type);

    std::unordered_map<std::type_index, Entry> m_entries;
    std::vector<std::type_index> m_creationOrder;
};

class BlocProvider {
public:
    // The provided instance for `widget`; throws std::logic_error when no scope provides T.
    template <class T>
    static T& of(const QObject* widget)
    {
        return *sharedOf<T>(widget);
    }
    template <class T>
    static std::shared_ptr<T> sharedOf(const QObject* widget)
    {
        ProviderScope* scope = ProviderScope::lookup(widget, std::type_index(typeid(T)));
        std::shared_ptr<T> instance = scope ? scope->read<T>() : nullptr;
        if (!instance)
            throw std::logic_error(std::string("No provider for ") + typeid(T).name());
        return instance;
    }
};

// Calls `onState` with every state the container publishes until `context` dies.
// `listenWhen(previous, current)` may filter.
template <class B, class F>
ListenerId blocListener(B& bloc, QObject* context, F onState,
                        std::function<bool(const typename B::State&, const typename B::State&)> listenWhen = {})
{
    if (!listenWhen)
        return bloc.listen([f = std::move(onState)](const typename B::State& s) { f(s); }, context);
    auto previous = std::make_shared<typename B::State>(bloc.state());
    return bloc.listen(
        [f = std::move(onState), when = std::move(listenWhen), previous](const typename B::State& s) {
            const bool take = when(*previous, s);
            *previous = s;
            if (take)
                f(s);
        },
        context);
}

// Calls `build` with the current state now and with every state published later.
template <class B, class F>
ListenerId blocBuilder(B& bloc, QObject* context, F build,
                       std::function<bool(const typename B::State&, const typename B::State&)> buildWhen = {})
{
    build(bloc.state());
    return blocListener(bloc, context, std::move(build), std::move(buildWhen));
}

// The same for a view that only shows the state: of the states published together it builds the
// last alone, since nothing is painted between them. A long run publishes several states a
// turn, and a view that lays itself out for each costs the UI thread that many times.
template <class B, class F>
ListenerId blocLatestBuilder(B& bloc, QObject* context, F build)
{
    build(bloc.state());
    return bloc.listen([f = std::move(build)](const typename B::State& s) { f(s); }, context, B::Take::Last);
}

} // namespace kv::core
