/*
 * Packs a message and a byte position into an extension value under one reserved type byte, and
 * unpacks it again. The codec disowns that byte and leaves other extension types to the standard
 * codec.
 */
#include "wire_form.h"

namespace kv::document_store {

namespace {

constexpr uint8_t kWireFormType = 255;

class StoreCodec final : public StandardCodec {
protected:
    bool isKnownExtension(uint8_t type) const override
    {
        return type != kWireFormType && StandardCodec::isKnownExtension(type);
    }
};

} // namespace

Value wireFormValue(QByteArray message, size_t position)
{
    return Value::extension(kWireFormType, {Value(std::move(message)), Value(int64_t(position))});
}

std::optional<WireForm> wireFormOf(const Value& value)
{
    if (!value.isExtension() || value.toExtension().type != kWireFormType)
        return std::nullopt;
    // Same order as wireFormValue writes: the bytes first, then the position.
    const ValueList& fields = *value.toExtension().fields;
    return WireForm{fields.at(0).toBytes(), size_t(fields.at(1).toInt())};
}

const StandardCodec& storeCodec()
{
    static const StoreCodec codec;
    return codec;
}

} // namespace kv::document_store
