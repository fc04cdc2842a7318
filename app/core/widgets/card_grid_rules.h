// What the card grids of the pages share: how many columns a window holds, and which items a
// search shows in which order.
#pragma once

#include <QList>
#include <QString>

#include <algorithm>
#include <vector>

namespace kv::core {

enum class SortOrder { AToZ, ZToA };

// The window's width divided by 300, rounded down, held between 1 and 4.
int cardGridColumns(int windowWidth);

// The items whose lower-cased name contains the lower-cased query (not trimmed; an empty one
// keeps all), sorted by lower-cased name in code-unit order. Lower-casing follows the Unicode
// rules. `nameOf(item)` gives an item's name.
template <class T, class NameOf>
QList<T> filteredByName(const QList<T>& items, const QString& query, SortOrder order, NameOf nameOf)
{
    struct Keyed {
        QString key;
        const T* item;
    };
    const QString needle = query.toLower();
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(items.size()));
    for (const T& item : items) {
        QString key = QString(nameOf(item)).toLower();
        if (key.contains(needle))
            keyed.push_back({std::move(key), &item});
    }
    // QString's operator< compares UTF-16 code units.
    std::stable_sort(keyed.begin(), keyed.end(), [order](const Keyed& a, const Keyed& b) {
        return order == SortOrder::AToZ ? a.key < b.key : b.key < a.key;
    });
    QList<T> result;
    result.reserve(qsizetype(keyed.size()));
    for (const Keyed& entry : keyed)
        result.append(*entry.item);
    return result;
}

} // namespace kv::core
