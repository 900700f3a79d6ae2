#include "Utilities/Storage/ConvertUTF.h"

namespace NX {

namespace {

const Utf32 kUtfReplacement = 0xFFFD;
const Utf32 kUtfMaxLegal = 0x10FFFF;
const Utf32 kUtfMaxBmp = 0xFFFF;
const Utf32 kUtfHighFirst = 0xD800;
const Utf32 kUtfHighLast = 0xDBFF;
const Utf32 kUtfLowFirst = 0xDC00;
const Utf32 kUtfLowLast = 0xDFFF;

// Trailing bytes for each lead byte.
int Utf8TrailingBytes(Utf8 lead)
{
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    if (lead < 0xF8)
        return 3;
    if (lead < 0xFC)
        return 4;
    return 5;
}

const Utf32 kUtf8Offsets[6] = {0x00000000UL, 0x00003080UL, 0x000E2080UL,
                               0x03C82080UL, 0xFA082080UL, 0x82082080UL};
const Utf8 kUtf8FirstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};

bool IsUtf16Surrogate(Utf32 c)
{
    return c >= kUtfHighFirst && c <= kUtfLowLast;
}

// Bytes needed to write c in UTF-8 (c already limited to U+10FFFF or replaced).
int Utf8Length(Utf32 c)
{
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    if (c < 0x10000)
        return 3;
    return 4;
}

void WriteUtf8Sequence(Utf32 c, int length, Utf8* target)
{
    target += length;
    switch (length) {
    case 4:
        *--target = static_cast<Utf8>((c | 0x80) & 0xBF);
        c >>= 6;
        [[fallthrough]];
    case 3:
        *--target = static_cast<Utf8>((c | 0x80) & 0xBF);
        c >>= 6;
        [[fallthrough]];
    case 2:
        *--target = static_cast<Utf8>((c | 0x80) & 0xBF);
        c >>= 6;
        [[fallthrough]];
    case 1: *--target = static_cast<Utf8>(c | kUtf8FirstByteMark[length]);
    }
}

// Reads one UTF-8 sequence: ConversionOk with the code point, or the failure (cursor unchanged).
UtfConversionResult ReadUtf8Sequence(const Utf8*& source, const Utf8* sourceEnd, Utf32& c)
{
    const int extra = Utf8TrailingBytes(*source);
    if (extra >= sourceEnd - source)
        return SourceExhausted;
    if (!IsLegalUtf8(source, extra + 1))
        return SourceIllegal;
    c = 0;
    for (int i = 0; i <= extra; ++i) {
        c += *source++;
        if (i < extra)
            c <<= 6;
    }
    c -= kUtf8Offsets[extra];
    return ConversionOk;
}

// Reads one code point of UTF-16 (lenient: a lone surrogate is taken as it is).
UtfConversionResult ReadUtf16CodePoint(const Utf16*& source, const Utf16* sourceEnd, Utf32& c,
                                       UtfConversionFlags flags)
{
    const Utf16* start = source;
    c = *source++;
    if (c >= kUtfHighFirst && c <= kUtfHighLast) {
        if (source >= sourceEnd) {
            source = start;
            return SourceExhausted;
        }
        const Utf32 c2 = *source;
        if (c2 >= kUtfLowFirst && c2 <= kUtfLowLast) {
            c = ((c - kUtfHighFirst) << 10) + (c2 - kUtfLowFirst) + 0x10000;
            ++source;
        } else if (flags == StrictConversion) {
            source = start;
            return SourceIllegal;
        }
    } else if (flags == StrictConversion && c >= kUtfLowFirst && c <= kUtfLowLast) {
        source = start;
        return SourceIllegal;
    }
    return ConversionOk;
}

} // namespace

bool IsLegalUtf8(const Utf8* source, int length)
{
    if (length < 1 || length > 4)
        return false;
    Utf8 a;
    const Utf8* srcptr = source + length;
    switch (length) {
    case 4:
        if ((a = (*--srcptr)) < 0x80 || a > 0xBF)
            return false;
        [[fallthrough]];
    case 3:
        if ((a = (*--srcptr)) < 0x80 || a > 0xBF)
            return false;
        [[fallthrough]];
    case 2:
        if ((a = (*--srcptr)) > 0xBF)
            return false;
        switch (*source) {
        case 0xE0:
            if (a < 0xA0)
                return false;
            break;
        case 0xED:
            if (a > 0x9F)
                return false;
            break;
        case 0xF0:
            if (a < 0x90)
                return false;
            break;
        case 0xF4:
            if (a > 0x8F)
                return false;
            break;
        default:
            if (a < 0x80)
                return false;
        }
        [[fallthrough]];
    case 1:
        if (*source >= 0x80 && *source < 0xC2)
            return false;
    }
    return *source <= 0xF4;
}

bool IsLegalUtf8Sequence(const Utf8* source, const Utf8* sourceEnd)
{
    const int length = Utf8TrailingBytes(*source) + 1;
    if (length > sourceEnd - source)
        return false;
    return IsLegalUtf8(source, length);
}

UtfConversionResult Utf8ToUtf16(const Utf8** sourceStart, const Utf8* sourceEnd,
                                Utf16** targetStart, Utf16* targetEnd, UtfConversionFlags flags)
{
    UtfConversionResult result = ConversionOk;
    const Utf8* source = *sourceStart;
    Utf16* target = *targetStart;
    while (source < sourceEnd) {
        const Utf8* start = source;
        Utf32 c;
        result = ReadUtf8Sequence(source, sourceEnd, c);
        if (result != ConversionOk)
            break;
        if (target >= targetEnd) {
            source = start;
            result = TargetExhausted;
            break;
        }
        if (c <= kUtfMaxBmp) {
            if (IsUtf16Surrogate(c)) {
                if (flags == StrictConversion) {
                    source = start;
                    result = SourceIllegal;
                    break;
                }
                *target++ = static_cast<Utf16>(kUtfReplacement);
            } else {
                *target++ = static_cast<Utf16>(c);
            }
        } else if (c > kUtfMaxLegal) {
            if (flags == StrictConversion) {
                source = start;
                result = SourceIllegal;
                break;
            }
            *target++ = static_cast<Utf16>(kUtfReplacement);
        } else {
            if (target + 1 >= targetEnd) {
                source = start;
                result = TargetExhausted;
                break;
            }
            c -= 0x10000;
            *target++ = static_cast<Utf16>((c >> 10) + kUtfHighFirst);
            *target++ = static_cast<Utf16>((c & 0x3FF) + kUtfLowFirst);
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

UtfConversionResult Utf8ToUtf32(const Utf8** sourceStart, const Utf8* sourceEnd,
                                Utf32** targetStart, Utf32* targetEnd, UtfConversionFlags flags)
{
    UtfConversionResult result = ConversionOk;
    const Utf8* source = *sourceStart;
    Utf32* target = *targetStart;
    while (source < sourceEnd) {
        const Utf8* start = source;
        Utf32 c;
        const UtfConversionResult read = ReadUtf8Sequence(source, sourceEnd, c);
        if (read != ConversionOk) {
            result = read;
            break;
        }
        if (target >= targetEnd) {
            source = start;
            result = TargetExhausted;
            break;
        }
        if (c <= kUtfMaxLegal) {
            if (IsUtf16Surrogate(c)) {
                if (flags == StrictConversion) {
                    source = start;
                    result = SourceIllegal;
                    break;
                }
                *target++ = kUtfReplacement;
            } else {
                *target++ = c;
            }
        } else {
            result = SourceIllegal;
            *target++ = kUtfReplacement;
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

UtfConversionResult Utf16ToUtf8(const Utf16** sourceStart, const Utf16* sourceEnd,
                                Utf8** targetStart, Utf8* targetEnd, UtfConversionFlags flags)
{
    UtfConversionResult result = ConversionOk;
    const Utf16* source = *sourceStart;
    Utf8* target = *targetStart;
    while (source < sourceEnd) {
        const Utf16* start = source;
        Utf32 c;
        result = ReadUtf16CodePoint(source, sourceEnd, c, flags);
        if (result != ConversionOk)
            break;
        const int length = Utf8Length(c);
        if (targetEnd - target < length) {
            source = start;
            result = TargetExhausted;
            break;
        }
        WriteUtf8Sequence(c, length, target);
        target += length;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

UtfConversionResult Utf16ToUtf32(const Utf16** sourceStart, const Utf16* sourceEnd,
                                 Utf32** targetStart, Utf32* targetEnd, UtfConversionFlags flags)
{
    UtfConversionResult result = ConversionOk;
    const Utf16* source = *sourceStart;
    Utf32* target = *targetStart;
    while (source < sourceEnd) {
        const Utf16* start = source;
        Utf32 c;
        result = ReadUtf16CodePoint(source, sourceEnd, c, flags);
        if (result != ConversionOk)
            break;
        if (target >= targetEnd) {
            source = start;
            result = TargetExhausted;
            break;
        }
        *target++ = c;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

UtfConversionResult Utf32ToUtf8(const Utf32** sourceStart, const Utf32* sourceEnd,
                                Utf8** targetStart, Utf8* targetEnd, UtfConversionFlags flags)
{
    UtfConversionResult result = ConversionOk;
    const Utf32* source = *sourceStart;
    Utf8* target = *targetStart;
    while (source < sourceEnd) {
        Utf32 c = *source;
        if (flags == StrictConversion && IsUtf16Surrogate(c)) {
            result = SourceIllegal;
            break;
        }
        if (c > kUtfMaxLegal) {
            c = kUtfReplacement;
            result = SourceIllegal;
        }
        const int length = Utf8Length(c);
        if (targetEnd - target < length) {
            result = TargetExhausted;
            break;
        }
        WriteUtf8Sequence(c, length, target);
        target += length;
        ++source;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

UtfConversionResult Utf32ToUtf16(const Utf32** sourceStart, const Utf32* sourceEnd,
                                 Utf16** targetStart, Utf16* targetEnd, UtfConversionFlags flags)
{
    UtfConversionResult result = ConversionOk;
    const Utf32* source = *sourceStart;
    Utf16* target = *targetStart;
    while (source < sourceEnd) {
        if (target >= targetEnd) {
            result = TargetExhausted;
            break;
        }
        const Utf32 c = *source;
        if (c <= kUtfMaxBmp) {
            if (IsUtf16Surrogate(c)) {
                if (flags == StrictConversion) {
                    result = SourceIllegal;
                    break;
                }
                *target++ = static_cast<Utf16>(kUtfReplacement);
            } else {
                *target++ = static_cast<Utf16>(c);
            }
        } else if (c > kUtfMaxLegal) {
            if (flags == StrictConversion)
                result = SourceIllegal;
            else
                *target++ = static_cast<Utf16>(kUtfReplacement);
        } else {
            if (target + 1 >= targetEnd) {
                result = TargetExhausted;
                break;
            }
            const Utf32 v = c - 0x10000;
            *target++ = static_cast<Utf16>((v >> 10) + kUtfHighFirst);
            *target++ = static_cast<Utf16>((v & 0x3FF) + kUtfLowFirst);
        }
        ++source;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

} // namespace NX
