// zulDeviceIdentifier: the host's entry point for the question which devices are attached and
// what they are. Owns the known devices and identity requests read from the known-devices file
// and the MIDI identifier; identifies the audio output devices by the audio name patterns of the
// known devices, and merges both: a controller whose MIDI side and audio side match the same known
// device becomes one identified device holding both. Keeps the map from a known device's name to
// the system name of the audio device last matched to it. Built by the host on the idle thread at
// start-up and used there only; identify blocks while the MIDI ports are asked.
#pragma once

#include "devices/zulDeviceDescription.h"
#include "devices/zulIdentifiedDevice.h"
#include "statemap/base/refptr.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class midiDeviceIdentifier;
class zulDeviceIdentifierPrivate;
class zulDeviceManager;

class zulDeviceIdentifier
{
public:
    // Reads the known-devices file at `knownDevicesPath` (the host setting "KnownDeviceList") and
    // builds the MIDI identifier over the device manager.
    zulDeviceIdentifier(zulDeviceManager* deviceManager, const std::string& knownDevicesPath);
    virtual ~zulDeviceIdentifier();

    // Identifies all devices (MIDI, then the audio devices not merged into a MIDI device), stores
    // the result as the last full identification and answers a copy.
    std::vector<zul::refptr<zulIdentifiedDevice>> identify();
    // Identifies the audio output devices only (not stored); updates the audio name map.
    std::vector<zul::refptr<zulIdentifiedDevice>> identifyAudioDevices();
    // Known device name -> system name of the audio output device last matched to it.
    std::map<std::string, std::string> audioNameMap() const;
    std::vector<zul::refptr<zulIdentifiedDevice>> lastIdentification() const
    {
        return m_identified;
    }

    // The known devices in file order, and those of the MIDI class.
    std::vector<zul::refptr<zulDeviceDescription>> knownDevices() const;
    std::vector<zul::refptr<zulDeviceDescription>> knownMidiDevices() const;
    // The identity request texts of the file, in document order.
    std::vector<std::string> identityRequests() const;
    // The MIDI identifier (the MIDI device control calls it directly).
    midiDeviceIdentifier* midiIdentifier() const;
    const std::string& knownDevicesPath() const { return m_knownDevicesPath; }
    zulDeviceIdentifierPrivate* privatePart() const { return d.get(); }

private:
    std::unique_ptr<zulDeviceIdentifierPrivate> d;
    zulDeviceManager* m_deviceManager;
    std::string m_knownDevicesPath;
    std::vector<zul::refptr<zulIdentifiedDevice>> m_identified;
};
