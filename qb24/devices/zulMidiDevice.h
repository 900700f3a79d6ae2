// zulMidiDevice: the interface of one MIDI port of the sequencer, an input (zulMidiInDevice) or an
// output. Opened and closed on the idle thread.
#pragma once

#include "devices/zulDevice.h"

class zulDeviceCallback;

class zulMidiDevice : public zulDevice
{
public:
    ~zulMidiDevice() override = default;

    // Answers whether the device was open and is now closed.
    virtual bool close() = 0;
    // Answers whether the device is open afterwards because of this call. An input delivers
    // what it receives to `callback`; an output ignores it.
    virtual bool open(zulDeviceCallback* callback) = 0;
};
