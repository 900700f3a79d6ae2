// HostInterface: what the application shell needs of the device host (audio and MIDI devices,
// hot plug, the audio callback). The start-up sequence creates the host through the installed
// factory, initialises it, registers the client as its audio-processing client and drives its
// idle work; the teardown stops its audio device. The device host subsystem plugs in by
// installing a factory (setFactory) whose host implements these operations; without one the
// player runs without devices. Idle thread, except where noted.
#pragma once

#include "app/AppPaths.h"
#include "devices/zulAudioDevice.h"
#include "devices/zulDeviceHotPlugger.h"
#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string>

class BrellixClient;
class StateMap;

class HostInterface : public zul::refcounted
{
public:
    using Factory = std::function<zul::refptr<HostInterface>(const AppPathTable& pathTable,
                                                             StateMap* stateMap)>;

    // Installs the factory the start-up sequence uses (an empty one: no host).
    static void setFactory(Factory factory);
    // A new host from the installed factory; null without one.
    static zul::refptr<HostInterface> create(const AppPathTable& pathTable, StateMap* stateMap);

    ~HostInterface() override = default;

    // Builds the device manager and the devices, and starts the audio stream.
    virtual void init(const QString& version) = 0;
    // Whether the host has a device manager (the idle work and the output lists need one).
    virtual bool hasDeviceManager() const = 0;
    // The host's share of the application idle tick: device enumerators' idle work, pending
    // device-list changes and the audio-thread load property.
    virtual void idle() = 0;
    // The largest audio buffer the devices take (frames).
    virtual unsigned int maximumBufferSize() const = 0;
    // Output channels of the current output device; -1 when there is no output device.
    virtual int outputChannelCount() const = 0;
    // The audio device the stream plays to: the first output device of the host's combined audio
    // device, retained; null when the host has no combined device or it holds no output device.
    virtual zul::refptr<zulAudioDevice> currentAudioDevice() const
    {
        return zul::refptr<zulAudioDevice>();
    }
    // The path-table entry of `key` handed over at creation; empty when missing.
    virtual std::string pathTableEntry(const std::string& key) const = 0;
    // The client the audio callback calls (null detaches it). Any thread may be the audio thread
    // afterwards.
    virtual void setClient(BrellixClient* client) = 0;
    // Stops the audio device (teardown).
    virtual void stopAudioDevice() = 0;
    // Time of the audio block being processed (nanoseconds of the host's block clock); 0 when the
    // host keeps none. Audio thread, from inside the client's process.
    virtual int64_t blockTime() const { return 0; }
    // The drive hot plugger of the device manager; null when the host has none.
    virtual zul::refptr<zulDeviceHotPlugger> hotPlugger() const
    {
        return zul::refptr<zulDeviceHotPlugger>();
    }
};
