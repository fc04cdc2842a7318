// The value that crosses every channel: the standard message codec's data model.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

namespace kv {

class Value;

using ValueList = std::vector<Value>;
// Keys in insertion order; the codec allows any value as a key.
using ValueMap = std::vector<std::pair<Value, Value>>;

// A type the standard codec does not know, carried with a type byte from 128 up and its fields.
// Make `fields` with Value::extension (or std::make_shared<ValueList>): a value that is the only
// owner of its lists takes them apart when it ends.
struct ExtensionValue {
    uint8_t type = 128;
    std::shared_ptr<const ValueList> fields;
    bool operator==(const ExtensionValue& other) const;
};

struct Null {
    bool operator==(const Null&) const = default;
};

class Value {
public:
    using Storage = std::variant<Null, bool, int64_t, double, QString, QByteArray,
                                 std::vector<uint8_t>, std::vector<int32_t>, std::vector<int64_t>,
                                 std::vector<float>, std::vector<double>,
                                 std::shared_ptr<const ValueList>, std::shared_ptr<const ValueMap>,
                                 ExtensionValue>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : m_storage(b) {}
    Value(int i) : m_storage(int64_t(i)) {}
    Value(int64_t i) : m_storage(i) {}
    Value(double d) : m_storage(d) {}
    Value(const char* s) : m_storage(QString::fromUtf8(s)) {}
    Value(QString s) : m_storage(std::move(s)) {}
    Value(QByteArray b) : m_storage(std::move(b)) {}
    Value(std::vector<uint8_t> v) : m_storage(std::move(v)) {}
    Value(std::vector<int32_t> v) : m_storage(std::move(v)) {}
    Value(std::vector<int64_t> v) : m_storage(std::move(v)) {}
    Value(std::vector<float> v) : m_storage(std::move(v)) {}
    Value(std::vector<double> v) : m_storage(std::move(v)) {}
    Value(ValueList list) : m_storage(std::shared_ptr<const ValueList>(std::make_shared<ValueList>(std::move(list)))) {}
    Value(ValueMap map) : m_storage(std::shared_ptr<const ValueMap>(std::make_shared<ValueMap>(std::move(map)))) {}
    Value(ExtensionValue ext) : m_storage(std::move(ext)) {}

    static Value extension(uint8_t type, ValueList fields)
    {
        return Value(ExtensionValue{type, std::make_shared<ValueList>(std::move(fields))});
    }

    // However deeply lists and maps nest, a value ends within a bounded depth of stack.
    ~Value()
    {
        if (holdsNestedValues())
            releaseNestedValues();
    }
    Value(const Value&) = default;
    Value(Value&&) noexcept = default;
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;

    const Storage& storage() const { return m_storage; }

    bool isNull() const { return std::holds_alternative<Null>(m_storage); }
    bool isBool() const { return std::holds_alternative<bool>(m_storage); }
    bool isInt() const { return std::holds_alternative<int64_t>(m_storage); }
    bool isDouble() const { return std::holds_alternative<double>(m_storage); }
    bool isString() const { return std::holds_alternative<QString>(m_storage); }
    bool isBytes() const { return std::holds_alternative<QByteArray>(m_storage); }
    bool isList() const { return std::holds_alternative<std::shared_ptr<const ValueList>>(m_storage); }
    bool isMap() const { return std::holds_alternative<std::shared_ptr<const ValueMap>>(m_storage); }
    bool isExtension() const { return std::holds_alternative<ExtensionValue>(m_storage); }

    // Typed access; the wrong kind throws std::bad_variant_access.
    bool toBool() const { return std::get<bool>(m_storage); }
    int64_t toInt() const { return std::get<int64_t>(m_storage); }
    double toDouble() const { return std::get<double>(m_storage); }
    const QString& toString() const { return std::get<QString>(m_storage); }
    const QByteArray& toBytes() const { return std::get<QByteArray>(m_storage); }
    const ValueList& toList() const { return *std::get<std::shared_ptr<const ValueList>>(m_storage); }
    const ValueMap& toMap() const { return *std::get<std::shared_ptr<const ValueMap>>(m_storage); }
    const ExtensionValue& toExtension() const { return std::get<ExtensionValue>(m_storage); }

    // Map lookup by string key; nullptr when this is not a map or the key is absent.
    const Value* find(const QString& key) const;
    // Map lookup by string key; null when absent.
    Value operator[](const QString& key) const;

    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

    // A short debug form; never used for anything but logs.
    QString debugString() const;

private:
    bool holdsNestedValues() const
    {
        return std::holds_alternative<std::shared_ptr<const ValueList>>(m_storage)
            || std::holds_alternative<std::shared_ptr<const ValueMap>>(m_storage)
            || std::holds_alternative<ExtensionValue>(m_storage);
    }
    void releaseNestedValues() noexcept;
    // Moves out the nested lists and maps that only this value holds.
    void takeNestedValues(std::vector<Value>& into) noexcept;

    Storage m_storage;
};

} // namespace kv
