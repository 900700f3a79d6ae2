#include "importers/serato/FieldHeader.h"

namespace SeratoDB {

bool FieldHeader::isZero() const
{
    for (unsigned char byte : bytes) {
        if (byte)
            return false;
    }
    return true;
}

bool FieldHeader::tagIsLowercase() const
{
    for (int i = 0; i < 4; ++i) {
        if (bytes[i] < 'a' || bytes[i] > 'z')
            return false;
    }
    return true;
}

std::uint32_t FieldHeader::length() const
{
    return (std::uint32_t(bytes[4]) << 24) | (std::uint32_t(bytes[5]) << 16) |
           (std::uint32_t(bytes[6]) << 8) | std::uint32_t(bytes[7]);
}

void FieldHeader::setLength(std::uint32_t length)
{
    bytes[4] = static_cast<unsigned char>(length >> 24);
    bytes[5] = static_cast<unsigned char>(length >> 16);
    bytes[6] = static_cast<unsigned char>(length >> 8);
    bytes[7] = static_cast<unsigned char>(length);
}

std::uint64_t FieldHeader::toNumber() const
{
    std::uint64_t number = 0;
    for (unsigned char byte : bytes)
        number = (number << 8) | byte;
    return number;
}

FieldHeader FieldHeader::make(const char* tag, std::uint32_t length)
{
    FieldHeader header;
    std::memcpy(header.bytes, tag, 4);
    header.setLength(length);
    return header;
}

bool isPlausibleHeader(const FieldHeader& header)
{
    if (!header.tagIsLowercase())
        return false;
    if (header.hasTag("tvfx"))
        return true;
    const std::uint32_t length = header.length();
    switch (header.firstLetter()) {
    case 'b': return length == 1;
    case 's': return length == 2;
    case 'u': return length == 4;
    case 'o': return length == 0 || length >= 8;
    case 'p':
    case 't':
    case 'v': return length > 0 && length < 65536 && length % 2 == 0;
    default: return length > 0 && length < 65536;
    }
}

} // namespace SeratoDB
