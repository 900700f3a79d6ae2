// zulDevice: the base of every device object (audio inputs and outputs, MIDI inputs and
// outputs). Reference counted and held through zul::refptr; a device that others still hold stays
// alive after its enumerator dropped it. Listed and queried on the idle thread; the audio and MIDI
// threads only read what never changes after construction.
#pragma once

#include "devices/zulDeviceEvents.h"
#include "statemap/base/refcounted.h"

#include <map>
#include <memory>
#include <string>

// A value stored in a device's attribute map; attribute() hands out copies.
class zulDeviceAttribute
{
public:
    virtual ~zulDeviceAttribute() = default;
    virtual std::unique_ptr<zulDeviceAttribute> clone() const = 0;
};

class zulDevice : public zul::refcounted, public zulDeviceObservable
{
public:
    // Device type codes answered by type().
    enum Type : int {
        AudioInput = 0,
        AudioOutput = 1,
        MidiInput = 2,
        MidiOutput = 3,
    };

    zulDevice();
    ~zulDevice() override;

    // The name under which the device is listed and looked up.
    virtual std::string name() const = 0;
    // The name the underlying system uses.
    virtual std::string internalName() const = 0;
    virtual int type() const = 0;
    // Device-specific flags; every device of this program answers 0.
    virtual int flags() const { return 0; }
    // Opens the device's own settings panel; no device of this program has one.
    virtual void showControlPanel() {}
    // A copy of the attribute stored under `key`, or null.
    virtual std::unique_ptr<zulDeviceAttribute> attribute(const std::string& key) const;

    // Stores (or with null removes) an attribute. No device of this program stores any.
    void setAttribute(const std::string& key, std::unique_ptr<zulDeviceAttribute> value);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
