// Output upsampling against JACK dummy servers: on a 96 kHz server a tone rendered at 48 kHz
// leaves the stream at its own frequency (JACK's period differs from the block size, so the
// resampler works in pieces); on a 48 kHz server, which cannot run at 96 kHz, the stream keeps
// the device rate; other rates and a stream with input channels switch upsampling off.
#include "devices/RTAudioCombinedDevice.h"
#include "devices/RTAudioDevice.h"
#include "devices/RTAudioEnumerator.h"
#include "testsupport/JackCapture.h"
#include "testsupport/JackServer.h"
#include "testsupport/LogCapture.h"
#include "testsupport/SignalAnalysis.h"

#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cmath>
#include <mutex>

namespace {

// Renders a 1 kHz sine at `rate` into every output, phase-continuous across blocks.
class ToneCallback : public zulDeviceCallback
{
public:
    explicit ToneCallback(double rate) : m_rate(rate) {}

    void processAudio(zulDevice*, int, float* const*, int outputCount, float* const* outputs,
                      unsigned int frames) override
    {
        for (unsigned int f = 0; f < frames; ++f, ++m_position) {
            const float sample =
                float(0.5 * std::sin(2.0 * M_PI * 1000.0 * double(m_position) / m_rate));
            for (int c = 0; c < outputCount; ++c)
                outputs[c][f] = sample;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            frameCounts.push_back(frames);
        }
        blocks.add();
    }
    void midiReceived(zulDevice*, int, const zulMidiMessage*) override {}

    hosttest::EventCounter blocks;
    std::mutex mutex;
    std::vector<unsigned int> frameCounts;

private:
    const double m_rate;
    uint64_t m_position = 0;
};

// Records two seconds of the stream's output and answers the frequency of its first channel.
double recordedFrequency(double* rate)
{
    qbtest::JackCapture capture(2, 4.0);
    if (!capture.open(QStringLiteral("upsampling-capture")) ||
        capture.connectFrom(QStringLiteral("Didiro Audio")) < 1)
        return -1.0;
    capture.start();
    const std::size_t frames = std::size_t(capture.sampleRate()) * 2;
    const bool full = capture.waitForFrames(frames, 20000);
    capture.stop();
    *rate = capture.sampleRate();
    if (!full)
        return -1.0;
    const std::vector<float> recorded = capture.channel(0);
    // The first half second may hold the silence before the connection.
    const std::vector<float> settled(recorded.begin() + std::ptrdiff_t(recorded.size() / 4),
                                     recorded.end());
    return qbtest::medianCycleFrequency(settled, *rate);
}

class Upsampling96kServer : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        server = new qbtest::JackServer;
        started = server->start(96000, 256, 2, 0);
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(started) << "the 96 kHz JACK dummy server did not start"; }
    void TearDown() override
    {
        if (combined)
            combined->stop();
    }

    // The server's output device in the combined device, rendering at 48 kHz (the server itself
    // runs at 96 kHz only, so the rate is given to the device directly).
    void attachOutputAt48k()
    {
        enumerator = zul::make_ref<RTAudioEnumerator>(&tone);
        combined = enumerator->combinedDevice();
        output = dynamic_cast<RTAudioDevice*>(enumerator->getDefaultDevice(zulDevice::AudioOutput));
        ASSERT_NE(output, nullptr);
        ASSERT_TRUE(combined->addDevice(output, 1));
        output->setSampleRate(48000);
    }

    static inline qbtest::JackServer* server = nullptr;
    static inline bool started = false;
    ToneCallback tone{48000.0};
    zul::refptr<RTAudioEnumerator> enumerator;
    RTAudioCombinedDevice* combined = nullptr;
    RTAudioDevice* output = nullptr;
};

TEST_F(Upsampling96kServer, AToneRenderedAt48kLeavesTheStreamAtItsFrequency)
{
    ASSERT_NO_FATAL_FAILURE(attachOutputAt48k());
    ASSERT_TRUE(combined->setBufferSize(450));
    ASSERT_TRUE(combined->setUpsamplingRate(96000));
    ASSERT_NE(combined->resampler(), nullptr);
    EXPECT_EQ(combined->streamSampleRate(), 96000u);
    EXPECT_EQ(combined->upsamplingRate(), 96000u);
    EXPECT_EQ(combined->sampleRate(), 48000u);

    double rate = 0.0;
    const double frequency = recordedFrequency(&rate);
    EXPECT_EQ(rate, 96000.0);
    EXPECT_NEAR(frequency, 1000.0, 2.0);
    // JACK's 256-frame period, not the 450-frame block, sets the pieces: 128 frames at 48 kHz
    // per callback (one more now and then as the read position wraps).
    std::lock_guard<std::mutex> lock(tone.mutex);
    ASSERT_GT(tone.frameCounts.size(), 100u);
    for (std::size_t i = 1; i < tone.frameCounts.size(); ++i)
        ASSERT_TRUE(tone.frameCounts[i] == 128u || tone.frameCounts[i] == 129u)
            << tone.frameCounts[i];
}

TEST_F(Upsampling96kServer, ASampleRateChangeRebuildsTheResampler)
{
    ASSERT_NO_FATAL_FAILURE(attachOutputAt48k());
    ASSERT_TRUE(combined->setUpsamplingRate(96000));
    const std::shared_ptr<zul::Resampler> first = combined->resampler();
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(first->step(), 0.5f);
    // 96000 is the server's own rate: accepted, and the resampler follows it.
    ASSERT_TRUE(combined->setSampleRate(96000));
    ASSERT_NE(combined->resampler(), nullptr);
    EXPECT_NE(combined->resampler(), first);
    EXPECT_FLOAT_EQ(combined->resampler()->step(), 1.0f);
    EXPECT_TRUE(combined->isRunning());
}

// Run by its own test entry with the argument "-showDidiroRenderTimes" (see CMakeLists.txt).
TEST_F(Upsampling96kServer, RenderTimesAreReportedFromTheIdleTick)
{
    if (!QCoreApplication::arguments().contains(
            QString::fromLatin1(RTAudioCombinedDevice::kRenderTimesArgument)))
        GTEST_SKIP() << "runs with " << RTAudioCombinedDevice::kRenderTimesArgument;
    ASSERT_NO_FATAL_FAILURE(attachOutputAt48k());
    qbtest::LogCapture log;
    ASSERT_TRUE(combined->setUpsamplingRate(96000));
    // One statistics line per 1001 measured renders, written by the idle tick only.
    ASSERT_TRUE(tone.blocks.waitFor(1010, std::chrono::seconds(30)));
    EXPECT_EQ(log.count(QtDebugMsg, QStringLiteral("T:")), 0);
    enumerator->idle();
    EXPECT_EQ(log.countAll(QtDebugMsg,
                           {QStringLiteral("T:"), QStringLiteral("ms"), QStringLiteral("M:")}),
              1);
    enumerator->idle();
    EXPECT_EQ(log.count(QtDebugMsg, QStringLiteral("T:")), 1);
}

class UpsamplingOn48kServer : public hosttest::JackSuite
{
protected:
    // The server's output device in the combined device, at the server's rate.
    void attachOutput()
    {
        enumerator = zul::make_ref<RTAudioEnumerator>(&tone);
        combined = enumerator->combinedDevice();
        ASSERT_TRUE(combined->addDevice(enumerator->getDefaultDevice(zulDevice::AudioOutput), 1));
        ASSERT_TRUE(combined->setSampleRate(48000));
    }

    void TearDown() override
    {
        if (combined)
            combined->stop();
    }

    ToneCallback tone{48000.0};
    zul::refptr<RTAudioEnumerator> enumerator;
    RTAudioCombinedDevice* combined = nullptr;
};

TEST_F(UpsamplingOn48kServer, ADeviceThatCannotRunAt96kKeepsItsRate)
{
    ASSERT_NO_FATAL_FAILURE(attachOutput());
    qbtest::LogCapture log;
    EXPECT_TRUE(combined->setUpsamplingRate(96000));
    EXPECT_TRUE(log.containsWarning(QStringLiteral("cannot run at")));
    EXPECT_EQ(combined->resampler(), nullptr);
    EXPECT_EQ(combined->upsamplingRate(), 96000u);
    EXPECT_TRUE(combined->isRunning());
    EXPECT_FALSE(combined->isUsingNullOutput());
    EXPECT_EQ(combined->streamSampleRate(), 48000u);
    double rate = 0.0;
    EXPECT_NEAR(recordedFrequency(&rate), 1000.0, 2.0);
}

TEST_F(UpsamplingOn48kServer, OtherRatesAndInputChannelsLeaveUpsamplingOff)
{
    ASSERT_NO_FATAL_FAILURE(attachOutput());
    EXPECT_TRUE(combined->setUpsamplingRate(44100));
    EXPECT_EQ(combined->resampler(), nullptr);
    EXPECT_EQ(combined->upsamplingRate(), 44100u);

    // With input channels the stream is not upsampled (and nothing is tried at 96 kHz).
    ASSERT_TRUE(combined->addDevice(enumerator->getDefaultDevice(zulDevice::AudioInput), 1));
    ASSERT_TRUE(combined->setSampleRate(48000));
    qbtest::LogCapture log;
    EXPECT_TRUE(combined->setUpsamplingRate(96000));
    EXPECT_EQ(combined->resampler(), nullptr);
    EXPECT_EQ(combined->upsamplingRate(), 96000u);
    EXPECT_FALSE(log.containsWarning(QStringLiteral("cannot run at")));
    EXPECT_EQ(combined->supportedUpsamplingRates(), std::vector<unsigned int>{96000u});
}

TEST(UpsamplingWithoutOutput, BuildsNoResampler)
{
    ToneCallback tone(48000.0);
    RTAudioCombinedDevice combined(&tone, nullptr);
    combined.setUpsamplingRate(96000);
    EXPECT_EQ(combined.resampler(), nullptr);
    EXPECT_EQ(combined.upsamplingRate(), 96000u);
    combined.stop();
}

} // namespace
