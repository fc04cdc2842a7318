#include "kavisto/channels/encoded_size.h"

#include <type_traits>
#include <vector>

namespace kv {

namespace {

// One type byte and at most eight of payload or size.
constexpr std::size_t kScalarBytes = 9;

} // namespace

bool encodedSizeAtLeast(const Value& value, std::size_t bytes)
{
    std::size_t total = 0;
    // A stack of its own: values may nest deeper than the thread's stack allows.
    std::vector<const Value*> pending{&value};
    // Every item takes a byte at least: a long list is known to be large at once.
    const auto pushAll = [&](const ValueList& items) {
        total += items.size();
        if (total < bytes)
            for (const Value& item : items)
                pending.push_back(&item);
    };
    while (!pending.empty() && total < bytes) {
        const Value* current = pending.back();
        pending.pop_back();
        total += kScalarBytes;
        std::visit(
            [&](const auto& held) {
                using T = std::decay_t<decltype(held)>;
                if constexpr (std::is_same_v<T, QString>) {
                    total += std::size_t(held.size());
                } else if constexpr (std::is_same_v<T, QByteArray>) {
                    total += std::size_t(held.size());
                } else if constexpr (std::is_same_v<T, std::shared_ptr<const ValueList>>) {
                    pushAll(*held);
                } else if constexpr (std::is_same_v<T, std::shared_ptr<const ValueMap>>) {
                    total += held->size();
                    if (total < bytes)
                        for (const auto& [key, item] : *held) {
                            pending.push_back(&key);
                            pending.push_back(&item);
                        }
                } else if constexpr (std::is_same_v<T, ExtensionValue>) {
                    if (held.fields)
                        pushAll(*held.fields);
                } else if constexpr (requires { held.size(); }) {
                    total += std::size_t(held.size()) * sizeof(typename T::value_type);
                }
            },
            current->storage());
    }
    return total >= bytes;
}

} // namespace kv
