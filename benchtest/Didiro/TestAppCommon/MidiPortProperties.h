// MidiPortProperties: one MIDI device the tests need: which device (function ID and index), how
// it identifies itself, which device ID its identity requests carry, and on which input and
// output ports it is reached. A plain value, copied member by member.
#pragma once

#include "Utilities/Storage/ArrayBuffer.h"
#include "Utilities/Storage/StringT.h"

#include <cstdint>

namespace NX {

struct MidiPortProperties
{
    typedef ArrayBuffer<signed char, 1, 0, true> Bytes;

    int32_t functionID = -1;
    int32_t functionIndex = 0;
    Bytes manufacturerID;
    int8_t productID = -1;
    int8_t deviceID = -1;
    // The device ID byte that identity requests to this device carry.
    int8_t inquiryDeviceID = -1;
    Bytes firmwareVersion;
    Bytes manufacturingData;
    String inputPortName;
    String outputPortName;
    // Command byte of the board's RGB LED message (negative: its default).
    int8_t rgbLedCommand = -1;
    // RGB LED messages of this device carry an LED index byte.
    uint8_t rgbLedIndexed = 0;
};

} // namespace NX
