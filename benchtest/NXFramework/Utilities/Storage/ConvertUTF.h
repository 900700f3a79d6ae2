// Conversions between the Unicode encoding forms UTF-8, UTF-16 and UTF-32. Each routine converts
// from a source range into a target range, advances both cursors as far as it got and returns one
// result code; strict mode stops at illegal input, lenient mode replaces unpaired surrogates and
// values beyond U+10FFFF by U+FFFD where the target form allows. Re-entrant.
#pragma once

#include <cstdint>

namespace NX {

typedef uint8_t Utf8;
typedef uint16_t Utf16;
typedef uint32_t Utf32;

enum UtfConversionResult {
    ConversionOk = 0,
    SourceExhausted = 1,
    TargetExhausted = 2,
    SourceIllegal = 3
};

enum UtfConversionFlags { StrictConversion = 0, LenientConversion = 1 };

UtfConversionResult Utf8ToUtf16(const Utf8** sourceStart, const Utf8* sourceEnd,
                                Utf16** targetStart, Utf16* targetEnd, UtfConversionFlags flags);
UtfConversionResult Utf8ToUtf32(const Utf8** sourceStart, const Utf8* sourceEnd,
                                Utf32** targetStart, Utf32* targetEnd, UtfConversionFlags flags);
UtfConversionResult Utf16ToUtf8(const Utf16** sourceStart, const Utf16* sourceEnd,
                                Utf8** targetStart, Utf8* targetEnd, UtfConversionFlags flags);
UtfConversionResult Utf16ToUtf32(const Utf16** sourceStart, const Utf16* sourceEnd,
                                 Utf32** targetStart, Utf32* targetEnd, UtfConversionFlags flags);
UtfConversionResult Utf32ToUtf8(const Utf32** sourceStart, const Utf32* sourceEnd,
                                Utf8** targetStart, Utf8* targetEnd, UtfConversionFlags flags);
UtfConversionResult Utf32ToUtf16(const Utf32** sourceStart, const Utf32* sourceEnd,
                                 Utf16** targetStart, Utf16* targetEnd, UtfConversionFlags flags);

// Whether the length bytes at source form one legal UTF-8 sequence (length 1 to 4).
bool IsLegalUtf8(const Utf8* source, int length);
// Whether the sequence starting at source is legal and ends before sourceEnd.
bool IsLegalUtf8Sequence(const Utf8* source, const Utf8* sourceEnd);

} // namespace NX
