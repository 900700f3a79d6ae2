// zulMidiOutDevice: the interface of a MIDI output port. send hands one message to the port at
// once; it may be called from any thread (the device serialises sends to itself).
#pragma once

#include "devices/zulMidiDevice.h"

class zulMidiMessage;

class zulMidiOutDevice : public zulMidiDevice
{
public:
    ~zulMidiOutDevice() override = default;

    // Sends the message's bytes (its timestamp is ignored). Failures are logged, never reported.
    virtual void send(const zulMidiMessage& message) = 0;
};
