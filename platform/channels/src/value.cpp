/*
 * Implements assignment, release, lookup, comparison and debug text for Value, a variant whose
 * lists and maps sit behind shared pointers to const. Copies can therefore share one list, and
 * only its last owner may empty it. Assignment moves the old content into a local that ends on its
 * own, and releaseNestedValues frees deep nesting by recursion up to a limit and then through
 * takeNestedValues and a work list on the heap. Comparison and debug text walk the nested values
 * recursively, and both treat the two storage forms of bytes alike.
 */
#include "kavisto/channels/value.h"

#include <QStringList>

#include <cmath>

namespace kv {

namespace {

// NaN counts as equal to NaN here, so a value holding one still equals its own copy. Float items
// widen to double without loss, so the same test serves both list types.
bool sameDouble(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Unsigned 8-bit lists travel as bytes, so both forms of the same bytes are one value.
std::optional<QByteArrayView> asBytes(const Value::Storage& s)
{
    // The view borrows the stored bytes and is valid only while that storage lives unchanged. No
    // value means that the storage is not bytes, which differs from an empty view.
    if (const auto* b = std::get_if<QByteArray>(&s))
        return QByteArrayView(*b);
    if (const auto* v = std::get_if<std::vector<uint8_t>>(&s))
        return QByteArrayView(reinterpret_cast<const char*>(v->data()), qsizetype(v->size()));
    return std::nullopt;
}

template <class T>
QString joinNumbers(const std::vector<T>& items)
{
    QStringList parts;
    // Floating-point items get the default six significant digits, so 1.23456789 appears as
    // 1.23457.
    for (const auto& item : items)
        parts << QString::number(item);
    return parts.join(QStringLiteral(", "));
}

// Only the last owner may take a list apart. Values make their lists as non-const objects
// (see Value(ValueList)), so changing them through this pointer is sound.
template <class Items>
Items* soleOwned(const std::shared_ptr<const Items>& items)
{
    // With a count of 2 or more, another owner still reads the same items, so they must stay
    // whole. An empty pointer gives null as well.
    return items && items.use_count() == 1 ? const_cast<Items*>(items.get()) : nullptr;
}

QString doubleText(double d)
{
    // Seventeen significant digits are enough to tell any two doubles apart. A whole number gets
    // ".0" so that 1.0 does not read like the integer 1, while 1e+20 already shows its kind and
    // stays as it is.
    QString text = QString::number(d, 'g', 17);
    if (std::isfinite(d) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

Value& Value::operator=(const Value& other)
{
    // Without this check, assigning a value to itself would move its content away before it was
    // copied back.
    if (this != &other) {
        // The old content ends through the destructor, which bounds its recursion.
        const Value previous(std::move(*this));
        // The old content lives in previous until the block ends, so other may be an item inside
        // this value's own list and is still there to copy from.
        m_storage = other.m_storage;
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept
{
    if (this != &other) {
        // As in the copy form, previous keeps the old list alive while other, which may be part of
        // it, is moved from.
        const Value previous(std::move(*this));
        m_storage = std::move(other.m_storage);
    }
    return *this;
}

// Moves the directly nested containers into the given list and empties this one, going down a
// single level. A container that is still shared is left alone, since its other owners need it and
// dropping one reference frees nothing below it.
void Value::takeNestedValues(std::vector<Value>& into) noexcept
{
    const auto take = [&into](Value& item) {
        // Plain items stay behind and end with clear(), so the work list holds only values that
        // may need further steps.
        if (item.holdsNestedValues())
            into.push_back(std::move(item));
    };
    if (const auto* list = std::get_if<std::shared_ptr<const ValueList>>(&m_storage)) {
        if (ValueList* items = soleOwned(*list)) {
            for (Value& item : *items)
                take(item);
            items->clear();
        }
    } else if (const auto* map = std::get_if<std::shared_ptr<const ValueMap>>(&m_storage)) {
        if (ValueMap* entries = soleOwned(*map)) {
            // Keys are values too and can hold nested lists, so they are taken as well.
            for (auto& [key, item] : *entries) {
                take(key);
                take(item);
            }
            entries->clear();
        }
    } else if (const auto* extension = std::get_if<ExtensionValue>(&m_storage)) {
        if (ValueList* fields = soleOwned(extension->fields)) {
            for (Value& item : *fields)
                take(item);
            fields->clear();
        }
    }
}

void Value::releaseNestedValues() noexcept
{
    // Nesting up to this depth ends the ordinary way, one frame per level, which is quickest.
    constexpr int kRecursiveLevels = 256;
    // The count is kept per thread because each thread has its own stack to protect.
    thread_local int level = 0;
    if (level < kRecursiveLevels) {
        ++level;
        // Replacing the content with Null ends the old list, whose items come back into this
        // function one level deeper. In a chain of 300 nested lists, 256 calls take this path and
        // the next one finds level at 256 and uses the work list.
        m_storage.emplace<Null>();
        --level;
        return;
    }
    // Below that, each nested list or map is emptied of its own nested ones before it ends, so
    // no destructor below this one has more than plain values to free.
    std::vector<Value> pending;
    takeNestedValues(pending);
    while (!pending.empty()) {
        // The value is moved out and its slot removed first, because takeNestedValues appends to
        // the same vector and may reallocate it. When next ends with the loop body, its own
        // container has been emptied or is still shared, so the depth does not grow.
        Value next = std::move(pending.back());
        pending.pop_back();
        next.takeNestedValues(pending);
    }
}

// Null fields and an empty list count as the same. The pointer test spares a walk through shared
// fields and agrees with the full comparison, where NaN equals itself.
bool ExtensionValue::operator==(const ExtensionValue& other) const
{
    if (type != other.type)
        return false;
    if (fields == other.fields)
        return true;
    const ValueList empty;
    return (fields ? *fields : empty) == (other.fields ? *other.fields : empty);
}

// Searches entry by entry and returns the first match, skipping keys that are not text. The
// pointer leads into the map held by this value, so it must not outlive that map. Anything other
// than a map gives null.
const Value* Value::find(const QString& key) const
{
    if (!isMap())
        return nullptr;
    for (const auto& [k, v] : toMap()) {
        if (k.isString() && k.toString() == key)
            return &v;
    }
    return nullptr;
}

// A missing key gives a default Value, just as a key stored with such a value does; find tells the
// two apart.
Value Value::operator[](const QString& key) const
{
    const Value* found = find(key);
    return found ? *found : Value();
}

bool Value::operator==(const Value& other) const
{
    // Bytes come before the index test because their two storage forms have different indexes and
    // would otherwise never be equal. Bytes and a value of another kind are unequal even when both
    // are empty.
    const auto leftBytes = asBytes(m_storage);
    const auto rightBytes = asBytes(other.m_storage);
    if (leftBytes || rightBytes)
        return leftBytes && rightBytes && *leftBytes == *rightBytes;
    // From here on the kinds must match, so the integer 1 and the double 1.0 differ. It also
    // ensures that std::get below finds the type it asks for.
    if (m_storage.index() != other.m_storage.index())
        return false;
    return std::visit(
        [&other](const auto& mine) -> bool {
            using T = std::decay_t<decltype(mine)>;
            const T& theirs = std::get<T>(other.m_storage);
            if constexpr (std::is_same_v<T, double>) {
                return sameDouble(mine, theirs);
            } else if constexpr (std::is_same_v<T, std::vector<double>> || std::is_same_v<T, std::vector<float>>) {
                if (mine.size() != theirs.size())
                    return false;
                for (size_t i = 0; i < mine.size(); ++i) {
                    if (!sameDouble(mine[i], theirs[i]))
                        return false;
                }
                return true;
            } else if constexpr (std::is_same_v<T, std::shared_ptr<const ValueList>>
                                 || std::is_same_v<T, std::shared_ptr<const ValueMap>>) {
                // Copies that share one list or map are settled by the pointer; only separate ones
                // are compared item by item.
                return mine == theirs || *mine == *theirs;
            } else {
                return mine == theirs;
            }
        },
        m_storage);
}

// The text is meant for reading, not for parsing back: strings are quoted without escaping, and
// bytes show only their length.
QString Value::debugString() const
{
    return std::visit(
        [](const auto& v) -> QString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Null>) {
                return QStringLiteral("null");
            } else if constexpr (std::is_same_v<T, bool>) {
                return v ? QStringLiteral("true") : QStringLiteral("false");
            } else if constexpr (std::is_same_v<T, int64_t>) {
                return QString::number(v);
            } else if constexpr (std::is_same_v<T, double>) {
                return doubleText(v);
            } else if constexpr (std::is_same_v<T, QString>) {
                return QLatin1Char('"') + v + QLatin1Char('"');
            } else if constexpr (std::is_same_v<T, QByteArray>) {
                return QStringLiteral("bytes[%1]").arg(v.size());
            } else if constexpr (std::is_same_v<T, std::shared_ptr<const ValueList>>) {
                QStringList parts;
                for (const auto& item : *v)
                    parts << item.debugString();
                return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
            } else if constexpr (std::is_same_v<T, std::shared_ptr<const ValueMap>>) {
                QStringList parts;
                for (const auto& [key, item] : *v)
                    parts << key.debugString() + QStringLiteral(": ") + item.debugString();
                return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
            } else if constexpr (std::is_same_v<T, ExtensionValue>) {
                QStringList parts;
                if (v.fields) {
                    for (const auto& item : *v.fields)
                        parts << item.debugString();
                }
                // Only the type number goes through arg; the fields are appended afterwards, so a
                // "%1" inside their text stays untouched. Type 5 with the fields 1 and "a" reads
                // ext5(1, "a").
                return QStringLiteral("ext%1(").arg(v.type) + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
            } else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) {
                return QStringLiteral("bytes[%1]").arg(v.size());
            } else {
                // The remaining kinds are typed number lists. They do not pass through doubleText,
                // so a list of the doubles 1 and 2 reads [1, 2].
                return QLatin1Char('[') + joinNumbers(v) + QLatin1Char(']');
            }
        },
        m_storage);
}

} // namespace kv
