// zulIdentifiedAudioDevice: the audio part of an identified device. A handle on the program's
// combined audio device together with the system name of the matched audio output device; its
// settings operations are passed to the combined device. Built on the idle thread; the
// operations run on their caller's thread.
#pragma once

#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"

#include <string>
#include <vector>

class zulCombinedDevice;

class zulIdentifiedAudioDevice : public virtual zul::refcounted
{
public:
    zulIdentifiedAudioDevice(zulCombinedDevice* combinedDevice, const std::string& systemName);
    ~zulIdentifiedAudioDevice() override;

    // Always 0.
    virtual int channelCount() const { return 0; }
    // The channel count of the combined device's first output device when that device reports
    // itself as an audio input; otherwise 0.
    virtual int combinedChannelCount() const;
    // The combined device's lists; empty without a combined device.
    virtual std::vector<unsigned int> supportedSampleRates(int direction) const;
    virtual std::vector<unsigned int> supportedBufferSizes(int direction) const;
    // Passed to the combined device; false / 0 without one.
    virtual bool setSampleRate(unsigned int rate);
    virtual bool setBufferSize(unsigned int frames);
    virtual unsigned int sampleRate() const;
    virtual unsigned int bufferSize() const;
    // "0" .. channelCount() - 1, so always empty.
    virtual std::vector<std::string> channelNames() const;
    // The name of the combined device's first output device; empty without one.
    virtual std::string outputDeviceName() const;
    // The stored system name; empty without a combined device.
    virtual std::string systemName() const;

    zulCombinedDevice* combinedDevice() const { return m_combinedDevice.get(); }

private:
    zul::refptr<zulCombinedDevice> m_combinedDevice;
    std::string m_systemName;
};
