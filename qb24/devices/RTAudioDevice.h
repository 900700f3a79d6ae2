// RTAudioDevice and its two directions RTAudioOutDevice and RTAudioInDevice: one direction of one
// RtAudio device, with a snapshot of RtAudio's device information taken at construction and the
// sample rate and buffer size that the combined device opens the stream with. Built and
// configured on the idle thread; the audio thread reads channelCount and sampleRate.
#pragma once

#include "devices/zulAudioDevice.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class RtAudio;

// What RtAudio reported about a device when it was listed.
struct RTAudioDeviceInfo
{
    bool probed = false;
    std::string name;
    unsigned int outputChannels = 0;
    unsigned int inputChannels = 0;
    unsigned int duplexChannels = 0;
    bool isDefaultOutput = false;
    bool isDefaultInput = false;
    std::vector<unsigned int> sampleRates;
    unsigned int preferredSampleRate = 0;
    unsigned long nativeFormats = 0;

    // RtAudio's information for the device number; an unprobed, empty record when RtAudio
    // reports an error for it.
    static RTAudioDeviceInfo query(RtAudio& rtAudio, unsigned int deviceIndex);
};

class RTAudioDevice : public zulAudioDevice
{
public:
    ~RTAudioDevice() override;

    std::string name() const override { return internalName(); }
    int setOption(int, int) override { return 0; }
    unsigned int sampleRate() const override
    {
        return m_sampleRate.load(std::memory_order_relaxed);
    }
    unsigned int bufferSize() const override
    {
        return m_bufferSize.load(std::memory_order_relaxed);
    }
    std::vector<unsigned int> supportedSampleRates() const override { return m_info.sampleRates; }
    // The same fixed list for every device: 32, 48, 64, 128, 256, 450, 512, 1024.
    std::vector<unsigned int> supportedBufferSizes() const override;
    void setSampleRate(unsigned int rate) override
    {
        m_sampleRate.store(rate, std::memory_order_relaxed);
    }
    void setBufferSize(unsigned int frames) override
    {
        m_bufferSize.store(frames, std::memory_order_relaxed);
    }
    bool open() override { return true; }
    void close() override {}
    void reset() override {}

    unsigned int deviceIndex() const { return m_deviceIndex; }
    const RTAudioDeviceInfo& deviceInfo() const { return m_info; }
    const std::shared_ptr<RtAudio>& rtAudio() const { return m_rtAudio; }

protected:
    RTAudioDevice(std::shared_ptr<RtAudio> rtAudio, unsigned int deviceIndex);

    std::shared_ptr<RtAudio> m_rtAudio;
    unsigned int m_deviceIndex;
    RTAudioDeviceInfo m_info;
    std::atomic<unsigned int> m_sampleRate{44100};
    std::atomic<unsigned int> m_bufferSize{256};
};

class RTAudioOutDevice : public RTAudioDevice
{
public:
    RTAudioOutDevice(std::shared_ptr<RtAudio> rtAudio, unsigned int deviceIndex);

    // "RTAUDIO::Out::" and RtAudio's device name.
    std::string internalName() const override;
    int type() const override { return AudioOutput; }
    int channelCount() const override { return int(m_info.outputChannels); }
    // Also writes the list to the debug log.
    std::vector<unsigned int> supportedSampleRates() const override;
    bool isDefault() const override;
};

class RTAudioInDevice : public RTAudioDevice
{
public:
    RTAudioInDevice(std::shared_ptr<RtAudio> rtAudio, unsigned int deviceIndex);

    // "RTAUDIO::In::" and RtAudio's device name.
    std::string internalName() const override;
    int type() const override { return AudioInput; }
    int channelCount() const override { return int(m_info.inputChannels); }
    bool isDefault() const override;
};
