// zulIdentifiedDevice and its MIDI port records: one record per physical device found by
// identification (a controller, an audio interface), with its display and system names, its MIDI
// ports, its audio part and the attributes of the known device it matched. Built and filled on the
// idle thread by one identification run, then only read (also by controller threads).
#pragma once

#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"

#include <map>
#include <string>
#include <vector>

class zulIdentifiedAudioDevice;
class zulMidiInDevice;
class zulMidiDevice;

// An input port of an identified device; the device itself is not kept alive.
class zulIdentifiedMidiInPort : public virtual zul::refcounted
{
public:
    zulIdentifiedMidiInPort(const std::string& portName, zulMidiInDevice* portDevice);
    ~zulIdentifiedMidiInPort() override;

    // The full input port name as the MIDI enumerator lists it.
    std::string name;
    // The input device while it exists.
    zul::weakptr<zulMidiInDevice> device;
};

// An output port of an identified device; the device itself is not kept alive.
class zulIdentifiedMidiOutPort : public virtual zul::refcounted
{
public:
    zulIdentifiedMidiOutPort(zulMidiDevice* portDevice, const std::string& portName);
    ~zulIdentifiedMidiOutPort() override;

    zul::weakptr<zulMidiDevice> device;
    std::string name;
};

class zulIdentifiedDevice : public virtual zul::refcounted
{
public:
    zulIdentifiedDevice(const std::string& displayName, const std::string& systemName);
    ~zulIdentifiedDevice() override;

    // A copy of displayName.
    virtual std::string name() const { return displayName; }

    // Device classes of classProperties.
    enum DeviceClass : int {
        MidiClass = 1,
        AudioClass = 2,
        AsioClass = 4,
    };

    std::string displayName;
    std::string systemName;
    std::vector<zul::refptr<zulIdentifiedMidiInPort>> inPorts;
    std::vector<zul::refptr<zulIdentifiedMidiOutPort>> outPorts;
    zul::refptr<zulIdentifiedAudioDevice> audio;
    std::map<std::string, std::string> attributes;
    std::map<int, std::map<std::string, std::string>> classProperties;
};
