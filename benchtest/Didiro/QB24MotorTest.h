// LQB24MotorTest: the platter motor test. Built here: the command lists it sends to the motor
// controller (start at a direction and speed, stop). The threaded test that measures the platter
// speed comes with the test didiro.
#pragma once

#include "MidiAndAudio/Midi/MidiMessage.h"
#include "Utilities/Storage/NXArray.h"

namespace NX {

class LQB24MotorTest
{
public:
    // Direction, speed, setting 1 and setting 2 at 1.0, start: seven messages.
    static Array<MidiMessage> CreateStartMessages(int direction, int speedSelection);
    // The stop message.
    static Array<MidiMessage> CreateStopMessages();
};

} // namespace NX
