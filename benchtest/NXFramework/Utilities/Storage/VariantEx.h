// VariantEx: a Variant whose heap payload lives in a reference-counted buffer that copies share,
// whose string values answer every typed getter by parsing their text, with a text form (plain,
// indented for arrays, escaped for XML) and an ordering. One thread at a time; copies share the
// payload bytes.
#pragma once

#include "ObjectBase/IStringable.h"
#include "Utilities/Storage/NXArray.h"
#include "Utilities/Storage/StringT.h"
#include "Utilities/Storage/Variant.h"

namespace NX {

class VariantEx : public Variant, public IStringable
{
public:
    VariantEx();
    // Copied as Variant::CopyFrom does, the payload allocated through this value.
    explicit VariantEx(const Variant& other);
    // Shares the other's payload buffer.
    VariantEx(const VariantEx& other);
    VariantEx& operator=(const VariantEx& other);
    ~VariantEx() override;

    bool GetBool() const override;
    int8_t GetInt8() const override;
    int16_t GetInt16() const override;
    int32_t GetInt32() const override;
    int64_t GetInt64() const override;
    uint8_t GetUInt8() const override;
    uint16_t GetUInt16() const override;
    uint32_t GetUInt32() const override;
    uint64_t GetUInt64() const override;
    float GetFloat() const override;
    double GetDouble() const override;
    void* AllocatePayload(uint32_t size) override;
    void FreePayload(void* block) override;

    String ToString() const override;
    String ToStringIndented(int indent) const;
    // ToString with the five XML special characters replaced by their entities.
    String ToXmlString() const;

    using Variant::SetArray;
    using Variant::SetString;
    // A copy of the string's characters and its zero; returns TypeString.
    int32_t SetString(const String& text);
    // A copy of the buffer's bytes (TypeBinary), or TypeVoid for a null buffer.
    int32_t SetBuffer(const RCPtr<LIBuffer>& buffer);
    // Resizes the payload buffer of a TypeBinary value; returns the type.
    int32_t RefreshBuffer(uint32_t size);
    // The payload buffer of a TypeBinary or TypeString value; throws the runtime error
    // "Utilities/Storage/VariantEx : Line 464" for any other type.
    RCPtr<LIBuffer> GetBufferRCPtr() const;
    // Packs this value into buffer at offset (made or grown as needed).
    int PackInto(RCPtr<LIBuffer>& buffer, uint32_t offset) const;
    NXRESULT GetArray(Array<VariantEx>& out) const;
    NXRESULT GetArray(Array<Variant>& out) const;
    int32_t SetArray(const Array<VariantEx>& items);

    bool IsLess(const VariantEx& other) const;
    static int Compare(const VariantEx& a, const VariantEx& b);
    bool operator<(const VariantEx& other) const { return IsLess(other); }

private:
    // The text of a TypeString value (typed getters on strings parse it).
    const char* Text() const;

    RCPtr<LIBuffer> mPayloadBuffer;
};

} // namespace NX
