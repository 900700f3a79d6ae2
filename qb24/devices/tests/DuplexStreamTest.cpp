// The duplex stream of the combined device against a JACK server with the dummy driver: device
// listing, the callback's rate, block size and channel layout, start/stop/restart, settings
// changes around a running stream, failing blocks, and the null output when nothing can be opened.
#include "devices/RTAudioCombinedDevice.h"
#include "devices/RTAudioDevice.h"
#include "devices/RTAudioEnumerator.h"

#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>
#include <stdexcept>
#include <vector>

using hosttest::JackSuite;

namespace {

// The device callback of the tests: checks the layout of every buffer, counts buffers, may throw.
class StreamCallback : public zulDeviceCallback
{
public:
    void processAudio(zulDevice* device, int inputCount, float* const* inputs, int outputCount,
                      float* const* outputs, unsigned int frames) override
    {
        bool layoutOk = device == nullptr;
        for (int i = 1; i < inputCount; ++i)
            layoutOk = layoutOk && inputs[i] == inputs[0] + std::size_t(i) * frames;
        for (int i = 1; i < outputCount; ++i)
            layoutOk = layoutOk && outputs[i] == outputs[0] + std::size_t(i) * frames;
        for (int i = 0; i < outputCount; ++i)
            for (unsigned int f = 0; f < frames; ++f)
                outputs[i][f] = 0.25f;
        cpu_set_t set;
        CPU_ZERO(&set);
        const bool pinned = pthread_getaffinity_np(pthread_self(), sizeof(set), &set) == 0 &&
                            CPU_COUNT(&set) == 1 &&
                            CPU_ISSET(3 % sysconf(_SC_NPROCESSORS_ONLN), &set);
        {
            std::lock_guard<std::mutex> lock(mutex);
            allPinned = allPinned && pinned;
            lastInputCount = inputCount;
            lastOutputCount = outputCount;
            lastFrames = frames;
            allLayoutsOk = allLayoutsOk && layoutOk;
        }
        buffers.add();
        if (throwOnce.exchange(false))
            throw std::runtime_error("block failed");
    }
    void midiReceived(zulDevice*, int, const zulMidiMessage*) override {}

    hosttest::EventCounter buffers;
    std::atomic<bool> throwOnce{false};
    std::mutex mutex;
    int lastInputCount = -1;
    int lastOutputCount = -1;
    unsigned int lastFrames = 0;
    bool allLayoutsOk = true;
    // Every buffer ran on a thread pinned to CPU 3 (modulo the CPUs online).
    bool allPinned = true;
};

class DuplexStream : public JackSuite
{
protected:
    void SetUp() override
    {
        JackSuite::SetUp();
        enumerator = zul::make_ref<RTAudioEnumerator>(&callback);
        combined = enumerator->combinedDevice();
    }
    void TearDown() override
    {
        if (combined)
            combined->stop();
    }
    // Output and input of the default device as primary devices, at the server's rate.
    void addDefaultDevices()
    {
        ASSERT_NE(enumerator->getDefaultDevice(zulDevice::AudioOutput), nullptr);
        ASSERT_TRUE(combined->addDevice(enumerator->getDefaultDevice(zulDevice::AudioOutput), 1));
        ASSERT_TRUE(combined->addDevice(enumerator->getDefaultDevice(zulDevice::AudioInput), 1));
        ASSERT_TRUE(combined->setSampleRate(kRate));
        ASSERT_TRUE(combined->setBufferSize(kPeriod));
    }
    // Waits for `n` more buffers than counted so far.
    bool moreBuffers(int64_t n) { return callback.buffers.waitFor(callback.buffers.count() + n); }

    StreamCallback callback;
    zul::refptr<RTAudioEnumerator> enumerator;
    zul::refptr<RTAudioCombinedDevice> combined;
};

TEST_F(DuplexStream, ListsEachDeviceAsOutputThenInput)
{
    const std::list<zul::refptr<zulDevice>> devices = enumerator->devices();
    ASSERT_EQ(devices.size(), 2u);
    auto* out = dynamic_cast<RTAudioDevice*>(devices.front().get());
    auto* in = dynamic_cast<RTAudioDevice*>(devices.back().get());
    ASSERT_TRUE(out && in);
    EXPECT_EQ(out->name(), "RTAUDIO::Out::system");
    EXPECT_EQ(out->type(), zulDevice::AudioOutput);
    EXPECT_EQ(out->channelCount(), kPlaybackChannels);
    EXPECT_EQ(in->name(), "RTAUDIO::In::system");
    EXPECT_EQ(in->type(), zulDevice::AudioInput);
    EXPECT_EQ(in->channelCount(), kCaptureChannels);
    EXPECT_EQ(out->supportedSampleRates(), std::vector<unsigned int>{kRate});
    EXPECT_EQ(out->supportedBufferSizes(),
              (std::vector<unsigned int>{32, 48, 64, 128, 256, 450, 512, 1024}));
    EXPECT_TRUE(out->isDefault());
    EXPECT_TRUE(in->isDefault());
    // The list is built once: the same objects again.
    EXPECT_EQ(enumerator->devices().front().get(), devices.front().get());
    EXPECT_EQ(enumerator->getDefaultDevice(zulDevice::AudioOutput), out);
    EXPECT_EQ(enumerator->getDefaultDevice(zulDevice::AudioInput), in);
    EXPECT_EQ(enumerator->getDefaultDevice(zulDevice::MidiInput), nullptr);
    // Settings are stored unchecked by the device itself.
    out->setSampleRate(12345);
    EXPECT_EQ(out->sampleRate(), 12345u);
    EXPECT_EQ(out->supportedSampleRates(), std::vector<unsigned int>{kRate});
}

TEST_F(DuplexStream, DeliversEveryBufferAtTheConfiguredRateAndBlockSize)
{
    addDefaultDevices();
    hosttest::LogCatcher log;
    ASSERT_TRUE(combined->start());
    ASSERT_TRUE(combined->isRunning());
    EXPECT_FALSE(combined->isUsingNullOutput());
    ASSERT_TRUE(moreBuffers(20));

    EXPECT_EQ(combined->streamSampleRate(), kRate);
    EXPECT_EQ(combined->lastFrameCount(), kPeriod);
    std::lock_guard<std::mutex> lock(callback.mutex);
    EXPECT_EQ(callback.lastFrames, kPeriod);
    EXPECT_EQ(callback.lastInputCount, kCaptureChannels);
    EXPECT_EQ(callback.lastOutputCount, kPlaybackChannels);
    EXPECT_TRUE(callback.allLayoutsOk);
    EXPECT_TRUE(callback.allPinned);
    EXPECT_TRUE(log.contains("Starting RTAudio stream with samplerate =  48000 bufferSize: 256"));
    EXPECT_TRUE(log.contains("Started combined device!"));
}

TEST_F(DuplexStream, StopsStartsAndRestarts)
{
    addDefaultDevices();
    ASSERT_TRUE(combined->start());
    ASSERT_TRUE(moreBuffers(5));

    combined->stop();
    EXPECT_FALSE(combined->isRunning());
    EXPECT_EQ(combined->streamSampleRate(), 0u);

    ASSERT_TRUE(combined->start());
    ASSERT_TRUE(moreBuffers(5));

    // Starting a running device opens the stream anew.
    hosttest::LogCatcher log;
    ASSERT_TRUE(combined->start());
    EXPECT_TRUE(log.contains("Stopping..."));
    EXPECT_TRUE(log.contains("Started combined device!"));
    ASSERT_TRUE(moreBuffers(5));

    combined->stop();
    // Stopping a stopped device only clears the flag.
    hosttest::LogCatcher again;
    combined->stop();
    EXPECT_EQ(again.messages(), QStringList({"Stopping...", "Stopped"}));
}

TEST_F(DuplexStream, RefusesUnsupportedSettingsAndRestartsForNewOnes)
{
    addDefaultDevices();
    ASSERT_TRUE(combined->start());
    ASSERT_TRUE(moreBuffers(3));

    struct Change
    {
        const char* what;
        std::function<bool()> apply;
        bool accepted;
        bool restarts;
    };
    const std::vector<Change> changes = {
        {"unsupported size", [&] { return combined->setBufferSize(100); }, false, false},
        {"unsupported rate", [&] { return combined->setSampleRate(44100); }, false, false},
        {"current rate", [&] { return combined->setSampleRate(kRate); }, true, false},
        {"current size", [&] { return combined->setBufferSize(kPeriod); }, true, false},
        {"new size", [&] { return combined->setBufferSize(450); }, true, true},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        hosttest::LogCatcher log;
        EXPECT_EQ(change.apply(), change.accepted);
        EXPECT_EQ(log.contains("Starting..."), change.restarts);
        EXPECT_TRUE(combined->isRunning());
        ASSERT_TRUE(moreBuffers(2));
    }
    EXPECT_EQ(combined->bufferSize(), 450u);
    // The server keeps its own period whatever size the stream asked for.
    EXPECT_EQ(combined->lastFrameCount(), kPeriod);
}

TEST_F(DuplexStream, SwitchingTheOutputKeepsTheFormerDeviceContained)
{
    addDefaultDevices();
    zulDevice* output = enumerator->getDefaultDevice(zulDevice::AudioOutput);
    zulDevice* input = enumerator->getDefaultDevice(zulDevice::AudioInput);
    EXPECT_FALSE(combined->addDevice(output, 0));
    // Adding a contained device again answers false but makes it primary.
    EXPECT_EQ(combined->primaryDevice().get(), input);
    EXPECT_FALSE(combined->addDevice(output, 1));
    EXPECT_EQ(combined->primaryDevice().get(), output);
    EXPECT_TRUE(combined->hasDevice(input));
    EXPECT_EQ(combined->outputDevices().size(), 1u);
    EXPECT_EQ(combined->inputDevices().size(), 1u);
    EXPECT_TRUE(combined->isCurrentDevice(output));
}

TEST_F(DuplexStream, AFailingBlockIsCountedSilencedAndTheStreamGoesOn)
{
    addDefaultDevices();
    ASSERT_TRUE(combined->start());
    ASSERT_TRUE(moreBuffers(3));
    callback.throwOnce = true;
    ASSERT_TRUE(moreBuffers(10));
    EXPECT_EQ(combined->exceptionCount(), 1u);
    EXPECT_TRUE(combined->isRunning());

    hosttest::LogCatcher log;
    enumerator->idle();
    enumerator->idle();
    EXPECT_EQ(log.count("Audio processing failed with an exception"), 1);
}

TEST_F(DuplexStream, WithoutDevicesTheNullOutputRunsTheCallback)
{
    hosttest::LogCatcher log;
    EXPECT_FALSE(combined->start());
    EXPECT_FALSE(combined->isRunning());
    EXPECT_TRUE(log.contains("Failed starting audio device:"));
    EXPECT_TRUE(combined->isUsingNullOutput());
    // Without a primary device: 44100 Hz, 512 frames, two output channels.
    ASSERT_TRUE(moreBuffers(3));
    {
        std::lock_guard<std::mutex> lock(callback.mutex);
        EXPECT_EQ(callback.lastFrames, 512u);
        EXPECT_EQ(callback.lastInputCount, 0);
        EXPECT_EQ(callback.lastOutputCount, 2);
    }
    combined->stop();
    EXPECT_FALSE(combined->isUsingNullOutput());

    // A device added later is opened by the next start.
    addDefaultDevices();
    EXPECT_TRUE(combined->start());
    EXPECT_FALSE(combined->isUsingNullOutput());
}

} // namespace
