// zulDeviceIdentifierPrivate: the working record of the device identifier: the MIDI identifier,
// the known devices and identity request texts read from the known-devices file (an XML document,
// read once when the host starts), and the map from a known device's name to the system name of
// the audio output device last matched to it. Filled on the idle thread during start-up and
// afterwards only read (the audio name map only by the idle thread).
#pragma once

#include "devices/zulDeviceDescription.h"
#include "statemap/base/refptr.h"

#include <QString>

#include <map>
#include <memory>
#include <string>
#include <vector>

class midiDeviceIdentifier;
class zulDeviceIdentifier;
class zulDeviceManager;

class zulDeviceIdentifierPrivate
{
public:
    // Bounds of what the file may hold; a larger file is not read, further entries are dropped
    // with a warning.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;
    static constexpr int kMaxDescriptions = 512;
    static constexpr int kMaxRequests = 64;
    // Room reserved for descriptions before reading.
    static constexpr int kReservedDescriptions = 50;

    zulDeviceIdentifierPrivate(zulDeviceManager* deviceManager, zulDeviceIdentifier* owner);
    ~zulDeviceIdentifierPrivate();

    // Reads the known-devices file and appends its identity requests and known devices. Every
    // problem is logged; a file that cannot be read or parsed adds nothing. Until the packed
    // resource file system exists, a "vfs:" name is read from the folder "vfs" under the platform
    // root prefix (a data root), where tests and desktop runs put such files.
    void readKnownDevices(const QString& path);

    // The plain file that holds a resource name ("vfs:/Devices/..."); other paths unchanged.
    static QString plainFilePath(const QString& path);

    std::unique_ptr<midiDeviceIdentifier> midiIdentifier;
    std::vector<zul::refptr<zulDeviceDescription>> knownDevices;
    std::vector<std::string> requests;
    std::map<std::string, std::string> audioNameMap;
    zulDeviceManager* deviceManager;
    zulDeviceIdentifier* owner;
};
