// QB24MotorMidiProtocol: the control-change messages (MIDI channel 1) that command the platter
// motor: start, stop, speed, direction and two 14-bit settings. No state; any thread.
#pragma once

#include "MidiAndAudio/Midi/MidiMessage.h"
#include "Utilities/Storage/NXArray.h"

class QB24MotorMidiProtocol
{
public:
    // B0 41 00.
    static NX::MidiMessage InstantStartMessage();
    // B0 42 00.
    static NX::MidiMessage InstantStopMessage();
    // B0 45 ss: 0 is 33 1/3 RPM, 1 is 45 RPM; any other value is a failed check and gives an
    // empty message.
    static NX::MidiMessage SpeedMessage(int speedSelection);
    // B0 46 dd: 0 forward, 1 backward; any other value is a failed check and an empty message.
    static NX::MidiMessage DirectionMessage(int direction);
    // B0 69 high, B0 49 low of v = x * 8191 (truncated, limited to 0..16383).
    static NX::Array<NX::MidiMessage> Setting1Messages(double x);
    // B0 6A high, B0 4A low, the same encoding.
    static NX::Array<NX::MidiMessage> Setting2Messages(double x);

    // The 14-bit value of a setting.
    static int ScaledValue(double x);
};
