/*
 * Keeps one entry per type in each scope and resolves a request in two steps: lookup picks the
 * scope, then readErased hands out its instance, making a lazy one on first read. The order of
 * those creations is recorded and drives the closing in the destructor.
 */
#include "core/bloc/bloc_provider.h"

#include <algorithm>

namespace kv::core {

namespace {
QPointer<ProviderScope>& rootScope()
{
    // A QPointer turns null when the root scope is destroyed, so lookup then finds no fallback
    // instead of a dangling pointer.
    static QPointer<ProviderScope> scope;
    return scope;
}
} // namespace

ProviderScope::ProviderScope(QObject* host) : QObject(host) {}

ProviderScope::~ProviderScope()
{
    for (auto it = m_creationOrder.rbegin(); it != m_creationOrder.rend(); ++it) {
        Entry& entry = m_entries[*it];
        if (entry.ownsInstance && entry.instance && entry.closeFn)
            entry.closeFn(entry.instance.get());
    }
}

std::shared_ptr<void> ProviderScope::readErased(std::type_index type)
{
    auto it = m_entries.find(type);
    if (it == m_entries.end())
        return nullptr;
    Entry& entry = it->second;
    if (!entry.instance && entry.make) {
        entry.instance = entry.make();
        // Recorded after make() returns: if making A reads B from this scope, B is listed first
        // and A is closed before it.
        m_creationOrder.push_back(type);
    }
    return entry.instance;
}

ProviderScope* ProviderScope::lookup(const QObject* object, std::type_index type)
{
    for (const QObject* o = object; o; o = o->parent()) {
        for (QObject* child : o->children()) {
            auto* scope = qobject_cast<ProviderScope*>(child);
            if (scope && scope->m_entries.contains(type))
                return scope;
        }
    }
    ProviderScope* fallback = rootScope();
    return fallback && fallback->m_entries.contains(type) ? fallback : nullptr;
}

void ProviderScope::setRoot(ProviderScope* scope)
{
    rootScope() = scope;
}

ProviderScope* ProviderScope::root()
{
    return rootScope();
}

} // namespace kv::core
