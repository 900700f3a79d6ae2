// midiDeviceIdentifier: turns the loose MIDI ports of the device manager into identified devices,
// one per physical controller. The ALSA implementation is LinuxMidiDeviceIdentifier. Called on
// the idle thread; identify blocks while it asks the ports.
#pragma once

#include "devices/zulIdentifiedDevice.h"
#include "statemap/base/refptr.h"

#include <vector>

class midiDeviceIdentifier
{
public:
    virtual ~midiDeviceIdentifier() = default;

    // Identifies the MIDI devices, stores the result and answers a copy of it.
    virtual std::vector<zul::refptr<zulIdentifiedDevice>> identify() = 0;
    // When true, devices identified by an earlier run are asked again instead of being kept.
    virtual void setForceIdentification(bool force) { (void)force; }
};
