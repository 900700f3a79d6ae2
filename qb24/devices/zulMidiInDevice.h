// zulMidiInDevice: the interface of a MIDI input port. While open it delivers every message it
// receives to the callback that opened it, on its own input thread. Opened and closed on the idle
// thread.
#pragma once

#include "devices/zulMidiDevice.h"

class zulMidiInDevice : public zulMidiDevice
{
public:
    ~zulMidiInDevice() override = default;

    // The callback recorded by open; null while closed.
    virtual zulDeviceCallback* callback() const = 0;
    // Whether the device can receive MIDI; every input device of this program answers true.
    virtual bool canReceive() const { return true; }
};
