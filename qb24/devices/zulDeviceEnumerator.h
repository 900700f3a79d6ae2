// zulDeviceEnumerator: the interface of the device enumerators (audio over RtAudio, MIDI over the
// ALSA sequencer). Lists its devices and tells its observers, on the idle thread, before and after
// its device list changes. Every operation runs on the idle thread.
#pragma once

#include "devices/zulDevice.h"
#include "devices/zulDeviceEvents.h"
#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"

#include <list>
#include <string>

class zulDeviceEnumerator : public zul::refcounted, public zulDeviceListObservable
{
public:
    // Enumerator type codes answered by type().
    enum Type : int {
        Audio = 0,
        Midi = 1,
    };

    ~zulDeviceEnumerator() override = default;

    // Called by the device manager when it is destroyed.
    virtual void shutdown() {}
    // Every listed device, in the enumerator's order (each entry retained).
    virtual std::list<zul::refptr<zulDevice>> devices() = 0;
    // The system's default device of a type, without a new reference; null when none.
    virtual zulDevice* getDefaultDevice(int type) = 0;
    // Enumerator-specific flags; both enumerators of this program answer 0.
    virtual int flags() const { return 0; }
    // The device of that name, without a new reference; null when none.
    virtual zulDevice* deviceByName(const std::string& name) = 0;
    virtual int type() const = 0;
    // Called by the application's idle tick.
    virtual void idle() {}
    // Lists the devices anew.
    virtual void refresh() {}
    virtual void setIgnoreHotPlug(bool ignore) { (void)ignore; }
};
