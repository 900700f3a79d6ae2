// The measurements of the end-to-end tests on generated signals, and the JACK capture client
// recording a second client's output on a private dummy server.
#include "testsupport/JackCapture.h"
#include "testsupport/JackServer.h"
#include "testsupport/SignalAnalysis.h"
#include "testsupport/TestSignals.h"

#include <jack/jack.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace qbtest;

namespace {

std::vector<float> noise(size_t n, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> out(n);
    for (float& x : out)
        x = uniform(generator);
    return out;
}

} // namespace

TEST(SignalAnalysis, FindsAnExcerptAtItsOffsetAndRejectsOtherAudio)
{
    const std::vector<float> signal = noise(20000, 1);
    for (long offset : {0L, 1234L, 15000L}) {
        const std::vector<float> excerpt(signal.begin() + offset, signal.begin() + offset + 4096);
        const CorrelationMatch match = bestMatch(signal, excerpt);
        EXPECT_EQ(match.lag, offset);
        EXPECT_NEAR(match.correlation, 1.0, 1e-6);
    }
    // Scaled copies still match fully; unrelated noise does not.
    std::vector<float> quieter = signal;
    for (float& x : quieter)
        x *= 0.1f;
    EXPECT_NEAR(bestMatch(quieter, std::vector<float>(signal.begin() + 500, signal.begin() + 2500))
                    .correlation,
                1.0, 1e-6);
    EXPECT_LT(bestMatch(signal, noise(4096, 2)).correlation, 0.2);
}

TEST(SignalAnalysis, MeasuresFrequencyLevelAndSpeed)
{
    const WavData sine = makeSine(440.0, 1.0, 48000, 1, 0.5);
    EXPECT_NEAR(dominantFrequency(sine.samples, 48000, 100, 2000), 440.0, 0.5);
    EXPECT_NEAR(rms(sine.samples), 0.5 / std::sqrt(2.0), 1e-3);
    // Played 8% faster the tone rises by 8%; converted from 44.1 to 48 kHz it keeps its pitch.
    EXPECT_NEAR(dominantFrequency(resample(sine.samples, 48000, 48000, 1.08), 48000, 100, 2000),
                475.2, 0.5);
    const WavData sine44 = makeSine(440.0, 1.0, 44100, 1, 0.5);
    EXPECT_NEAR(dominantFrequency(resample(sine44.samples, 44100, 48000), 48000, 100, 2000), 440.0,
                0.5);
    const std::vector<float> interleaved = {1, -1, 2, -2, 3, -3};
    EXPECT_EQ(channelOf(interleaved, 2, 1), (std::vector<float>{-1, -2, -3}));
    EXPECT_TRUE(channelOf(interleaved, 2, 2).empty());
}

TEST(SignalAnalysis, CycleFrequencyIgnoresDroppedAndSilentBlocksInEveryExcerpt)
{
    // One second of 1 kHz at 96 kHz with a 256-frame block lost and one silent in every tenth of
    // a second: every excerpt of a quarter second is bent, the periods around them only.
    std::vector<float> samples = makeSine(1000.0, 1.0, 96000, 1, 0.5).samples;
    for (size_t at = 9001; at + 600 < samples.size(); at += 9600) {
        samples.erase(samples.begin() + std::ptrdiff_t(at),
                      samples.begin() + std::ptrdiff_t(at + 256 + 37));
        std::fill(samples.begin() + std::ptrdiff_t(at + 100),
                  samples.begin() + std::ptrdiff_t(at + 356), 0.0f);
    }
    EXPECT_NEAR(medianCycleFrequency(samples, 96000), 1000.0, 0.05);
    EXPECT_NEAR(medianCycleFrequency(makeSine(441.0, 0.5, 44100, 1, 0.2).samples, 44100), 441.0,
                0.05);
    // Silence and a single period have no frequency.
    EXPECT_EQ(medianCycleFrequency(std::vector<float>(4800, 0.0f), 48000), 0.0);
    EXPECT_EQ(medianCycleFrequency(makeSine(1000.0, 0.001, 48000, 1, 0.5).samples, 48000), 0.0);
}

TEST(SignalAnalysis, ExcerptFrequencyIgnoresDroppedBlocks)
{
    // Two seconds of 1 kHz at 96 kHz with three 256-frame blocks lost, as a loaded machine's
    // xruns lose them.
    std::vector<float> samples = makeSine(1000.0, 2.0, 96000, 1, 0.5).samples;
    for (size_t at : {30011u, 90001u, 150017u})
        samples.erase(samples.begin() + std::ptrdiff_t(at),
                      samples.begin() + std::ptrdiff_t(at + 256 + 37));
    EXPECT_NEAR(dominantExcerptFrequency(samples, 96000, 200, 10000, 96000 / 4), 1000.0, 0.5);
    // Too short for one excerpt: the whole.
    const WavData shortSine = makeSine(440.0, 0.1, 48000, 1, 0.5);
    EXPECT_NEAR(dominantExcerptFrequency(shortSine.samples, 48000, 100, 2000, 48000),
                dominantFrequency(shortSine.samples, 48000, 100, 2000), 1e-9);
}

namespace {

// A JACK client playing a sine on one output port.
struct SineClient
{
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    double phase = 0;
    double step = 0;

    static int process(jack_nframes_t frames, void* self)
    {
        auto* s = static_cast<SineClient*>(self);
        auto* out = static_cast<float*>(jack_port_get_buffer(s->port, frames));
        for (jack_nframes_t i = 0; i < frames; ++i) {
            out[i] = float(0.5 * std::sin(s->phase));
            s->phase += s->step;
        }
        return 0;
    }
    bool open(double frequency)
    {
        client = jack_client_open("qbtest-sine", JackNoStartServer, nullptr);
        if (!client)
            return false;
        step = 2 * M_PI * frequency / jack_get_sample_rate(client);
        port = jack_port_register(client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback(client, &SineClient::process, this);
        return port && jack_activate(client) == 0;
    }
    ~SineClient()
    {
        if (client) {
            jack_deactivate(client);
            jack_client_close(client);
        }
    }
};

} // namespace

TEST(JackCapture, RecordsAnotherClientsOutput)
{
    JackServer server;
    ASSERT_TRUE(server.start(48000, 256, 2, 2));
    SineClient sine;
    ASSERT_TRUE(sine.open(1000.0));
    JackCapture capture(1, 2.0);
    ASSERT_TRUE(capture.open());
    EXPECT_EQ(capture.sampleRate(), 48000);
    EXPECT_TRUE(capture.outputPorts().contains(QStringLiteral("qbtest-sine:out")));
    ASSERT_EQ(capture.connectFrom(QStringLiteral("qbtest-sine:")), 1);
    capture.start();
    ASSERT_TRUE(capture.waitForFrames(24000, 20000));
    capture.stop();
    const std::vector<float> recorded = capture.channel(0);
    ASSERT_GE(recorded.size(), 24000u);
    // Skip the first period, which may precede the connection.
    const std::vector<float> settled(recorded.begin() + 4096, recorded.end());
    EXPECT_NEAR(medianCycleFrequency(settled, 48000), 1000.0, 1.0);
    EXPECT_NEAR(rms(settled), 0.5 / std::sqrt(2.0), 0.01);
}
