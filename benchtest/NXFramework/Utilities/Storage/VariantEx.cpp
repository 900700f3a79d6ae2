#include "Utilities/Storage/VariantEx.h"

#include "Include/Assert.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace NX {

static const char* const kVariantExUnit = "Utilities/Storage/VariantEx";

VariantEx::VariantEx() = default;

VariantEx::VariantEx(const Variant& other)
{
    CopyFrom(other);
}

VariantEx::VariantEx(const VariantEx& other) : Variant(), IStringable()
{
    *this = other;
}

VariantEx& VariantEx::operator=(const VariantEx& other)
{
    if (this == &other)
        return *this;
    Clear();
    mPayloadBuffer = other.mPayloadBuffer;
    CopyFields(other);
    return *this;
}

VariantEx::~VariantEx()
{
    Clear();
    mPayloadBuffer = nullptr;
}

void* VariantEx::AllocatePayload(uint32_t size)
{
    mPayloadBuffer = LByteBuffer::Create(size, 0, 1);
    return mPayloadBuffer->GetData();
}

void VariantEx::FreePayload(void* block)
{
    if (!mPayloadBuffer)
        return;
    if (!block) {
        ReportAssertion(kVariantExUnit, 489);
        return;
    }
    NX_ASSERT(block == mPayloadBuffer->GetData(), kVariantExUnit, 484);
    mPayloadBuffer = nullptr;
}

const char* VariantEx::Text() const
{
    const char* text = GetString();
    return text ? text : "";
}

bool VariantEx::GetBool() const
{
    if (GetType() == TypeString)
        return strcasecmp(Text(), "True") == 0;
    return Variant::GetBool();
}

int8_t VariantEx::GetInt8() const
{
    return GetType() == TypeString ? static_cast<int8_t>(atoi(Text())) : Variant::GetInt8();
}

int16_t VariantEx::GetInt16() const
{
    return GetType() == TypeString ? static_cast<int16_t>(atoi(Text())) : Variant::GetInt16();
}

int32_t VariantEx::GetInt32() const
{
    return GetType() == TypeString ? static_cast<int32_t>(atoi(Text())) : Variant::GetInt32();
}

int64_t VariantEx::GetInt64() const
{
    return GetType() == TypeString ? static_cast<int64_t>(strtoull(Text(), nullptr, 10))
                                   : Variant::GetInt64();
}

uint8_t VariantEx::GetUInt8() const
{
    return GetType() == TypeString ? static_cast<uint8_t>(atoi(Text())) : Variant::GetUInt8();
}

uint16_t VariantEx::GetUInt16() const
{
    return GetType() == TypeString ? static_cast<uint16_t>(atoi(Text())) : Variant::GetUInt16();
}

uint32_t VariantEx::GetUInt32() const
{
    return GetType() == TypeString ? static_cast<uint32_t>(GetInt64()) : Variant::GetUInt32();
}

uint64_t VariantEx::GetUInt64() const
{
    return GetType() == TypeString ? static_cast<uint64_t>(strtoull(Text(), nullptr, 10))
                                   : Variant::GetUInt64();
}

float VariantEx::GetFloat() const
{
    return GetType() == TypeString ? static_cast<float>(atof(Text())) : Variant::GetFloat();
}

double VariantEx::GetDouble() const
{
    return GetType() == TypeString ? atof(Text()) : Variant::GetDouble();
}

String VariantEx::ToString() const
{
    switch (GetType()) {
    case TypeVoid: return String("<empty>");
    case TypeBool: return String(Variant::GetBool() ? "true" : "false");
    case TypeInt8:
    case TypeInt16:
    case TypeInt32: return String::Format("%d", Variant::GetInt32());
    case TypeUInt8:
    case TypeUInt16:
    case TypeUInt32: return String::Format("%u", Variant::GetUInt32());
    case TypeFloat: return String::Format("%f", static_cast<double>(Variant::GetFloat()));
    case TypeDouble: return String::Format("%lf", Variant::GetDouble());
    case TypeInt64: return String::Format("%lld", static_cast<long long>(Variant::GetInt64()));
    case TypeUInt64:
    case TypePointer:
    case TypeConstPointer:
    case TypeBinary: return String::Format("%llX", static_cast<unsigned long long>(Slot()));
    case TypeString: return String(Text());
    case TypeArray: return ToStringIndented(0);
    default: ReportAssertion(kVariantExUnit, 540); return String();
    }
}

String VariantEx::ToStringIndented(int indent) const
{
    if (GetType() != TypeArray)
        return ToString();
    Array<VariantEx> items;
    GetArray(items);
    if (items.GetCount() == 0)
        return String("<empty array>");
    String prefix;
    for (int i = 0; i < indent; ++i)
        prefix += String("  ");
    String text = String::Format("array(%u):", static_cast<unsigned>(items.GetCount()));
    for (int i = 0; i < items.GetCount(); ++i) {
        text += String("\n");
        text += prefix;
        text += String::Format("  [%d] ", i);
        text += items[i].ToStringIndented(indent + 1);
    }
    return text;
}

String VariantEx::ToXmlString() const
{
    const String plain = ToString();
    std::string escaped;
    for (const char* p = plain.GetString(); *p; ++p) {
        switch (*p) {
        case '"': escaped += "&quot;"; break;
        case '&': escaped += "&amp;"; break;
        case '\'': escaped += "&apos;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        default: escaped += *p;
        }
    }
    return String(escaped.c_str());
}

int32_t VariantEx::SetString(const String& text)
{
    Clear();
    const uint32_t size = text.GetLength() + 1;
    RCPtr<LIBuffer> buffer = LByteBuffer::Create(size, 0, 1);
    memcpy(buffer->GetData(), text.GetString(), size - 1);
    mPayloadBuffer = buffer;
    SetPayload(buffer->GetData());
    SetFields(Slot(), size, TypeString);
    return TypeString;
}

int32_t VariantEx::SetBuffer(const RCPtr<LIBuffer>& source)
{
    Clear();
    if (!source)
        return TypeVoid;
    const uint32_t size = source->GetSize();
    RCPtr<LIBuffer> buffer = LByteBuffer::Create(size, 0, 1);
    if (size)
        memcpy(buffer->GetData(), source->GetData(), size);
    mPayloadBuffer = buffer;
    SetPayload(buffer->GetData());
    SetFields(Slot(), size, TypeBinary);
    return TypeBinary;
}

int32_t VariantEx::RefreshBuffer(uint32_t size)
{
    if (GetType() == TypeBinary && mPayloadBuffer) {
        mPayloadBuffer->Resize(size);
        SetPayload(mPayloadBuffer->GetData());
        SetFields(Slot(), mPayloadBuffer->GetSize(), TypeBinary);
    }
    return GetType();
}

RCPtr<LIBuffer> VariantEx::GetBufferRCPtr() const
{
    if (GetType() != TypeBinary && GetType() != TypeString)
        ThrowException<std::runtime_error>("", kVariantExUnit, 464);
    return mPayloadBuffer;
}

int VariantEx::PackInto(RCPtr<LIBuffer>& buffer, uint32_t offset) const
{
    const uint32_t needed = GetPackedSize() + offset;
    if (!buffer)
        buffer = LByteBuffer::Create(needed, 0, 1);
    else if (buffer->GetSize() < needed)
        buffer->Resize(needed);
    const uint32_t room = buffer->GetSize();
    char* destination = nullptr;
    if (room < offset + 1)
        ReportAssertion("_Build/../Utilities/Storage/Buffer", 43);
    else
        destination = static_cast<char*>(buffer->GetData()) + offset;
    return Pack(destination, destination ? room - offset : 0);
}

// The elements of a packed array into an array of variants (of either class).
template <class V>
static NXRESULT UnpackArray(const VariantEx& array, Array<V>& out)
{
    out.RemoveAll();
    if (array.GetType() == Variant::TypeVoid)
        return NX_OK;
    if (array.GetType() != Variant::TypeArray) {
        ReportAssertion(kVariantExUnit, 600);
        return NX_E_OUT_OF_RANGE;
    }
    const uint32_t count = array.GetArrayCount();
    out.SetCount(static_cast<int>(count));
    for (uint32_t i = 0; i < count; ++i)
        array.GetArrayElement(i, out[static_cast<int>(i)]);
    return NX_OK;
}

NXRESULT VariantEx::GetArray(Array<VariantEx>& out) const
{
    return UnpackArray(*this, out);
}

NXRESULT VariantEx::GetArray(Array<Variant>& out) const
{
    return UnpackArray(*this, out);
}

int32_t VariantEx::SetArray(const Array<VariantEx>& items)
{
    std::vector<const Variant*> addresses;
    for (int i = 0; i < items.GetCount(); ++i)
        addresses.push_back(&items[i]);
    return Variant::SetArray(addresses.data(), static_cast<int>(addresses.size()));
}

bool VariantEx::IsLess(const VariantEx& other) const
{
    const int32_t a = GetType();
    const int32_t b = other.GetType();
    if (a != b) {
        if (a == TypeVoid || b == TypeVoid)
            return a < b;
        return GetDouble() < other.GetDouble();
    }
    switch (a) {
    case TypeVoid: return false;
    case TypeBool: return !Variant::GetBool() && other.Variant::GetBool();
    case TypeInt32: return Variant::GetInt32() < other.Variant::GetInt32();
    case TypeFloat:
    case TypeDouble: return Variant::GetDouble() < other.Variant::GetDouble();
    case TypeInt64: {
        const int64_t x = Variant::GetInt64();
        const int64_t y = other.Variant::GetInt64();
        const int32_t xHigh = static_cast<int32_t>(x >> 32);
        const int32_t yHigh = static_cast<int32_t>(y >> 32);
        if (xHigh != yHigh)
            return xHigh < yHigh;
        return static_cast<uint32_t>(x) < static_cast<uint32_t>(y);
    }
    case TypePointer:
    case TypeConstPointer:
        if (GetLength() != other.GetLength())
            return GetLength() < other.GetLength();
        return static_cast<uint32_t>(Slot()) < static_cast<uint32_t>(other.Slot());
    case TypeBinary: {
        if (GetLength() != other.GetLength())
            return GetLength() < other.GetLength();
        uint32_t n = 0;
        const void* x = GetData(n);
        const void* y = other.GetData(n);
        return n != 0 && memcmp(x, y, n) < 0;
    }
    case TypeString: return strcmp(ToString().GetString(), other.ToString().GetString()) < 0;
    default: ReportAssertion(kVariantExUnit, 700); return true;
    }
}

int VariantEx::Compare(const VariantEx& a, const VariantEx& b)
{
    if (a.IsLess(b))
        return -1;
    if (b.IsLess(a))
        return 1;
    return 0;
}

} // namespace NX
