#include "devices/zulMidiMessage.h"

namespace {

int highNibble(const std::vector<unsigned char>& bytes)
{
    return bytes.empty() ? -1 : (bytes[0] >> 4);
}

} // namespace

zulMidiMessage::zulMidiMessage(const unsigned char* data, std::size_t length)
{
    if (data && length > 0)
        bytes.assign(data, data + length);
}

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
