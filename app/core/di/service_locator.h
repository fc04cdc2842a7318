// The registry: one lazily created instance per registered type.
//
//   sl.registerLazySingleton<HomeRepository>([] {
//       return std::make_shared<HomeRepositoryImpl>(sl.getShared<HomeRemoteDatasource>());
//   });
//   HomeRepository& repo = sl.get<HomeRepository>();
//
// A factory may look up other types; those are created first. Nothing is built by
// registering. reset() forgets every registration and the registry's references; holders of
// a shared pointer keep their instance alive. UI thread only.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace kv::core {

class ServiceLocator {
public:
    template <class T, class Factory>
    void registerLazySingleton(Factory factory)
    {
        const std::type_index type(typeid(T));
        if (m_entries.contains(type))
            throw std::logic_error("Type already registered: " + typeName(type));
        Entry entry;
        entry.factory = [f = std::move(factory)]() -> std::shared_ptr<void> {
            std::shared_ptr<T> instance = f();
            return instance;
        };
        m_entries.emplace(type, std::move(entry));
        m_registrationOrder.push_back(type);
    }

    template <class T>
    T& get()
    {
        return *getShared<T>();
    }
    template <class T>
    std::shared_ptr<T> getShared()
    {
        return std::static_pointer_cast<T>(getErased(std::type_index(typeid(T))));
    }

    template <class T>
    bool isRegistered() const
    {
        return m_entries.contains(std::type_index(typeid(T)));
    }
    // Whether the instance of T was already built.
    template <class T>
    bool isCreated() const
    {
        auto it = m_entries.find(std::type_index(typeid(T)));
        return it != m_entries.end() && it->second.instance;
    }

    // Forgets every registration; the instances are not told.
    void reset();

    const std::vector<std::type_index>& registrationOrder() const { return m_registrationOrder; }
    // Called after each instance is built (tests watch the order of a chain).
    void setCreationObserver(std::function<void(std::type_index)> observer) { m_observer = std::move(observer); }

    static std::string typeName(std::type_index type);

private:
    struct Entry {
        std::function<std::shared_ptr<void>()> factory;
        std::shared_ptr<void> instance;
        bool building = false;
    };

    std::shared_ptr<void> getErased(std::type_index type);

    std::unordered_map<std::type_index, Entry> m_entries;
    std::vector<std::type_index> m_registrationOrder;
    std::function<void(std::type_index)> m_observer;
};

// The application's registry.
ServiceLocator& serviceLocator();
inline ServiceLocator& sl = serviceLocator();

} // namespace kv::core
