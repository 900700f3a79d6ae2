#include "devices/zulMidiMessage.h"

#include "tables/LoggingCategories.h"

#include <cctype>
#include <cstdint>
#include <sstream>

namespace {

int highNibble(const std::vector<unsigned char>& bytes)
{
    return bytes.empty() ? -1 : (bytes[0] >> 4);
}

// One hexadecimal token ("0x" allowed) as a number of at most `maxValue`; false for anything
// else.
bool parseHexToken(const std::string& token, uint32_t maxValue, uint32_t* value)
{
    std::size_t start = 0;
    if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X'))
        start = 2;
    if (start >= token.size())
        return false;
    uint64_t number = 0;
    for (std::size_t i = start; i < token.size(); ++i) {
        const int c = static_cast<unsigned char>(token[i]);
        if (!std::isxdigit(c))
            return false;
        number = number * 16 + uint64_t(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
        if (number > maxValue)
            return false;
    }
    *value = uint32_t(number);
    return true;
}

// The white-space separated tokens of a text.
std::vector<std::string> hexTokens(const std::string& text)
{
    std::vector<std::string> tokens;
    std::istringstream stream(text);
    std::string token;
    while (stream >> token)
        tokens.push_back(token);
    return tokens;
}

} // namespace

zulMidiMessage::zulMidiMessage(const unsigned char* data, std::size_t length)
{
    if (data && length > 0)
        bytes.assign(data, data + length);
}

zulMidiMessage::zulMidiMessage(unsigned char status, unsigned char data1, unsigned char data2)
    : bytes{status, data1, data2}
{}

bool zulMidiMessage::isSysEx() const
{
    return !bytes.empty() && bytes[0] == 0xF0;
}

bool zulMidiMessage::isNoteOn() const
{
    return highNibble(bytes) == 0x9 && bytes.size() >= 3 && bytes[2] != 0;
}

bool zulMidiMessage::isNoteOff() const
{
    const int nibble = highNibble(bytes);
    return nibble == 0x8 || (nibble == 0x9 && bytes.size() >= 3 && bytes[2] == 0);
}

bool zulMidiMessage::isControlChange() const
{
    return highNibble(bytes) == 0xB;
}

bool zulMidiMessage::isPolyPressure() const
{
    return highNibble(bytes) == 0xA;
}

int zulMidiMessage::channel() const
{
    return bytes.empty() ? 0 : (bytes[0] & 0x0F);
}

int zulMidiMessage::registerMetaType()
{
    static const int id = qRegisterMetaType<zulMidiMessage>("zulMidiMessage");
    return id;
}

bool zulMidiMessage::matchesPattern(const std::string& pattern) const
{
    if (bytes.empty() || bytes[0] != 0xF0)
        return false;
    const std::vector<std::string> tokens = hexTokens(pattern);
    if (tokens.empty())
        return false;
    // Room for the leading F0 and the closing F7 (in signed arithmetic: one byte leaves -1).
    if (long(tokens.size()) > long(bytes.size()) - 2)
        return false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        uint32_t value = 0;
        if (tokens[i] == "??")
            value = 0xFF;
        else if (!parseHexToken(tokens[i], 0xFFFF, &value))
            return false;
        const unsigned char expected = static_cast<unsigned char>(value & 0xFF);
        if (expected != 0xFF && expected != bytes[i + 1])
            return false;
    }
    return true;
}

std::string toHexString(const std::vector<unsigned char>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 5);
    for (unsigned char byte : bytes) {
        text += "0x";
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
        text += ' ';
    }
    return text;
}

std::string toHexString(const zulMidiMessage& message)
{
    return toHexString(message.bytes);
}

zulMidiMessage sysExFromHexString(const std::string& text)
{
    static const unsigned char kEmpty[] = {0xF0, 0xF7};
    const zulMidiMessage invalid(kEmpty, sizeof(kEmpty));
    const std::vector<std::string> tokens = hexTokens(text);
    if (tokens.empty())
        return invalid;
    std::vector<unsigned char> bytes;
    bytes.reserve(tokens.size() + 2);
    for (const std::string& token : tokens) {
        uint32_t value = 0;
        if (!parseHexToken(token, 0xFFFFFFFFu, &value))
            return invalid;
        bytes.push_back(static_cast<unsigned char>(value & 0xFF));
    }
    if (bytes.size() == 1 && (bytes[0] == 0xF0 || bytes[0] == 0xF7)) {
        qCWarning(lcDevicemanagerMidi) << "Invalid sysex" << text.c_str();
        return invalid;
    }
    if (bytes.front() != 0xF0 && bytes.back() != 0xF7) {
        bytes.insert(bytes.begin(), 0xF0);
        bytes.push_back(0xF7);
    }
    zulMidiMessage message;
    message.bytes = std::move(bytes);
    return message;
}
