#include "Utilities/Storage/StringT.h"

#include "Diagnostics/DebugTracer.h"
#include "Utilities/Storage/ConvertUTF.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

namespace NX {

typedef StringT<char, unsigned short> String8;

// ---------------------------------------------------------------------------------------------
// 8-bit string: construction and assignment

String8::StringT() : mBuffer(GetEmptyString()->mBuffer) {}

String8::StringT(char c)
{
    if (c == 0) {
        mBuffer = LStringBuffer::Create(1, 0, 1);
    } else {
        mBuffer = LStringBuffer::Create(2, 0, 1);
        Data()[0] = c;
    }
}

String8::StringT(const char* text)
{
    Assign(text, kNoLimit);
}

String8::StringT(const StringT& other)
{
    if (other.IsUnshareable())
        Assign(other.GetString(), kNoLimit);
    else
        mBuffer = other.mBuffer;
}

String8::StringT(StringT&& other) noexcept : mBuffer(std::move(other.mBuffer))
{
    other.mBuffer = GetEmptyString()->mBuffer;
}

String8::StringT(const String16& other)
{
    MakeUTF8Buffer(*this, other.GetString(), -1);
}

String8::~StringT() = default;

const String8* String8::GetEmptyString()
{
    static const String8 empty('\0');
    return &empty;
}

void String8::ShareEmpty()
{
    mBuffer = GetEmptyString()->mBuffer;
}

void String8::Assign(const char* text, int count)
{
    if (!text || count == 0 || text[0] == 0) {
        if (IsUnshareable())
            Data()[0] = 0;
        else
            ShareEmpty();
        return;
    }
    const size_t textLength = strlen(text);
    const uint32_t n = static_cast<uint32_t>(count) < textLength
                           ? static_cast<uint32_t>(count)
                           : static_cast<uint32_t>(textLength);
    if (IsUnshareable()) {
        const uint32_t capacity = mBuffer->GetSize() - 1;
        const uint32_t copied = n < capacity ? n : capacity;
        char* data = Data();
        memmove(data, text, copied);
        data[copied] = 0;
        data[capacity] = 0;
        return;
    }
    RCPtr<LIBuffer> store = LStringBuffer::Create(n + 1, 0, 1);
    char* data = static_cast<char*>(store->GetData());
    data[n] = 0;
    memcpy(data, text, n);
    mBuffer = store;
}

String8& String8::operator=(const StringT& other)
{
    if (this == &other)
        return *this;
    if (IsUnshareable() || other.IsUnshareable())
        Assign(other.GetString(), kNoLimit);
    else
        mBuffer = other.mBuffer;
    return *this;
}

String8& String8::operator=(StringT&& other) noexcept
{
    if (this == &other)
        return *this;
    if (IsUnshareable() || other.IsUnshareable()) {
        Assign(other.GetString(), kNoLimit);
    } else {
        mBuffer = std::move(other.mBuffer);
        other.ShareEmpty();
    }
    return *this;
}

String8& String8::operator=(const char* text)
{
    Assign(text, kNoLimit);
    return *this;
}

void String8::Empty()
{
    if (IsUnshareable())
        Data()[0] = 0;
    else
        ShareEmpty();
}

// ---------------------------------------------------------------------------------------------
// Queries

const char* String8::GetString() const
{
    return Data();
}

uint32_t String8::GetLength() const
{
    const uint32_t size = mBuffer->GetSize();
    if (mBuffer->IsShareable())
        return size - 1;
    return static_cast<uint32_t>(strnlen(Data(), size));
}

bool String8::IsEmpty() const
{
    NX_ASSERT(mBuffer->GetSize() != 0, "Utilities/Storage/StringT", 207);
    return Data()[0] == 0;
}

bool String8::HasUnshareableBuffer() const
{
    return !mBuffer->IsShareable();
}

int String8::ToInt() const
{
    return atoi(GetString());
}

double String8::ToDouble() const
{
    return atof(GetString());
}

int String8::Find(const StringT& sub) const
{
    const char* found = strstr(GetString(), sub.GetString());
    return found ? static_cast<int>(found - GetString()) : -1;
}

int String8::ReverseFind(char c) const
{
    const char* found = strrchr(GetString(), c);
    return found && c != 0 ? static_cast<int>(found - GetString()) : -1;
}

bool String8::operator==(const char* text) const
{
    if (!text || text[0] == 0)
        return IsEmpty();
    if (IsEmpty())
        return false;
    return strcmp(GetString(), text) == 0;
}

bool String8::operator==(const StringT& other) const
{
    if (mBuffer == other.mBuffer)
        return true;
    return *this == other.GetString();
}

bool String8::operator<(const StringT& other) const
{
    if (GetString() == other.GetString())
        return false;
    return strcmp(GetString(), other.GetString()) < 0;
}

int String8::CompareStrings(const char* a, const char* b, bool caseSensitive)
{
    if (caseSensitive)
        return strcmp(a, b);
    const StringT lowerA = StringT(a).ToLower();
    const StringT lowerB = StringT(b).ToLower();
    return strcmp(lowerA.GetString(), lowerB.GetString());
}

int String8::Compare(const StringT& other, bool caseSensitive) const
{
    if (GetString() == other.GetString())
        return 0;
    return CompareStrings(GetString(), other.GetString(), caseSensitive);
}

// ---------------------------------------------------------------------------------------------
// New strings from a string

String8 String8::Mid(int start, int count) const
{
    StringT result;
    const int length = static_cast<int>(GetLength());
    if (start < 0) {
        start += length;
        if (start < 0) {
            count += start;
            start = 0;
        }
    }
    if (count == 0 || static_cast<uint32_t>(start) >= static_cast<uint32_t>(length))
        return result;
    if (static_cast<uint32_t>(start) + static_cast<uint32_t>(count) > static_cast<uint32_t>(length))
        count = length - start;
    result.Assign(GetString() + start, count);
    return result;
}

String8 String8::Mid(int start) const
{
    return Mid(start, static_cast<int>(GetLength()) - start);
}

String8 String8::Left(uint32_t count) const
{
    StringT result;
    if (IsEmpty() || count == 0)
        return result;
    if (count >= GetLength())
        return *this;
    result.Assign(GetString(), static_cast<int>(count));
    return result;
}

String8 String8::ToLower() const
{
    const uint32_t length = GetLength();
    std::vector<char> lower(GetString(), GetString() + length);
    for (char& c : lower)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    lower.push_back(0);
    StringT result;
    result.Assign(lower.data(), static_cast<int>(length));
    return result;
}

String8 String8::Trim() const
{
    static const char blanks[] = " \t\r\n";
    const char* text = GetString();
    size_t skip = strspn(text, blanks);
    if (text[skip] == 0)
        skip = 0;
    return StringT(text + skip).TrimRight(StringT(blanks));
}

String8 String8::TrimRight(const StringT& characters) const
{
    StringT copy(*this);
    if (characters.IsEmpty())
        return copy;
    for (;;) {
        const uint32_t length = copy.GetLength();
        if (length == 0)
            break;
        const char last = copy.GetString()[length - 1];
        if (!strchr(characters.GetString(), last))
            break;
        copy = copy.Mid(0, static_cast<int>(length - 1));
    }
    return copy;
}

String8 operator+(const String8& a, const String8& b)
{
    String8 result(a);
    result += b;
    return result;
}

// ---------------------------------------------------------------------------------------------
// Changing a string

String8& String8::operator+=(const StringT& other)
{
    if (other.IsEmpty())
        return *this;
    if (&other == this) {
        const StringT copy(other);
        return *this += copy;
    }
    const uint32_t l = GetLength();
    const uint32_t m = other.GetLength();
    char* destination;
    const bool writable = IsUnshareable();
    if (writable) {
        mBuffer->Resize(l + m + 1);
        Data()[l + m] = 0;
        destination = Data() + l;
    } else {
        destination = GetWritableBuffer(l + m + 1) + l;
    }
    memcpy(destination, other.GetString(), m);
    destination[m] = 0;
    if (!writable)
        ReleaseWritableBuffer();
    return *this;
}

NXRESULT String8::Insert(int position, const StringT& text)
{
    const uint32_t length = GetLength();
    if (static_cast<uint32_t>(position) > length) {
        ReportAssertion("Utilities/Storage/StringT", 935);
        return NX_E_OUT_OF_RANGE;
    }
    if (static_cast<uint32_t>(position) == length) {
        const StringT copy(text);
        *this += copy;
    } else if (position == 0) {
        *this = text + *this;
    } else {
        *this = (Mid(0, position) + text) + Mid(position);
    }
    return NX_OK;
}

NXRESULT String8::Insert(int position, const char* text, uint32_t count)
{
    if (static_cast<uint32_t>(position) > GetLength()) {
        ReportAssertion("Utilities/Storage/StringT", 879);
        return NX_E_OUT_OF_RANGE;
    }
    if (!text)
        return NX_OK;
    if (count <= 0x7FFFFFFD && count <= strlen(text)) {
        StringT part;
        part.Assign(text, static_cast<int>(count));
        return Insert(position, part);
    }
    return Insert(position, StringT(text));
}

bool String8::Remove(uint32_t position, uint32_t count)
{
    const uint32_t length = GetLength();
    if (position < length && static_cast<uint64_t>(position) + count <= length) {
        *this = Mid(0, static_cast<int>(position)) + Mid(static_cast<int>(position + count));
        return true;
    }
    ReportAssertion("Utilities/Storage/StringT", 1000);
    return false;
}

char* String8::GetWritableBuffer(uint32_t size)
{
    if (IsUnshareable()) {
        ReportAssertion("Utilities/Storage/StringT", 742);
        return nullptr;
    }
    if (size == 0)
        size = GetLength() + 1;
    if (!mBuffer) {
        mBuffer = LStringBuffer::Create(size, 0, 1);
    } else if (mBuffer->GetRefCount() > 1) {
        RCPtr<LIBuffer> copy = mBuffer->CreateResizedCopy(size, 0);
        mBuffer = copy;
        if (!mBuffer)
            ThrowException<std::runtime_error>("", NX_HEADER_PATH "Utilities/Storage/StringT", 760);
    }
    mBuffer->SetUnshareable(true);
    mBuffer->Resize(size);
    Data()[size - 1] = 0;
    return Data();
}

int String8::ReleaseWritableBuffer()
{
    if (!mBuffer || mBuffer->IsShareable())
        return 1;
    const uint32_t length = GetLength();
    if (length > 0) {
        mBuffer->SetUnshareable(false);
        mBuffer->Resize(length + 1);
        Data()[length] = 0;
    } else {
        ShareEmpty();
    }
    return 0;
}

int String8::Split(StringArray& out, const StringT& separators) const
{
    const uint32_t length = GetLength();
    if (strcspn(GetString(), separators.GetString()) >= length) {
        out.SetCount(1);
        *out.GetPointerAt(0) = *this;
        return out.GetCount();
    }
    out.RemoveAll();
    StringT rest(*this);
    while (!rest.IsEmpty()) {
        const uint32_t n = static_cast<uint32_t>(strcspn(rest.GetString(), separators.GetString()));
        if (n > 0)
            out.Add(rest.Mid(0, static_cast<int>(n)));
        else
            out.Add(*GetEmptyString());
        const uint32_t restLength = rest.GetLength();
        if (n < restLength)
            rest = rest.Mid(static_cast<int>(n + 1), static_cast<int>(restLength - n - 1));
        else
            rest.Empty();
    }
    return out.GetCount();
}

// ---------------------------------------------------------------------------------------------
// Formatting

String8 String8::FormatV(const char* format, va_list args)
{
    char buffer[16384];
    vsnprintf(buffer, sizeof buffer, format, args);
    return StringT(buffer);
}

String8 String8::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    StringT result = FormatV(format, args);
    va_end(args);
    return result;
}

String8& String8::SetFormatted(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    StringT result = FormatV(format, args);
    va_end(args);
    *this = result;
    return *this;
}

// Zeros in front of digits up to decimals characters, then "." before the last decimals of them
// ("5" with 2 decimals: ".05").
static String8 PlaceDecimalPoint(String8 digits, int decimals)
{
    while (static_cast<int>(digits.GetLength()) < decimals)
        digits = String8("0") + digits;
    digits.Insert(static_cast<int>(digits.GetLength()) - decimals, String8("."));
    return digits;
}

// A negative value gets its sign in front of the point text of its magnitude ("-.05").
template <class V, class U>
static String8 FixedPointText(const char* format, V value, int decimals)
{
    if (decimals <= 0)
        return String8::Format(format, value);
    bool negative = false;
    if constexpr (std::is_signed<V>::value)
        negative = value < 0;
    const U magnitude = negative ? U(0) - static_cast<U>(value) : static_cast<U>(value);
    const String8 digits = PlaceDecimalPoint(
        String8::Format("%llu", static_cast<unsigned long long>(magnitude)), decimals);
    return negative ? String8("-") + digits : digits;
}

String8 String8::FormatFixedPoint(uint32_t value, int decimals)
{
    return FixedPointText<uint32_t, uint32_t>("%u", value, decimals);
}

String8 String8::FormatFixedPoint(int32_t value, int decimals)
{
    return FixedPointText<int32_t, uint32_t>("%d", value, decimals);
}

String8 String8::FormatFixedPoint(long value, int decimals)
{
    return FixedPointText<long, unsigned long>("%ld", value, decimals);
}

String8 String8::FormatFixedPoint(unsigned long value, int decimals)
{
    return FixedPointText<unsigned long, unsigned long>("%lu", value, decimals);
}

String8 String8::FormatFixedPoint(long long value, int decimals)
{
    return FixedPointText<long long, unsigned long long>("%lld", value, decimals);
}

String8 String8::FormatFloat(float value, int decimals)
{
    if (decimals < 0)
        return Format("%f", static_cast<double>(value));
    const StringT format = Format("%%.%df", decimals);
    return Format(format.GetString(), static_cast<double>(value));
}

String8 String8::FormatFloat(double value, int decimals)
{
    if (decimals < 0)
        return Format("%lf", value);
    const StringT format = Format("%%.%dlf", decimals);
    return Format(format.GetString(), value);
}

String8& String8::ReplaceChars(const char* set, char replacement)
{
    if (replacement == 0 || !set || IsEmpty())
        return *this;
    bool any = false;
    for (const char* p = GetString(); *p; ++p)
        if (strchr(set, *p)) {
            any = true;
            break;
        }
    if (!any)
        return *this;
    const bool writable = IsUnshareable();
    char* data = writable ? Data() : GetWritableBuffer(0);
    for (char* p = data; *p; ++p)
        if (strchr(set, *p))
            *p = replacement;
    if (!writable)
        ReleaseWritableBuffer();
    return *this;
}

String8 String8::SplitFirstToken(StringT& inOut, const char* delimiters)
{
    const StringT copy(inOut);
    const char* text = copy.GetString();
    const size_t skip = strspn(text, delimiters);
    const char* token = text + skip;
    const size_t tokenLength = strcspn(token, delimiters);
    StringT first;
    first.Assign(token, static_cast<int>(tokenLength));
    inOut = first;
    if (token[tokenLength] == 0)
        return StringT();
    return StringT(token + tokenLength + 1);
}

String8 String8::Reverse(const StringT& text)
{
    String16 wide(text);
    String16 reversed = String16::Reverse(wide);
    return StringT(reversed);
}

// ---------------------------------------------------------------------------------------------
// Binary data as text

static const char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

String8 String8::EncodeBinaryData(int mode, const void* bytes, uint32_t count)
{
    const unsigned char* data = static_cast<const unsigned char*>(bytes);
    std::string text;
    if (mode == 0) {
        static const char hex[] = "0123456789ABCDEF";
        text.reserve(count * 2);
        for (uint32_t i = 0; i < count; ++i) {
            text += hex[data[i] >> 4];
            text += hex[data[i] & 0xF];
        }
    } else if (mode == 1) {
        text.reserve((count + 2) / 3 * 4);
        uint32_t i = 0;
        for (; i + 3 <= count; i += 3) {
            const uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
            text += kBase64Alphabet[(v >> 18) & 63];
            text += kBase64Alphabet[(v >> 12) & 63];
            text += kBase64Alphabet[(v >> 6) & 63];
            text += kBase64Alphabet[v & 63];
        }
        const uint32_t rest = count - i;
        if (rest > 0) {
            const uint32_t v = (data[i] << 16) | (rest > 1 ? data[i + 1] << 8 : 0);
            text += kBase64Alphabet[(v >> 18) & 63];
            text += kBase64Alphabet[(v >> 12) & 63];
            text += rest > 1 ? kBase64Alphabet[(v >> 6) & 63] : '=';
            text += '=';
        }
    } else {
        return StringT();
    }
    return StringT(text.c_str());
}

static int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

static int Base64DigitValue(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Makes buffer hold at least size bytes: created when empty, grown when smaller.
static void ReserveDecodeBuffer(RCPtr<LIBuffer>& buffer, uint32_t size)
{
    if (!buffer)
        buffer = LByteBuffer::Create(size, 0, 1);
    else if (buffer->GetSize() < size)
        buffer->Resize(size);
}

static NXRESULT InvalidDecodeText()
{
    DebugTracer::GetInstance().TraceLine(1, "Invalid String passed to StringT::DecodeBinaryData");
    return NX_E_FAIL;
}

NXRESULT String8::DecodeBinaryData(const StringT& text, int mode, RCPtr<LIBuffer>& buffer,
                                   uint32_t offset)
{
    if (mode != 0 && mode != 1)
        return NX_E_OUT_OF_RANGE;
    const uint32_t length = text.GetLength();
    const char* chars = text.GetString();
    if (mode == 0) {
        if (length & 1)
            return InvalidDecodeText();
        if (length == 0)
            return NX_OK;
        ReserveDecodeBuffer(buffer, offset + length / 2);
        unsigned char* out = static_cast<unsigned char*>(buffer->GetData()) + offset;
        for (uint32_t i = 0; i < length; i += 2) {
            const int high = HexDigitValue(chars[i]);
            const int low = HexDigitValue(chars[i + 1]);
            if (high < 0 || low < 0)
                return InvalidDecodeText();
            out[i / 2] = static_cast<unsigned char>((high << 4) | low);
        }
        return NX_OK;
    }
    if (length % 4 != 0)
        return InvalidDecodeText();
    if (length == 0)
        return NX_OK;
    const uint32_t reserved = length / 4 * 3;
    ReserveDecodeBuffer(buffer, offset + reserved);
    unsigned char* out = static_cast<unsigned char*>(buffer->GetData()) + offset;
    uint32_t written = 0;
    uint32_t group = 0;
    int groupCount = 0;
    for (uint32_t i = 0; i < length; ++i) {
        if (chars[i] == '=')
            break;
        const int v = Base64DigitValue(chars[i]);
        if (v < 0)
            break;
        group = (group << 6) | static_cast<uint32_t>(v);
        if (++groupCount == 4) {
            if (written + 3 > reserved)
                return InvalidDecodeText();
            out[written++] = static_cast<unsigned char>(group >> 16);
            out[written++] = static_cast<unsigned char>(group >> 8);
            out[written++] = static_cast<unsigned char>(group);
            group = 0;
            groupCount = 0;
        }
    }
    if (groupCount > 1) {
        group <<= 6 * (4 - groupCount);
        const int bytes = groupCount - 1;
        if (written + bytes > reserved)
            return InvalidDecodeText();
        for (int b = 0; b < bytes; ++b)
            out[written++] = static_cast<unsigned char>(group >> (16 - 8 * b));
    }
    buffer->Resize(offset + written);
    return NX_OK;
}

// ---------------------------------------------------------------------------------------------
// 16-bit string

static RCPtr<LIBuffer> MakeString16Store(uint32_t units)
{
    return LString16Buffer::Create(units * 2, 0, 1);
}

String16::StringT() : mBuffer(GetEmptyString()->mBuffer) {}

String16::StringT(const RCPtr<LIBuffer>& store, int) : mBuffer(store) {}

String16::StringT(const unsigned short* text)
{
    if (!text || text[0] == 0) {
        mBuffer = GetEmptyString()->mBuffer;
        return;
    }
    uint32_t length = 0;
    while (text[length])
        ++length;
    mBuffer = MakeString16Store(length + 1);
    memcpy(mBuffer->GetData(), text, length * 2);
}

String16::StringT(const String8& other)
{
    MakeUTF16Buffer(*this, other.GetString(), -1);
}

String16::~StringT() = default;

const String16* String16::GetEmptyString()
{
    static const String16 empty(MakeString16Store(1), 0);
    return &empty;
}

const unsigned short* String16::GetString() const
{
    return static_cast<const unsigned short*>(mBuffer->GetData());
}

uint32_t String16::GetLength() const
{
    const uint32_t units = mBuffer->GetSize() / 2;
    const unsigned short* text = GetString();
    uint32_t length = 0;
    while (length < units && text[length])
        ++length;
    return length;
}

bool String16::operator==(const StringT& other) const
{
    const uint32_t length = GetLength();
    return length == other.GetLength() && memcmp(GetString(), other.GetString(), length * 2) == 0;
}

String16 String16::FormatFixedPoint(uint32_t value, int decimals)
{
    return StringT(String8::FormatFixedPoint(value, decimals));
}

String16 String16::FormatFixedPoint(int32_t value, int decimals)
{
    return StringT(String8::FormatFixedPoint(value, decimals));
}

String16 String16::FormatFixedPoint(long long value, int decimals)
{
    return StringT(String8::FormatFixedPoint(value, decimals));
}

String16 String16::FormatFloat(float value, int decimals)
{
    return StringT(String8::FormatFloat(value, decimals));
}

String16 String16::FormatFloat(double value, int decimals)
{
    return StringT(String8::FormatFloat(value, decimals));
}

String16 String16::Reverse(const StringT& text)
{
    const uint32_t length = text.GetLength();
    std::vector<unsigned short> units(text.GetString(), text.GetString() + length);
    std::vector<unsigned short> reversed;
    reversed.reserve(length + 1);
    // Surrogate pairs stay in their order so that the characters stay whole.
    for (uint32_t i = length; i > 0;) {
        --i;
        if (i > 0 && units[i] >= 0xDC00 && units[i] <= 0xDFFF && units[i - 1] >= 0xD800 &&
            units[i - 1] <= 0xDBFF) {
            reversed.push_back(units[i - 1]);
            reversed.push_back(units[i]);
            --i;
        } else {
            reversed.push_back(units[i]);
        }
    }
    reversed.push_back(0);
    return StringT(reversed.data());
}

NXRESULT String16::DecodeBinaryData(const StringT& text, int mode, RCPtr<LIBuffer>& buffer,
                                    uint32_t offset)
{
    return String8::DecodeBinaryData(String8(text), mode, buffer, offset);
}

String16 String16::Format(const unsigned short*, ...)
{
    ThrowException<std::domain_error>(" vsnwprintf only supported on Windows",
                                      "Utilities/Storage/StringT", 41);
}

String16& String16::SetFormatted(const unsigned short*, ...)
{
    ThrowException<std::domain_error>(" vsnwprintf only supported on Windows",
                                      "Utilities/Storage/StringT", 649);
}

// ---------------------------------------------------------------------------------------------
// Conversions

NXRESULT MakeUTF16Buffer(String16& out, const char* text, int length)
{
    if (!text || text[0] == 0) {
        out = *String16::GetEmptyString();
        return NX_OK;
    }
    if (length < 0)
        length = static_cast<int>(strlen(text)) + 1;
    RCPtr<LIBuffer> store = MakeString16Store(static_cast<uint32_t>(length) + 1);
    const Utf8* source = reinterpret_cast<const Utf8*>(text);
    Utf16* target = static_cast<Utf16*>(store->GetData());
    Utf16* const begin = target;
    const UtfConversionResult result =
        Utf8ToUtf16(&source, source + length, &target, begin + length + 1, LenientConversion);
    uint32_t units = 0;
    while (begin[units])
        ++units;
    store->Resize((units + 1) * 2);
    out.SetBuffer(store);
    return result == ConversionOk ? NX_OK : NX_E_FAIL;
}

NXRESULT MakeUTF8Buffer(String& out, const unsigned short* text, int length)
{
    if (!text || text[0] == 0) {
        out = String();
        return NX_OK;
    }
    if (length < 0) {
        length = 0;
        while (text[length])
            ++length;
        ++length;
    }
    RCPtr<LIBuffer> store = LStringBuffer::Create(4 * static_cast<uint32_t>(length) + 1, 0, 1);
    const Utf16* source = text;
    Utf8* target = static_cast<Utf8*>(store->GetData());
    Utf8* const begin = target;
    const UtfConversionResult result =
        Utf16ToUtf8(&source, source + length, &target, begin + 4 * length + 1, LenientConversion);
    const uint32_t bytes = static_cast<uint32_t>(strlen(reinterpret_cast<char*>(begin)));
    store->Resize(bytes + 1);
    out.SetBuffer(store);
    return result == ConversionOk ? NX_OK : NX_E_FAIL;
}

NXRESULT MakeUTF16BufferFromUTF32(String16& out, const uint32_t* text, int length)
{
    if (length < 0) {
        length = 0;
        while (text && text[length])
            ++length;
    }
    RCPtr<LIBuffer> store = MakeString16Store(3 * static_cast<uint32_t>(length) + 1);
    UtfConversionResult result = ConversionOk;
    Utf16* const begin = static_cast<Utf16*>(store->GetData());
    if (text && length > 0) {
        const Utf32* source = text;
        Utf16* target = begin;
        result =
            Utf32ToUtf16(&source, source + length, &target, begin + 3 * length, LenientConversion);
    }
    uint32_t units = 0;
    while (begin[units])
        ++units;
    store->Resize((units + 1) * 2);
    out.SetBuffer(store);
    return result == ConversionOk ? NX_OK : NX_E_FAIL;
}

NXRESULT MakeUTF8BufferFromUTF32(String& out, const uint32_t* text, int length)
{
    if (length < 0) {
        length = 0;
        while (text && text[length])
            ++length;
    }
    RCPtr<LIBuffer> store = LStringBuffer::Create(4 * static_cast<uint32_t>(length) + 1, 0, 1);
    UtfConversionResult result = ConversionOk;
    Utf8* const begin = static_cast<Utf8*>(store->GetData());
    if (text && length > 0) {
        const Utf32* source = text;
        Utf8* target = begin;
        result =
            Utf32ToUtf8(&source, source + length, &target, begin + 4 * length, LenientConversion);
    }
    const uint32_t bytes = static_cast<uint32_t>(strlen(reinterpret_cast<char*>(begin)));
    store->Resize(bytes + 1);
    out.SetBuffer(store);
    return result == ConversionOk ? NX_OK : NX_E_FAIL;
}

} // namespace NX
