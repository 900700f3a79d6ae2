// zulDeviceIdentifier: the host's entry point for the question which devices are attached and
// what they are. Identifies the audio output devices of the device manager by the name patterns
// of the known devices and keeps the map from a known device's name to the system name of the
// audio device last matched to it. Built by the host, used on the idle thread only.
//
// The known-devices file and MIDI identification are not read here yet: without known devices
// every audio output device is reported under its own name, and the MIDI side reports nothing.
#pragma once

#include "devices/zulIdentifiedDevice.h"
#include "statemap/base/refptr.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class zulDeviceManager;

// A known device as far as audio identification uses it: its name, its attributes and its
// properties per device class (class 2 "macOSXDriverNamePattern" names the audio device).
class zulDeviceDescription : public virtual zul::refcounted
{
public:
    explicit zulDeviceDescription(const std::string& deviceName) : name(deviceName) {}

    std::string name;
    std::map<std::string, std::string> attributes;
    std::map<int, std::map<std::string, std::string>> classProperties;
};

class zulDeviceIdentifier
{
public:
    // `knownDevicesPath`: the known-devices file named by the host setting "KnownDeviceList".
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

    // The known devices in file order (audio identification matches them in this order).
    void setKnownDevices(std::vector<zul::refptr<zulDeviceDescription>> descriptions);
    const std::string& knownDevicesPath() const { return m_knownDevicesPath; }

private:
    struct Private;
    std::unique_ptr<Private> d;
    zulDeviceManager* m_deviceManager;
    std::string m_knownDevicesPath;
    std::vector<zul::refptr<zulIdentifiedDevice>> m_identified;
};
