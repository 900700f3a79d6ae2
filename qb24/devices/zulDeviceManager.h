// zulDeviceManager: where the device enumerators meet. Holds the enumerators in the order they
// were added (audio first, MIDI second), the combined audio device and the default audio devices,
// passes every device-list event of an enumerator on to its own observers (the host first) and
// answers device queries. It also holds the drive hot plugger. Built, queried and destroyed on the
// idle thread; the audio thread reads the combined device pointer, which is set once at start-up.
#pragma once

#include "devices/zulDevice.h"
#include "devices/zulDeviceEnumerator.h"
#include "devices/zulDeviceEvents.h"
#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"

#include <list>
#include <memory>
#include <string>

class zulCombinedDevice;
class zulDeviceHotPlugger;
class zulDeviceCallback;
class zulMidiInDevice;

class zulDeviceManager : public zulDeviceListObserver,
                         public zulDeviceListObservable,
                         public zul::refcounted
{
public:
    explicit zulDeviceManager(zulDeviceCallback* deviceCallback);
    // Stops the combined audio device, shuts the enumerators down and releases them.
    ~zulDeviceManager() override;

    // Observes the enumerator's device list and appends it (retained).
    void addEnumerator(zulDeviceEnumerator* enumerator);
    // addEnumerator, then takes `combinedDevice` as the audio device and the enumerator's default
    // input (type 0) and output (type 1) devices as the defaults.
    void addAudioEnumerator(zulDeviceEnumerator* enumerator, zulCombinedDevice* combinedDevice);

    zulCombinedDevice* audioDevice() const;
    zulDevice* defaultInputDevice() const;
    zulDevice* defaultOutputDevice() const;
    zulDeviceCallback* deviceCallback() const { return m_deviceCallback; }
    // The drive hot plugger, made with the manager (one for the program's life).
    zul::refptr<zulDeviceHotPlugger> hotPlugger() const;
    std::list<zul::refptr<zulDeviceEnumerator>> enumerators() const;

    // Every device of that type, enumerator by enumerator in the order added.
    std::list<zul::refptr<zulDevice>> devicesOfType(int type) const;
    // Names of the MIDI inputs (type 2), then of the MIDI outputs (type 3).
    std::list<std::string> midiDeviceNames() const;
    // The first MIDI enumerator's input device of that name; null when there is none.
    zulMidiInDevice* midiInDevice(const std::string& name) const;
    // The first enumerator of that type (zulDeviceEnumerator::Type), or null.
    zulDeviceEnumerator* enumeratorOfType(int type) const;

    // An enumerator's event: logged, then passed to this manager's observers in registration order
    // with this manager as the sender.
    void deviceListChanged(zulDeviceListObserverEventType type,
                           zulDeviceListObservable* observable) override;

private:
    struct Private;

    zulDeviceCallback* m_deviceCallback;
    std::unique_ptr<Private> d;
};
