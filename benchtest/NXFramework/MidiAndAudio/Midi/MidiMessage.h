// MidiMessage: the bytes of one MIDI message, up to three of them held inside the object (the
// common channel messages cost no allocation), longer ones (system exclusive) in a heap block.
// Two messages are equal when they hold the same bytes in order.
#pragma once

#include "Utilities/Storage/ArrayBuffer.h"

namespace NX {

class MidiMessage : public ArrayBufferM<signed char, 3, 1, 0, true, 8>
{
public:
    MidiMessage() = default;
    MidiMessage(const MidiMessage& other) : ArrayBufferM() { AppendArray(other); }
    // A three-byte message: status, first and second data byte.
    MidiMessage(int status, int data1, int data2)
    {
        SetCount(3);
        signed char* bytes = GetData();
        bytes[0] = static_cast<signed char>(status);
        bytes[1] = static_cast<signed char>(data1);
        bytes[2] = static_cast<signed char>(data2);
    }
    MidiMessage& operator=(const MidiMessage& other)
    {
        ArrayBufferM::operator=(other);
        return *this;
    }
    ~MidiMessage() override = default;

    bool operator==(const MidiMessage& other) const { return IsEqual(other); }
    bool operator!=(const MidiMessage& other) const { return !IsEqual(other); }
    // The byte at an index as an unsigned value.
    int GetByte(int index) const { return static_cast<unsigned char>(GetData()[index]); }
};

} // namespace NX
