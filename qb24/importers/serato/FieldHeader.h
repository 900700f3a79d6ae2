// SeratoDB::FieldHeader: the 8-byte header of one field of a Serato library file, a four-letter
// tag and a big-endian value length, kept in file order. A plain value type; an all-zero header
// stands for no header.
#pragma once

#include <QtCore/QByteArray>

#include <cstdint>
#include <cstring>

namespace SeratoDB {

struct FieldHeader
{
    static constexpr int kSize = 8;

    unsigned char bytes[kSize] = {};

    void clear() { std::memset(bytes, 0, sizeof bytes); }
    bool isZero() const;
    // The four tag bytes as text.
    QByteArray tag() const { return QByteArray(reinterpret_cast<const char*>(bytes), 4); }
    bool hasTag(const char* tag) const { return std::memcmp(bytes, tag, 4) == 0; }
    char firstLetter() const { return static_cast<char>(bytes[0]); }
    // All four tag bytes are 'a' to 'z'.
    bool tagIsLowercase() const;
    // The value length (big-endian in the file).
    std::uint32_t length() const;
    void setLength(std::uint32_t length);
    // The eight bytes read as one big-endian number (for log lines).
    std::uint64_t toNumber() const;

    static FieldHeader make(const char* tag, std::uint32_t length);
};

// Whether a header can start a field: a lowercase tag and a length that fits the tag's kind
// ('b' 1, 's' 2, 'u' 4, 'o' 0 or at least 8, 'p'/'t'/'v' even and below 65,536, others below
// 65,536 and not 0; "tvfx" with any length).
bool isPlausibleHeader(const FieldHeader& header);

} // namespace SeratoDB
