// StringT: the framework's string, a thin handle on a reference-counted character store. Copies
// share one store and a string never writes a store that another string can see; a store taken
// out for direct writing (GetWritableBuffer ... ReleaseWritableBuffer) is unshareable, and copies
// then copy characters. StringT<char, unsigned short> (NX::String) holds 8-bit text (UTF-8, not
// interpreted: lengths and positions are bytes); StringT<unsigned short, char> (NX::String16)
// holds UTF-16, its companion. Strings sharing a store may live on different threads; one string
// object is used by one thread at a time.
#pragma once

#include "ObjectBase/IStringable.h"
#include "Utilities/Storage/Buffer.h"
#include "Utilities/Storage/NXArray.h"

#include <cstdarg>
#include <cstdint>

namespace NX {

// The character store of the 8-bit string (granularity 1, slack 128, 8-byte aligned).
typedef LBufferT<1, 128, 8, char*> LStringBuffer;
// The character store of the 16-bit string.
typedef LBufferT<1, 256, 8, unsigned short*> LString16Buffer;
// A general byte buffer (decoded binary data, file blocks).
typedef LBufferT<1, 0, 8, char*> LByteBuffer;

template <class C, class O>
class StringArrayT;
typedef StringArrayT<char, unsigned short> StringArray;

template <>
class StringT<char, unsigned short>
{
public:
    // Count of the whole-string assignments: no limit.
    static constexpr int kNoLimit = 0x7FFFFFFE;

    // Shares the store of GetEmptyString.
    StringT();
    // 0: an empty string with a one-byte store of its own; otherwise that one character.
    explicit StringT(char c);
    StringT(const char* text);
    StringT(const StringT& other);
    StringT(StringT&& other) noexcept;
    // UTF-16 to UTF-8 (a failed conversion keeps what was converted).
    explicit StringT(const StringT<unsigned short, char>& other);
    virtual ~StringT();

    // The process-wide empty string (built once, also when several threads ask at once).
    static const StringT* GetEmptyString();

    // At most count characters of text (count < 0: no limit); see the class comment for the
    // writable state.
    void Assign(const char* text, int count);
    StringT& operator=(const StringT& other);
    StringT& operator=(StringT&& other) noexcept;
    StringT& operator=(const char* text);
    void Empty();

    const char* GetString() const;
    uint32_t GetLength() const;
    bool IsEmpty() const;
    bool HasUnshareableBuffer() const;
    int ToInt() const;
    double ToDouble() const;
    // The byte position of the first occurrence of sub, or -1; an empty sub is found at 0.
    int Find(const StringT& sub) const;
    // The position of the last occurrence of c, or -1.
    int ReverseFind(char c) const;

    bool operator==(const char* text) const;
    bool operator==(const StringT& other) const;
    bool operator!=(const char* text) const { return !(*this == text); }
    bool operator!=(const StringT& other) const { return !(*this == other); }
    bool operator<(const StringT& other) const;
    static int CompareStrings(const char* a, const char* b, bool caseSensitive);
    int Compare(const StringT& other, bool caseSensitive) const;

    StringT Mid(int start, int count) const;
    StringT Mid(int start) const;
    StringT Left(uint32_t count) const;
    StringT ToLower() const;
    StringT Trim() const;
    StringT TrimRight(const StringT& characters) const;

    StringT& operator+=(const StringT& other);
    NXRESULT Insert(int position, const StringT& text);
    NXRESULT Insert(int position, const char* text, uint32_t count);
    bool Remove(uint32_t position, uint32_t count);
    // A private, writable store of size bytes (0: length + 1) holding the text; null (with a
    // failed check) while the string is already writable.
    char* GetWritableBuffer(uint32_t size);
    // Ends the writable state: 0, or 1 when there was nothing to release.
    int ReleaseWritableBuffer();
    // Splits at any of the separator characters; returns the number of pieces.
    int Split(StringArray& out, const StringT& separators) const;

    // printf-style text, cut at 16383 characters.
    static StringT Format(const char* format, ...);
    static StringT FormatV(const char* format, va_list args);
    // Formats into this string.
    StringT& SetFormatted(const char* format, ...);
    // The decimal text of value with a "." before the last decimals digits (decimals <= 0: the
    // plain text).
    static StringT FormatFixedPoint(uint32_t value, int decimals);
    static StringT FormatFixedPoint(int32_t value, int decimals);
    static StringT FormatFixedPoint(long value, int decimals);
    static StringT FormatFixedPoint(unsigned long value, int decimals);
    static StringT FormatFixedPoint(long long value, int decimals);
    // "%f" (decimals < 0) or "%.<decimals>f".
    static StringT FormatFloat(float value, int decimals);
    static StringT FormatFloat(double value, int decimals);
    // Replaces every character of set by replacement (0: nothing changes).
    StringT& ReplaceChars(const char* set, char replacement);
    // The first token of inOut (leading delimiters skipped) becomes inOut; returns what follows
    // the delimiter that ended it.
    static StringT SplitFirstToken(StringT& inOut, const char* delimiters);
    // The text reversed character by character (through UTF-16, so multi-byte characters stay
    // whole).
    static StringT Reverse(const StringT& text);
    // Mode 0: hexadecimal (upper case); mode 1: Base64; other modes: the empty string.
    static StringT EncodeBinaryData(int mode, const void* bytes, uint32_t count);
    // Decodes text (mode 0 hexadecimal, 1 Base64) into buffer from byte offset on, creating or
    // growing it; NX_E_OUT_OF_RANGE for another mode, NX_E_FAIL for bad text.
    static NXRESULT DecodeBinaryData(const StringT& text, int mode, RCPtr<LIBuffer>& buffer,
                                     uint32_t offset);

    // The store (tests and the conversions).
    const RCPtr<LIBuffer>& GetBuffer() const { return mBuffer; }
    void SetBuffer(const RCPtr<LIBuffer>& buffer) { mBuffer = buffer; }

private:
    char* Data() const { return static_cast<char*>(mBuffer->GetData()); }
    bool IsUnshareable() const { return mBuffer && !mBuffer->IsShareable(); }
    void ShareEmpty();

    RCPtr<LIBuffer> mBuffer;
};

template <>
class StringT<unsigned short, char>
{
public:
    StringT();
    StringT(const unsigned short* text);
    StringT(const StringT& other) = default;
    StringT& operator=(const StringT& other) = default;
    // UTF-8 to UTF-16 (a failed conversion keeps what was converted).
    explicit StringT(const StringT<char, unsigned short>& other);
    virtual ~StringT();

    static const StringT* GetEmptyString();

    const unsigned short* GetString() const;
    uint32_t GetLength() const;
    bool IsEmpty() const { return GetLength() == 0; }
    bool operator==(const StringT& other) const;

    static StringT FormatFixedPoint(uint32_t value, int decimals);
    static StringT FormatFixedPoint(int32_t value, int decimals);
    static StringT FormatFixedPoint(long long value, int decimals);
    static StringT FormatFloat(float value, int decimals);
    static StringT FormatFloat(double value, int decimals);
    static StringT Reverse(const StringT& text);
    static NXRESULT DecodeBinaryData(const StringT& text, int mode, RCPtr<LIBuffer>& buffer,
                                     uint32_t offset);
    // Not supported on this platform: throws "Domain Error :  vsnwprintf only supported on
    // Windows ...".
    static StringT Format(const unsigned short* format, ...);
    StringT& SetFormatted(const unsigned short* format, ...);

    const RCPtr<LIBuffer>& GetBuffer() const { return mBuffer; }
    void SetBuffer(const RCPtr<LIBuffer>& buffer) { mBuffer = buffer; }

private:
    StringT(const RCPtr<LIBuffer>& store, int);

    RCPtr<LIBuffer> mBuffer;
};

StringT<char, unsigned short> operator+(const StringT<char, unsigned short>& a,
                                        const StringT<char, unsigned short>& b);

// Conversions into a string's character store; a negative length means up to and including the
// terminating zero. 0, or NX_E_FAIL when the conversion did not succeed (the store keeps what was
// converted).
NXRESULT MakeUTF16Buffer(String16& out, const char* text, int length);
NXRESULT MakeUTF8Buffer(String& out, const unsigned short* text, int length);
NXRESULT MakeUTF16BufferFromUTF32(String16& out, const uint32_t* text, int length);
NXRESULT MakeUTF8BufferFromUTF32(String& out, const uint32_t* text, int length);

// StringArrayT: an array of strings (split text, name tables).
template <class C, class O>
class StringArrayT : public Array<StringT<C, O>>
{
public:
    StringArrayT() = default;
    StringArrayT(const StringT<C, O>& text, const StringT<C, O>& separators)
    {
        text.Split(*this, separators);
    }
    ~StringArrayT() override = default;
};

} // namespace NX
