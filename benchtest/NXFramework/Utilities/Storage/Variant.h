// Variant: the framework's tagged value: a boolean, an integer of 8 to 64 bits, a float, a double,
// a reference to outside bytes, an owned byte block, a text, or an array of further variants in
// their packed byte form. The typed getters convert between all kinds. The packed form (a 12-byte
// header of total size, format and type code, then the payload) is also how values are
// exchanged; packed input is read as outside input: sizes are checked against the bytes given
// and nothing is read past them. Heap payloads are made and freed through the virtual
// AllocatePayload / FreePayload, so a derived class may keep them elsewhere. One thread at a time;
// copies are deep.
#pragma once

#include "Include/NXResult.h"

#include <cstdint>

namespace NX {

class Variant
{
public:
    enum Type {
        TypeVoid = 0,
        TypeBool = 1,
        TypeInt8 = 2,
        TypeUInt8 = 3,
        TypeInt16 = 4,
        TypeUInt16 = 5,
        TypeInt32 = 6,
        TypeUInt32 = 7,
        TypeFloat = 8,
        TypeDouble = 9,
        TypeInt64 = 10,
        TypeUInt64 = 11,
        TypePointer = 12,
        TypeConstPointer = 13,
        TypeBinary = 14,
        TypeString = 15,
        TypeArray = 16
    };
    static constexpr uint32_t kHeaderSize = 12;

    Variant();
    Variant(const Variant& other);
    explicit Variant(int8_t value);
    Variant& operator=(const Variant& other);
    virtual ~Variant();

    virtual bool GetBool() const;
    virtual int8_t GetInt8() const;
    virtual int16_t GetInt16() const;
    virtual int32_t GetInt32() const;
    virtual int64_t GetInt64() const;
    virtual uint8_t GetUInt8() const;
    virtual uint16_t GetUInt16() const;
    virtual uint32_t GetUInt32() const;
    virtual uint64_t GetUInt64() const;
    virtual float GetFloat() const;
    virtual double GetDouble() const;
    // The bytes of the value and their count (the packed payload).
    virtual const void* GetData(uint32_t& size) const;
    virtual void* GetWritableData(uint32_t& size);
    // The text of a TypeString, else null.
    virtual const char* GetString() const;
    // A new block of size bytes for the payload (default: the heap).
    virtual void* AllocatePayload(uint32_t size);
    // Frees a block AllocatePayload returned; nothing for null.
    virtual void FreePayload(void* block);

    int32_t GetType() const { return mType; }
    uint32_t GetLength() const { return mLength; }
    bool IsVoid() const { return mType == TypeVoid; }

    void Clear();
    void CopyFrom(const Variant& other);

    void SetBool(bool value);
    void SetInt8(int8_t value);
    void SetUInt8(uint8_t value);
    void SetInt16(int16_t value);
    void SetUInt16(uint16_t value);
    void SetInt32(int32_t value);
    void SetUInt32(uint32_t value);
    void SetFloat(float value);
    void SetDouble(double value);
    void SetInt64(int64_t value);
    void SetUInt64(uint64_t value);
    // Outside bytes, not owned: they must outlive the variant.
    void SetPointer(void* bytes, uint32_t length);
    void SetConstPointer(const void* bytes, uint32_t length);
    void SetBinary(const void* bytes, uint32_t length);
    void SetString(const char* text);

    // The resulting type: the type asked for, or TypeVoid when the bytes do not fit it.
    int32_t SetFromPacked(int32_t type, const void* bytes, uint32_t length);
    // Writes the packed form; the bytes written, or NX_E_FAIL.
    int Pack(void* destination, uint32_t capacity) const;
    uint32_t GetPackedSize() const;
    NXRESULT Unpack(const void* packed, uint32_t available);

    void SetArray(const Variant* items, int count);
    int32_t SetArray(const Variant* const* items, int count);
    uint32_t GetArrayCount() const;
    // 0, or -1 when there is no such element (out is then TypeVoid).
    int GetArrayElement(uint32_t index, Variant& out) const;

    bool IsNegative() const;
    bool operator==(const Variant& other) const;
    bool operator!=(const Variant& other) const { return !(*this == other); }
    bool operator<(const Variant& other) const;

protected:
    // The payload pointer of the pointer and heap kinds (stored at the start of the value slot).
    void* Payload() const;
    void SetPayload(void* payload);
    uint64_t Slot() const { return mSlot; }
    // The value, payload length and type of another variant, copied as they stand.
    void CopyFields(const Variant& other)
    {
        mSlot = other.mSlot;
        mLength = other.mLength;
        mType = other.mType;
    }
    void SetFields(uint64_t slot, uint32_t length, int32_t type)
    {
        mSlot = slot;
        mLength = length;
        mType = type;
    }

private:
    template <class V>
    void SetValue(int32_t type, V value);
    // The first n bytes of the payload as a little-endian integer (bytes past Length read as 0).
    uint64_t PayloadInteger(uint32_t n) const;
    // The walk over a packed array: the size field of the element at offset, or 0 when the
    // element does not lie inside the payload.
    uint32_t ElementSize(uint32_t offset) const;

    uint64_t mSlot;
    uint32_t mLength;
    int32_t mType;
};

} // namespace NX
