// RTAudioCombinedDevice: the combined audio device over RtAudio. Runs one duplex stream,
// "Didiro Audio" (32-bit float, non-interleaved, four buffers, real-time scheduling), on the
// chosen output and input device and hands every buffer to the device callback (the host). With
// output upsampling on (rate 96000, output only) the stream runs at 96000 Hz while the callback
// renders at the device rate through a resampler; a device that cannot run at 96000 Hz keeps its
// own rate (with a warning). When no stream can be opened it keeps the callback going from a
// timer thread (platform::NullAudioOutput) at the configured rate and block size, so the program
// runs without an audio device.
// start, stop, the setters and addDevice run on the idle thread, always with the stream stopped
// around a change; the callback runs on RtAudio's callback thread (or the null output's thread),
// pinned to CPU 3, and neither locks nor allocates.
#pragma once

#include "devices/RTAudioDevice.h"
#include "devices/Resampler.h"
#include "devices/zulCombinedDevice.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class RtAudio;

class zulDeviceCallback;

namespace platform {
class NullAudioOutput;
}

class RTAudioCombinedDevice : public zulCombinedDevice
{
public:
    RTAudioCombinedDevice(zulDeviceCallback* callback, std::shared_ptr<RtAudio> rtAudio);
    ~RTAudioCombinedDevice() override;

    // The base change; while upsampling is on the resampler is rebuilt for the new rate.
    bool setSampleRate(unsigned int rate) override;
    // 96000 switches upsampling on (when the stream has an output device and no input channels),
    // any other rate off; records the rate, restarts the stream and answers the result of start.
    bool setUpsamplingRate(unsigned int rate) override;
    unsigned int upsamplingRate() const override { return m_requestedUpsamplingRate; }
    // The output device's rates; empty without output device.
    std::vector<unsigned int> supportedSampleRates() const override;
    // The single value 96000.
    std::vector<unsigned int> supportedUpsamplingRates() const override { return {96000}; }
    // The output device's sizes; empty without output device.
    std::vector<unsigned int> supportedBufferSizes() const override;
    // Opens and starts the stream anew (stopping a running one first). False, with the device
    // stopped and the null output running in its place, when RtAudio refuses.
    bool start() override;
    // Stops and closes the stream (and the null output); the running flag is cleared.
    void stop() override;
    // Takes an RtAudio device as the stream's input (type 0) or output (type 1); only as primary
    // device (bit 0 of setAsPrimary). A running stream is stopped and restarted around a change.
    bool addDevice(zulDevice* device, int setAsPrimary) override;
    // Only while stopped.
    bool removeDevice(zulDevice* device) override;
    // The stream's input or output device.
    bool isCurrentDevice(zulDevice* device) const override;

    zul::refptr<RTAudioDevice> inputDevice() const { return m_inputDevice; }
    zul::refptr<RTAudioDevice> outputDevice() const { return m_outputDevice; }
    // Whether the null output stands in for a stream that could not be opened.
    bool isUsingNullOutput() const;
    // Counters written by the audio thread: buffers delivered, buffers with an underrun or
    // overflow status, and blocks whose processing ended in an exception (output silenced).
    uint64_t callbackCount() const { return m_callbackCount.load(std::memory_order_relaxed); }
    uint64_t underrunCount() const { return m_underrunCount.load(std::memory_order_relaxed); }
    uint64_t exceptionCount() const { return m_exceptionCount.load(std::memory_order_relaxed); }
    // Frame count of the last buffer delivered.
    unsigned int lastFrameCount() const { return m_lastFrames.load(std::memory_order_relaxed); }
    // The stream's sample rate as RtAudio reports it; 0 while no stream is open.
    unsigned int streamSampleRate() const;
    // Logs, on the idle thread, the underruns and failed blocks counted since the last call, and
    // the render times measured with "-showDidiroRenderTimes".
    void reportAudioThreadEvents();
    // The resampler while upsampling is on; null otherwise.
    std::shared_ptr<zul::Resampler> resampler() const;

    // The rate the stream runs at while upsampling.
    static constexpr unsigned int kUpsamplingRate = 96000;
    // The command-line argument that switches the render-time statistics on.
    static constexpr const char* kRenderTimesArgument = "-showDidiroRenderTimes";
    // Renders measured per statistics line.
    static constexpr int64_t kRendersPerReport = 1000;

    // The RtAudio callback (user data: the device). Always answers 0.
    static int audioCallback(void* outputBuffer, void* inputBuffer, unsigned int frames,
                             double streamTime, unsigned int status, void* userData);

protected:
    bool isActive() const override;

private:
    // Builds the resampler for the current rate and block size, or drops it.
    void setUpResampler(bool upsample);
    // Renders `frames` frames at the device rate into the output channels (audio thread).
    void render(float* const* outputs, unsigned int frames);
    // The same, with its time added to the render statistics.
    void renderTimed(float* const* outputs, unsigned int frames);
    bool openStream(unsigned int rate, unsigned int frames, bool hasOutput, bool hasInput);
    // One buffer on the audio thread.
    void processBuffer(float* output, float* input, unsigned int frames, unsigned int status);
    // Calls the device callback, turning an exception into a silent block.
    void deliver(int inputCount, float* const* inputs, int outputCount, float* const* outputs,
                 unsigned int frames);
    void startNullOutput();

    zulDeviceCallback* m_deviceCallback;
    std::shared_ptr<RtAudio> m_rtAudio;
    zul::refptr<RTAudioDevice> m_inputDevice;
    zul::refptr<RTAudioDevice> m_outputDevice;
    std::vector<float*> m_inputChannelPointers;
    std::vector<float*> m_outputChannelPointers;
    std::atomic<bool> m_pinCallbackThread{false};
    unsigned int m_requestedUpsamplingRate = kUpsamplingRate;
    // Present exactly while upsampling is active; replaced only with the stream stopped, read by
    // the audio thread through an atomic copy that keeps it alive until the callback returns.
    std::shared_ptr<zul::Resampler> m_resampler;
    std::unique_ptr<platform::NullAudioOutput> m_nullOutput;

    std::atomic<uint64_t> m_callbackCount{0};
    std::atomic<uint64_t> m_underrunCount{0};
    std::atomic<uint64_t> m_exceptionCount{0};
    std::atomic<unsigned int> m_lastFrames{0};
    uint64_t m_reportedUnderruns = 0;
    uint64_t m_reportedExceptions = 0;
    uint64_t m_reportedRenderStatistics = 0;
};
