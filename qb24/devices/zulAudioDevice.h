// zulAudioDevice: the interface of one direction of an audio interface (its output or its input).
// Settings are stored by the device and take effect when the combined audio device next opens the
// stream. Configured on the idle thread; the audio thread reads only channelCount (fixed) and the
// current sample rate (atomic in the implementations).
#pragma once

#include "devices/zulDevice.h"

#include <vector>

class zulAudioDevice : public zulDevice
{
public:
    ~zulAudioDevice() override = default;

    // A device-specific option; every audio device of this program answers 0.
    virtual int setOption(int key, int value) = 0;
    virtual int channelCount() const = 0;
    virtual unsigned int sampleRate() const = 0;
    virtual unsigned int bufferSize() const = 0;
    virtual std::vector<unsigned int> supportedSampleRates() const = 0;
    virtual std::vector<unsigned int> supportedBufferSizes() const = 0;
    // Stores the value unchecked; the combined device validates and applies it.
    virtual void setSampleRate(unsigned int rate) = 0;
    virtual void setBufferSize(unsigned int frames) = 0;
    virtual bool open() = 0;
    virtual void close() = 0;
    // Whether the system currently names this device its default of its direction.
    virtual bool isDefault() const = 0;
    // Device-specific reset; no effect for the devices of this program.
    virtual void reset() = 0;
};
