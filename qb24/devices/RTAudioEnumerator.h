// RTAudioEnumerator: the audio member of the device manager's enumerators. Owns the program's one
// RtAudio instance, lists every RtAudio device as an output and an input device (built on the
// first request and never rebuilt), names RtAudio's default devices and owns the combined audio
// device that runs the duplex stream. Used on the idle thread.
#pragma once

#include "devices/zulDeviceEnumerator.h"

#include <memory>

class RtAudio;
class RTAudioCombinedDevice;
class zulDeviceCallback;

class RTAudioEnumerator : public zulDeviceEnumerator
{
public:
    // Creates the RtAudio instance (any API RtAudio was built with) and the combined device,
    // whose stream delivers every buffer to `callback`.
    explicit RTAudioEnumerator(zulDeviceCallback* callback);
    ~RTAudioEnumerator() override;

    // Builds the list on the first call: output then input device of RtAudio device 0, 1, ...
    std::list<zul::refptr<zulDevice>> devices() override;
    // RtAudio's default device of type 1 (output) or 0 (input); null for other types or when
    // RtAudio names none that is listed.
    zulDevice* getDefaultDevice(int type) override;
    // Audio devices are not looked up by name: always null.
    zulDevice* deviceByName(const std::string&) override { return nullptr; }
    int type() const override { return Audio; }
    // Reports on the idle thread what the audio thread counted (buffer underruns, failed blocks).
    void idle() override;

    RTAudioCombinedDevice* combinedDevice() const { return m_combinedDevice.get(); }
    const std::shared_ptr<RtAudio>& rtAudio() const { return m_rtAudio; }
    // RtAudio's device count and default output device (0 when RtAudio reports an error).
    unsigned int rtDeviceCount() const;
    unsigned int rtDefaultOutputDevice() const;
    unsigned int rtDefaultInputDevice() const;

private:
    std::shared_ptr<RtAudio> m_rtAudio;
    std::list<zul::refptr<zulDevice>> m_cache;
    zul::refptr<RTAudioCombinedDevice> m_combinedDevice;
};
