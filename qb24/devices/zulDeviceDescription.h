// zulDeviceDescription: one known device of the known-devices file: its identifiers, name,
// connection type, classes (MIDI 1, audio 2, ASIO 4) with their properties (such as the expected
// identity response "DeviceInquiryResponse" of class 1 or the audio driver name pattern
// "macOSXDriverNamePattern" of class 2) and its free attributes. Built once when the host starts,
// then shared read-only between threads.
#pragma once

#include "statemap/base/refcounted.h"

#include <cstdint>
#include <map>
#include <string>

class zulDeviceDescription : public virtual zul::refcounted
{
public:
    // Class numbers (bits of classBits, keys of classProperties).
    enum DeviceClass : int {
        MidiClass = 1,
        AudioClass = 2,
        AsioClass = 4,
    };
    // Connection types.
    enum ConnectionType : int {
        OtherConnection = 0,
        Usb = 1,
        FireWire = 2,
        Pci = 3,
    };

    explicit zulDeviceDescription(const std::string& deviceName) : name(deviceName) {}
    ~zulDeviceDescription() override;

    // The properties of a class; empty when the class has none.
    const std::map<std::string, std::string>& propertiesOfClass(int deviceClass) const;

    uint32_t firstIdentifier = 0;
    uint32_t secondIdentifier = 0;
    int classBits = 0;
    int connectionType = OtherConnection;
    std::string name;
    bool hasMidiKeyboard = false;
    std::map<std::string, std::string> attributes;
    std::map<int, std::map<std::string, std::string>> classProperties;
};
