#include "core/di/service_locator.h"

#include <cxxabi.h>

#include <cstdlib>

namespace kv::core {

ServiceLocator& serviceLocator()
{
    static ServiceLocator instance;
    return instance;
}

std::string ServiceLocator::typeName(std::type_index type)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    return name;
}

std::shared_ptr<void> ServiceLocator::getErased(std::type_index type)
{
    auto it = m_entries.find(type);
    if (it == m_entries.end())
        throw std::logic_error("Type not registered: " + typeName(type));
    if (it->second.instance)
        return it->second.instance;
    if (it->second.building)
        throw std::logic_error("Registration depends on itself: " + typeName(type));
    it->second.building = true;
    std::shared_ptr<void> instance;
    try {
        instance = it->second.factory();
    } catch (...) {
        // The map may have changed while the factory ran; look the entry up again.
        if (auto again = m_entries.find(type); again != m_entries.end())
            again->second.building = false;
        throw;
    }
    auto again = m_entries.find(type);
    if (again == m_entries.end())
        return instance; // reset while building: hand it out, keep nothing
    again->second.building = false;
    again->second.instance = instance;
    if (m_observer)
        m_observer(type);
    return instance;
}

void ServiceLocator::reset()
{
    auto entries = std::move(m_entries);
    m_entries.clear();
    m_registrationOrder.clear();
    entries.clear(); // instances only the registry held end here, after the table is empty
}

} // namespace kv::core
