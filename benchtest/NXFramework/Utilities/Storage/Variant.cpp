#include "Utilities/Storage/Variant.h"

#include "Include/Assert.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace NX {

namespace {

const char* const kVariantUnit = "Utilities/Storage/Variant";

// Half away from zero, then toward zero (the rounding of the integer getters).
double RoundVariantDouble(double x)
{
    return x >= 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5);
}

// A rounded real as a 64-bit integer; values beyond the range are clamped (a NaN gives 0).
int64_t VariantRealToInt64(double r)
{
    if (!(r == r))
        return 0;
    if (r >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (r <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(r);
}

uint64_t VariantRealToUInt64(double r)
{
    if (r >= 18446744073709551615.0)
        return std::numeric_limits<uint64_t>::max();
    if (r >= 0)
        return static_cast<uint64_t>(r);
    return static_cast<uint64_t>(VariantRealToInt64(r));
}

// A rounded real converted to a signed 32-bit integer (clamped to its range).
int32_t VariantRealToInt32(double r)
{
    const int64_t v = VariantRealToInt64(r);
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// A rounded real converted to an unsigned 32-bit integer (negative values wrap as the machine's
// 64-bit conversion does; values beyond the range are clamped).
uint32_t VariantRealToUInt32(double r)
{
    if (r > 4294967295.0)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(VariantRealToInt64(r));
}

// The type code of the old (format 0) table, or -1 when the code is refused.
int32_t MapOldVariantType(uint32_t code)
{
    static const int32_t table[] = {
        Variant::TypeVoid,   Variant::TypeBool,   Variant::TypeInt32,   Variant::TypeInt64,
        Variant::TypeFloat,  Variant::TypeDouble, Variant::TypePointer, Variant::TypeConstPointer,
        Variant::TypeBinary, Variant::TypeString, Variant::TypeArray};
    if (code <= 10)
        return table[code];
    if (code >= 12)
        ReportAssertion(kVariantUnit, 1774);
    return -1;
}

uint32_t ReadVariantWord(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void WriteVariantWord(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

} // namespace

Variant::Variant() : mSlot(0), mLength(0), mType(TypeVoid) {}

Variant::Variant(const Variant& other) : Variant()
{
    CopyFrom(other);
}

Variant::Variant(int8_t value) : Variant()
{
    SetInt8(value);
}

Variant& Variant::operator=(const Variant& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

Variant::~Variant()
{
    Clear();
}

void* Variant::Payload() const
{
    void* p;
    memcpy(&p, &mSlot, sizeof p);
    return p;
}

void Variant::SetPayload(void* payload)
{
    mSlot = 0;
    memcpy(&mSlot, &payload, sizeof payload);
}

void Variant::Clear()
{
    if (mType > TypeConstPointer)
        FreePayload(Payload());
    mSlot = 0;
    mLength = 0;
    mType = TypeVoid;
}

void Variant::CopyFrom(const Variant& other)
{
    if (this == &other)
        return;
    Clear();
    mLength = other.mLength;
    if (other.mLength != 0 && other.mType > TypeConstPointer) {
        void* payload = AllocatePayload(mLength);
        if (!payload) {
            mLength = 0;
            return;
        }
        memcpy(payload, other.Payload(), mLength);
        SetPayload(payload);
    } else {
        mSlot = other.mSlot;
    }
    mType = other.mType;
}

void* Variant::AllocatePayload(uint32_t size)
{
    return new uint8_t[size];
}

void Variant::FreePayload(void* block)
{
    delete[] static_cast<uint8_t*>(block);
}

// ---------------------------------------------------------------------------------------------
// Setters

template <class V>
void Variant::SetValue(int32_t type, V value)
{
    Clear();
    memcpy(&mSlot, &value, sizeof value);
    mType = type;
}

void Variant::SetBool(bool value)
{
    SetValue<uint8_t>(TypeBool, value ? 1 : 0);
}
void Variant::SetInt8(int8_t value)
{
    SetValue(TypeInt8, value);
}
void Variant::SetUInt8(uint8_t value)
{
    SetValue(TypeUInt8, value);
}
void Variant::SetInt16(int16_t value)
{
    SetValue(TypeInt16, value);
}
void Variant::SetUInt16(uint16_t value)
{
    SetValue(TypeUInt16, value);
}
void Variant::SetInt32(int32_t value)
{
    SetValue(TypeInt32, value);
}
void Variant::SetUInt32(uint32_t value)
{
    SetValue(TypeUInt32, value);
}
void Variant::SetFloat(float value)
{
    SetValue(TypeFloat, value);
}
void Variant::SetDouble(double value)
{
    SetValue(TypeDouble, value);
}
void Variant::SetInt64(int64_t value)
{
    SetValue(TypeInt64, value);
}
void Variant::SetUInt64(uint64_t value)
{
    SetValue(TypeUInt64, value);
}

void Variant::SetPointer(void* bytes, uint32_t length)
{
    Clear();
    SetPayload(bytes);
    mLength = length;
    mType = TypePointer;
}

void Variant::SetConstPointer(const void* bytes, uint32_t length)
{
    Clear();
    SetPayload(const_cast<void*>(bytes));
    mLength = length;
    mType = TypeConstPointer;
}

void Variant::SetBinary(const void* bytes, uint32_t length)
{
    Clear();
    void* payload = AllocatePayload(length);
    if (!payload)
        return;
    if (bytes && length)
        memcpy(payload, bytes, length);
    SetPayload(payload);
    mLength = length;
    mType = TypeBinary;
}

void Variant::SetString(const char* text)
{
    if (!text)
        text = "";
    SetBinary(text, static_cast<uint32_t>(strlen(text)) + 1);
    if (mType == TypeBinary)
        mType = TypeString;
}

// ---------------------------------------------------------------------------------------------
// Typed getters

uint64_t Variant::PayloadInteger(uint32_t n) const
{
    const uint8_t* bytes = static_cast<const uint8_t*>(Payload());
    const uint32_t available = bytes ? (mLength < n ? mLength : n) : 0;
    uint64_t v = 0;
    for (uint32_t i = 0; i < available; ++i)
        v |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return v;
}

template <class T>
static T SlotValue(uint64_t slot)
{
    T v;
    memcpy(&v, &slot, sizeof v);
    return v;
}

bool Variant::GetBool() const
{
    switch (mType) {
    case TypeVoid: return false;
    case TypeBool:
    case TypeInt8:
    case TypeUInt8: return SlotValue<uint8_t>(mSlot) != 0;
    case TypeInt16:
    case TypeUInt16: return SlotValue<uint16_t>(mSlot) != 0;
    case TypeInt32:
    case TypeUInt32: return SlotValue<uint32_t>(mSlot) != 0;
    case TypeInt64:
    case TypeUInt64: return mSlot != 0;
    case TypeFloat: return !(SlotValue<float>(mSlot) == 0);
    case TypeDouble: return !(SlotValue<double>(mSlot) == 0);
    case TypePointer:
    case TypeConstPointer: return Payload() != nullptr;
    case TypeBinary: return mLength != 0;
    case TypeString: return mLength > 1;
    case TypeArray: return mLength != 0;
    default: ReportAssertion(kVariantUnit, 1071); return false;
    }
}

int8_t Variant::GetInt8() const
{
    switch (mType) {
    case TypeVoid: return 0;
    case TypeFloat:
        return static_cast<int8_t>(VariantRealToInt32(RoundVariantDouble(SlotValue<float>(mSlot))));
    case TypeDouble:
        return static_cast<int8_t>(
            VariantRealToInt32(RoundVariantDouble(SlotValue<double>(mSlot))));
    case TypePointer:
    case TypeConstPointer:
    case TypeBinary: return static_cast<int8_t>(PayloadInteger(1));
    case TypeString: return static_cast<int8_t>(mLength - 1);
    default:
        if (mType >= TypeBool && mType <= TypeUInt64)
            return static_cast<int8_t>(mSlot);
        ReportAssertion(kVariantUnit, 1112);
        return 0;
    }
}

int16_t Variant::GetInt16() const
{
    switch (mType) {
    case TypeVoid: return 0;
    case TypeBool: return SlotValue<uint8_t>(mSlot);
    case TypeInt8: return SlotValue<int8_t>(mSlot);
    case TypeFloat:
        return static_cast<int16_t>(
            VariantRealToInt32(RoundVariantDouble(SlotValue<float>(mSlot))));
    case TypeDouble:
        return static_cast<int16_t>(
            VariantRealToInt32(RoundVariantDouble(SlotValue<double>(mSlot))));
    case TypePointer:
    case TypeConstPointer:
    case TypeBinary: return static_cast<int16_t>(PayloadInteger(2));
    case TypeString: return static_cast<int16_t>(mLength - 1);
    default:
        if (mType >= TypeUInt8 && mType <= TypeUInt64)
            return static_cast<int16_t>(mSlot);
        ReportAssertion(kVariantUnit, 1161);
        return 0;
    }
}

int32_t Variant::GetInt32() const
{
    switch (mType) {
    case TypeVoid: return 0;
    case TypeBool:
    case TypeUInt8: return SlotValue<uint8_t>(mSlot);
    case TypeInt8: return SlotValue<int8_t>(mSlot);
    case TypeInt16: return SlotValue<int16_t>(mSlot);
    case TypeUInt16: return SlotValue<uint16_t>(mSlot);
    case TypeInt32:
    case TypeUInt32:
    case TypeInt64:
    case TypeUInt64: return static_cast<int32_t>(mSlot);
    case TypeFloat: return VariantRealToInt32(RoundVariantDouble(SlotValue<float>(mSlot)));
    case TypeDouble: return VariantRealToInt32(RoundVariantDouble(SlotValue<double>(mSlot)));
    case TypePointer:
    case TypeConstPointer:
    case TypeBinary: return static_cast<int32_t>(PayloadInteger(4));
    case TypeString: return static_cast<int32_t>(mLength - 1);
    default: ReportAssertion(kVariantUnit, 1251); return 0;
    }
}

int64_t Variant::GetInt64() const
{
    switch (mType) {
    case TypeVoid: return 0;
    case TypeBool:
    case TypeUInt8: return SlotValue<uint8_t>(mSlot);
    case TypeInt8: return SlotValue<int8_t>(mSlot);
    case TypeInt16: return SlotValue<int16_t>(mSlot);
    case TypeUInt16: return SlotValue<uint16_t>(mSlot);
    case TypeInt32: return SlotValue<int32_t>(mSlot);
    case TypeUInt32: return SlotValue<uint32_t>(mSlot);
    case TypeInt64:
    case TypeUInt64: return static_cast<int64_t>(mSlot);
    case TypeFloat: {
        const float x = SlotValue<float>(mSlot);
        return VariantRealToInt64(std::trunc(x >= 0 ? x + 0.5f : x - 0.5f));
    }
    case TypeDouble: return VariantRealToInt64(RoundVariantDouble(SlotValue<double>(mSlot)));
    case TypePointer:
    case TypeConstPointer:
    case TypeBinary: return static_cast<int64_t>(PayloadInteger(8));
    case TypeString: return static_cast<int64_t>(mLength) - 1;
    default: ReportAssertion(kVariantUnit, 1347); return 0;
    }
}

uint8_t Variant::GetUInt8() const
{
    return static_cast<uint8_t>(GetInt8());
}

uint16_t Variant::GetUInt16() const
{
    switch (mType) {
    case TypeVoid: return 0;
    case TypeBool: return SlotValue<uint8_t>(mSlot);
    case TypeFloat:
        return static_cast<uint16_t>(
            VariantRealToUInt32(RoundVariantDouble(SlotValue<float>(mSlot))));
    case TypeDouble:
        return static_cast<uint16_t>(
            VariantRealToUInt32(RoundVariantDouble(SlotValue<double>(mSlot))));
    case TypePointer:
    case TypeConstPointer:
    case TypeBinary: return static_cast<uint16_t>(PayloadInteger(2));
    case TypeString: return static_cast<uint16_t>(mLength - 1);
    default:
        if (mType >= TypeInt8 && mType <= TypeUInt64)
            return static_cast<uint16_t>(mSlot);
        ReportAssertion(kVariantUnit, 1202);
        return 0;
    }
}

uint32_t Variant::GetUInt32() const
{
    switch (mType) {
    case TypeVoid: return 0;
    case TypeBool:
    case TypeUInt8: return SlotValue<uint8_t>(mSlot);
    case TypeInt8: return static_cast<uint32_t>(static_cast<int32_t>(SlotValue<int8_t>(mSlot)));
    case TypeInt16: return static_cast<uint32_t>(static_cast<int32_t>(SlotValue<int16_t>(mSlot)));
    case TypeUInt16: return SlotValue<uint16_t>(mSlot);
    case TypeInt32:
    case TypeUInt32:
    case TypeInt64:
    case TypeUInt64: return static_cast<uint32_t>(mSlot);
    case TypeFloat: return VariantRealToUInt32(RoundVariantDouble(SlotValue<float>(mSlot)));
    case TypeDouble: return VariantRealToUInt32(RoundVariantDouble(SlotValue<double>(mSlot)));
    case TypePointer:
    case TypeConstPointer:
    case TypeBinary: return static_cast<uint32_t>(PayloadInteger(4));
    case TypeString: return mLength - 1;
    default: ReportAssertion(kVariantUnit, 1300); return 0;
    }
}

uint64_t Variant::GetUInt64() const
{
    switch (mType) {
    case TypeVoid: return 0;
    case TypeBool:
    case TypeUInt8: return SlotValue<uint8_t>(mSlot);
    case TypeInt8: return static_cast<uint64_t>(static_cast<int64_t>(SlotValue<int8_t>(mSlot)));
    case TypeInt16: return static_cast<uint64_t>(static_cast<int64_t>(SlotValue<int16_t>(mSlot)));
    case TypeUInt16: return SlotValue<uint16_t>(mSlot);
    case TypeInt32: return static_cast<uint64_t>(static_cast<int64_t>(SlotValue<int32_t>(mSlot)));
    case TypeUInt32: return SlotValue<uint32_t>(mSlot);
    case TypeInt64:
    case TypeUInt64: return mSlot;
    case TypeFloat: {
        const float x = SlotValue<float>(mSlot);
        return VariantRealToUInt64(std::trunc(x >= 0 ? x + 0.5f : x - 0.5f));
    }
    case TypeDouble: return VariantRealToUInt64(RoundVariantDouble(SlotValue<double>(mSlot)));
    case TypePointer:
    case TypeConstPointer:
    case TypeBinary: return PayloadInteger(8);
    case TypeString: return static_cast<uint64_t>(mLength) - 1;
    default: ReportAssertion(kVariantUnit, 1394); return 0;
    }
}

float Variant::GetFloat() const
{
    switch (mType) {
    case TypeVoid: return 0.0f;
    case TypeBool:
    case TypeUInt8: return SlotValue<uint8_t>(mSlot);
    case TypeInt8: return SlotValue<int8_t>(mSlot);
    case TypeInt16: return SlotValue<int16_t>(mSlot);
    case TypeUInt16: return SlotValue<uint16_t>(mSlot);
    case TypeInt32: return static_cast<float>(SlotValue<int32_t>(mSlot));
    case TypeUInt32: return static_cast<float>(static_cast<uint64_t>(SlotValue<uint32_t>(mSlot)));
    case TypeInt64: return static_cast<float>(SlotValue<int64_t>(mSlot));
    case TypeUInt64: return static_cast<float>(mSlot);
    case TypeFloat: return SlotValue<float>(mSlot);
    case TypeDouble: return static_cast<float>(SlotValue<double>(mSlot));
    case TypePointer:
    case TypeConstPointer:
    case TypeBinary:
    case TypeString: return static_cast<float>(GetInt32());
    default: ReportAssertion(kVariantUnit, 1441); return 0.0f;
    }
}

double Variant::GetDouble() const
{
    switch (mType) {
    case TypeVoid: return 0.0;
    case TypeBool:
    case TypeUInt8: return SlotValue<uint8_t>(mSlot);
    case TypeInt8: return SlotValue<int8_t>(mSlot);
    case TypeInt16: return SlotValue<int16_t>(mSlot);
    case TypeUInt16: return SlotValue<uint16_t>(mSlot);
    case TypeInt32: return SlotValue<int32_t>(mSlot);
    case TypeUInt32: return static_cast<double>(static_cast<uint64_t>(SlotValue<uint32_t>(mSlot)));
    case TypeInt64: return static_cast<double>(SlotValue<int64_t>(mSlot));
    case TypeUInt64: return static_cast<double>(mSlot);
    case TypeFloat: return SlotValue<float>(mSlot);
    case TypeDouble: return SlotValue<double>(mSlot);
    case TypePointer:
    case TypeConstPointer:
    case TypeBinary:
    case TypeString: return static_cast<double>(GetInt64());
    default: ReportAssertion(kVariantUnit, 1488); return 0.0;
    }
}

const void* Variant::GetData(uint32_t& size) const
{
    switch (mType) {
    case TypeVoid: size = 0; return nullptr;
    case TypeBool:
    case TypeInt8:
    case TypeUInt8: size = 1; return &mSlot;
    case TypeInt16:
    case TypeUInt16: size = 2; return &mSlot;
    case TypeInt32:
    case TypeUInt32:
    case TypeFloat: size = 4; return &mSlot;
    case TypeDouble:
    case TypeInt64:
    case TypeUInt64: size = 8; return &mSlot;
    case TypePointer:
    case TypeConstPointer:
    case TypeBinary:
    case TypeString:
    case TypeArray: size = mLength; return Payload();
    default:
        ReportAssertion(kVariantUnit, 1545);
        size = 0;
        return nullptr;
    }
}

void* Variant::GetWritableData(uint32_t& size)
{
    if (mType == TypeConstPointer || mType > TypeString || mType < TypeVoid) {
        ReportAssertion(kVariantUnit, 1601);
        size = 0;
        return nullptr;
    }
    return const_cast<void*>(GetData(size));
}

const char* Variant::GetString() const
{
    return mType == TypeString ? static_cast<const char*>(Payload()) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Packed form

uint32_t Variant::GetPackedSize() const
{
    uint32_t size = 0;
    GetData(size);
    return size + kHeaderSize;
}

int Variant::Pack(void* destination, uint32_t capacity) const
{
    uint32_t n = 0;
    const void* bytes = GetData(n);
    if (n == 0 && (mType == TypePointer || mType == TypeConstPointer))
        return NX_E_FAIL;
    if (!destination || capacity < n + kHeaderSize || n > 0xFFFFFFFFu - kHeaderSize)
        return NX_E_FAIL;
    uint8_t* out = static_cast<uint8_t*>(destination);
    WriteVariantWord(out, n + kHeaderSize);
    WriteVariantWord(out + 4, 1);
    WriteVariantWord(out + 8, static_cast<uint32_t>(mType));
    if (n)
        memcpy(out + kHeaderSize, bytes, n);
    return static_cast<int>(n + kHeaderSize);
}

NXRESULT Variant::Unpack(const void* packed, uint32_t available)
{
    Clear();
    if (!packed || available < kHeaderSize)
        return NX_E_FAIL;
    const uint8_t* in = static_cast<const uint8_t*>(packed);
    const uint32_t total = ReadVariantWord(in);
    const uint32_t format = ReadVariantWord(in + 4);
    const uint32_t code = ReadVariantWord(in + 8);
    if (total < kHeaderSize || available < total)
        return NX_E_FAIL;
    int32_t type;
    if (format == 1) {
        if (code > TypeArray)
            return NX_E_FAIL;
        type = static_cast<int32_t>(code);
    } else if (format == 0) {
        type = MapOldVariantType(code);
        if (type < 0)
            return NX_E_FAIL;
    } else {
        return NX_E_FAIL;
    }
    if (total == kHeaderSize) {
        if (type == TypeVoid)
            return NX_OK;
        if (type == TypeArray) {
            mType = TypeArray;
            return NX_OK;
        }
        return NX_E_FAIL;
    }
    if (type == TypeVoid)
        return NX_E_FAIL;
    return SetFromPacked(type, in + kHeaderSize, total - kHeaderSize) == type ? NX_OK : NX_E_FAIL;
}

int32_t Variant::SetFromPacked(int32_t type, const void* bytes, uint32_t length)
{
    Clear();
    switch (type) {
    case TypeBool:
    case TypeInt8:
    case TypeUInt8:
        if (length == 1)
            SetValue<uint8_t>(type, *static_cast<const uint8_t*>(bytes));
        break;
    case TypeInt16:
    case TypeUInt16:
        if (length == 2)
            SetValue<uint16_t>(type,
                               static_cast<uint16_t>(
                                   ReadVariantWord(static_cast<const uint8_t*>(bytes)) & 0xFFFF));
        break;
    case TypeInt32:
    case TypeUInt32:
    case TypeFloat:
        if (length == 4) {
            uint32_t v;
            memcpy(&v, bytes, 4);
            SetValue<uint32_t>(type, v);
        }
        break;
    case TypeDouble:
    case TypeInt64:
    case TypeUInt64:
        if (length == 8) {
            uint64_t v;
            memcpy(&v, bytes, 8);
            SetValue<uint64_t>(type, v);
        }
        break;
    case TypeString:
        // A text without its terminating zero inside the payload is refused.
        if (memchr(bytes, 0, length))
            SetString(static_cast<const char*>(bytes));
        break;
    case TypePointer:
    case TypeConstPointer:
    case TypeBinary: SetBinary(bytes, length); break;
    case TypeArray:
        SetBinary(bytes, length);
        if (mType == TypeBinary)
            mType = TypeArray;
        break;
    case TypeVoid: break;
    default: ReportAssertion(kVariantUnit, 515); break;
    }
    if (mType == TypeVoid)
        ReportAssertion(kVariantUnit, 518);
    return mType;
}

void Variant::SetArray(const Variant* items, int count)
{
    std::vector<const Variant*> pointers;
    for (int i = 0; i < count; ++i)
        pointers.push_back(items + i);
    SetArray(pointers.data(), count);
}

int32_t Variant::SetArray(const Variant* const* items, int count)
{
    Clear();
    uint64_t total = 0;
    for (int i = 0; i < count; ++i)
        total += items[i]->GetPackedSize();
    if (total > 0 && total <= 0xFFFFFFFFull) {
        uint8_t* payload = static_cast<uint8_t*>(AllocatePayload(static_cast<uint32_t>(total)));
        if (payload) {
            memset(payload, 0, static_cast<size_t>(total));
            SetPayload(payload);
            mLength = static_cast<uint32_t>(total);
            uint32_t offset = 0;
            for (int i = 0; i < count; ++i) {
                const int written = items[i]->Pack(payload + offset, mLength - offset);
                if (written < 0)
                    break;
                offset += static_cast<uint32_t>(written);
            }
        }
    }
    mType = TypeArray;
    return mType;
}

uint32_t Variant::ElementSize(uint32_t offset) const
{
    if (static_cast<uint64_t>(offset) + 4 > mLength)
        return 0;
    const uint32_t size = ReadVariantWord(static_cast<const uint8_t*>(Payload()) + offset);
    if (size < kHeaderSize || static_cast<uint64_t>(offset) + size > mLength)
        return 0;
    return size;
}

uint32_t Variant::GetArrayCount() const
{
    if (mType != TypeArray)
        return 0;
    uint32_t offset = 0;
    uint32_t count = 0;
    while (static_cast<uint64_t>(offset) + 4 < mLength) {
        const uint32_t size = ElementSize(offset);
        if (size == 0)
            break;
        ++count;
        offset += size;
    }
    if (offset != mLength)
        ReportAssertion(kVariantUnit, 1910);
    return count;
}

int Variant::GetArrayElement(uint32_t index, Variant& out) const
{
    out.Clear();
    if (index >= GetArrayCount())
        return -1;
    uint32_t offset = 0;
    for (uint32_t i = 0; i < index; ++i) {
        const uint32_t size = ElementSize(offset);
        if (size == 0)
            return -1;
        offset += size;
    }
    if (static_cast<uint64_t>(offset) + kHeaderSize > mLength || ElementSize(offset) == 0)
        return -1;
    out.Unpack(static_cast<const uint8_t*>(Payload()) + offset, mLength - offset);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Comparisons

bool Variant::IsNegative() const
{
    switch (mType) {
    case TypeInt8: return SlotValue<int8_t>(mSlot) < 0;
    case TypeInt16: return SlotValue<int16_t>(mSlot) < 0;
    case TypeInt32: return SlotValue<int32_t>(mSlot) < 0;
    case TypeInt64: return SlotValue<int64_t>(mSlot) < 0;
    case TypeFloat: return SlotValue<float>(mSlot) < 0;
    case TypeDouble: return SlotValue<double>(mSlot) < 0;
    default: ReportAssertion(kVariantUnit, 416); return false;
    }
}

bool Variant::operator==(const Variant& other) const
{
    if (mType != other.mType)
        return false;
    switch (mType) {
    case TypeVoid: return true;
    case TypeBool:
    case TypeInt8:
    case TypeUInt8: return SlotValue<uint8_t>(mSlot) == SlotValue<uint8_t>(other.mSlot);
    case TypeInt16:
    case TypeUInt16: return SlotValue<uint16_t>(mSlot) == SlotValue<uint16_t>(other.mSlot);
    case TypeInt32:
    case TypeUInt32: return SlotValue<uint32_t>(mSlot) == SlotValue<uint32_t>(other.mSlot);
    case TypeFloat: return SlotValue<float>(mSlot) == SlotValue<float>(other.mSlot);
    case TypeDouble: return SlotValue<double>(mSlot) == SlotValue<double>(other.mSlot);
    case TypeInt64:
    case TypeUInt64: return mSlot == other.mSlot;
    case TypePointer:
    case TypeConstPointer: return Payload() == other.Payload() && mLength == other.mLength;
    case TypeBinary:
    case TypeString:
    case TypeArray:
        return mLength == other.mLength &&
               (mLength == 0 || memcmp(Payload(), other.Payload(), mLength) == 0);
    default: ReportAssertion(kVariantUnit, 761); return false;
    }
}

// Byte strings compared by length first, then by the first differing byte.
static bool VariantBytesLess(const void* a, uint32_t aLength, const void* b, uint32_t bLength)
{
    if (aLength != bLength)
        return aLength < bLength;
    if (aLength == 0)
        return false;
    return memcmp(a, b, aLength) < 0;
}

bool Variant::operator<(const Variant& other) const
{
    if (mType == other.mType) {
        switch (mType) {
        case TypeVoid: return false;
        case TypeBool:
        case TypeUInt8:
        case TypeUInt16:
        case TypeUInt32:
        case TypeUInt64: return GetUInt64() < other.GetUInt64();
        case TypeInt8:
        case TypeInt16:
        case TypeInt32:
        case TypeInt64: return GetInt64() < other.GetInt64();
        case TypeFloat:
        case TypeDouble: return GetDouble() < other.GetDouble();
        case TypePointer:
        case TypeConstPointer:
            if (mLength < other.mLength)
                return true;
            return reinterpret_cast<uintptr_t>(Payload()) <
                   reinterpret_cast<uintptr_t>(other.Payload());
        case TypeBinary:
        case TypeString:
            return VariantBytesLess(Payload(), mLength, other.Payload(), other.mLength);
        case TypeArray: {
            const uint32_t a = GetArrayCount();
            const uint32_t b = other.GetArrayCount();
            const uint32_t n = a < b ? a : b;
            for (uint32_t i = 0; i < n; ++i) {
                Variant x, y;
                GetArrayElement(i, x);
                other.GetArrayElement(i, y);
                if (!(x == y))
                    return x < y;
            }
            return a < b;
        }
        default: ReportAssertion(kVariantUnit, 1012); return true;
        }
    }
    if (mType == TypeVoid || other.mType == TypeVoid)
        return mType == TypeVoid;
    if (mType >= TypeBool && mType <= TypeDouble && other.mType >= TypeBool &&
        other.mType <= TypeDouble)
        return GetDouble() < other.GetDouble();
    const bool wide = mType == TypeInt64 || mType == TypeUInt64 || other.mType == TypeInt64 ||
                      other.mType == TypeUInt64;
    if (wide && mType >= TypeBool && mType <= TypeUInt64 && other.mType >= TypeBool &&
        other.mType <= TypeUInt64) {
        const bool negative = IsNegative();
        const bool otherNegative = other.IsNegative();
        if (negative != otherNegative)
            return negative;
        const bool real = mType == TypeFloat || mType == TypeDouble;
        const bool otherReal = other.mType == TypeFloat || other.mType == TypeDouble;
        if (!real && !otherReal)
            return GetDouble() < other.GetDouble();
        const double x = real ? GetDouble() : other.GetDouble();
        if (x < -9223372036854775808.0)
            return real;
        if (x > 18446744073709551616.0)
            return !real;
        if (x < 0)
            return GetInt64() < other.GetInt64();
        return GetUInt64() < other.GetUInt64();
    }
    uint32_t aLength = 8, bLength = 8;
    const void* a = &mSlot;
    const void* b = &other.mSlot;
    if (mType > TypeUInt64)
        a = GetData(aLength);
    if (other.mType > TypeUInt64)
        b = other.GetData(bLength);
    return VariantBytesLess(a, aLength, b, bLength);
}

} // namespace NX
