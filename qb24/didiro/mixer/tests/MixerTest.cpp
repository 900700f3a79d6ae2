// The mixer on plain buffers: chains rendered on the audio thread and on worker threads, summed
// into the main output; the routed modes; the sample-rate hand-over.
#include "didiro/mixer/ChannelCrossfader.h"
#include "didiro/mixer/Dsp.h"
#include "didiro/mixer/MainChannel.h"
#include "didiro/mixer/Mixer.h"
#include "didiro/mixer/MixerChannel.h"
#include "didiro/mixer/MixerChannelThread.h"
#include "didiro/mixer/djfx/FaderCurveTable.h"
#include "didiro/yqStreamInfo.h"
#include "didiro/mixer/tests/DspTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using didirotest::StereoBlock;

namespace {

// A deck stand-in: writes value x (i + 1) / 1000 ramp-free sine-like pattern, distinct per
// channel, and counts the threads it ran on.
class PatternSource : public zul::Dsp
{
public:
    explicit PatternSource(float scale) : m_scale(scale) {}
    int process(int, float**, int outputCount, float** output, int frameCount, int*,
                int startFrame) override
    {
        if (outputCount < 2 || !output)
            return 0;
        for (int i = 0; i < frameCount; ++i) {
            const float v = m_scale * float(std::sin(0.01 * double(m_position + i)));
            output[0][startFrame + i] = v;
            output[1][startFrame + i] = -v;
        }
        m_position += frameCount;
        if (std::this_thread::get_id() != m_audioThread)
            m_otherThreadBlocks.fetch_add(1);
        return 0;
    }
    std::thread::id m_audioThread = std::this_thread::get_id();
    std::atomic<int> m_otherThreadBlocks{0};

private:
    float m_scale;
    long long m_position = 0;
};

struct Channel
{
    zul::refptr<PatternSource> source;
    zul::refptr<ChannelCrossfader> crossfader;
};

// A mixer with n channels: pattern sources at index 0 and crossfaders at index 8.
std::vector<Channel> fill(Mixer& mixer, unsigned n)
{
    std::vector<Channel> channels;
    for (unsigned i = 0; i < n; ++i) {
        Channel c;
        c.source = zul::refptr<PatternSource>(new PatternSource(0.1f * float(i + 1)));
        c.crossfader = zul::refptr<ChannelCrossfader>(new ChannelCrossfader);
        c.crossfader->setProcessing(ChannelCrossfader::Processing::ApplyGain);
        mixer.channel(i)->setDsp(c.source.get(), 0);
        mixer.channel(i)->setDsp(c.crossfader.get(), 8);
        channels.push_back(c);
    }
    return channels;
}

// Renders blocks through the mixer; returns the main output of the last block.
StereoBlock run(Mixer& mixer, int blocks, int frames)
{
    StereoBlock main(frames);
    StereoBlock cue(frames);
    StereoBlock zone(frames);
    float* none[2] = {nullptr, nullptr};
    for (int b = 0; b < blocks; ++b) {
        main.fill(0.0f);
        mixer.process(main.channels(), nullptr, cue.channels(), none, none, none, none, frames);
    }
    return main;
}

TEST(Mixer, TwoSignalsReachTheMainOutputWithTheirCrossfaderGains)
{
    struct Case
    {
        int curve;
        int position;
    };
    const Case cases[] = {{0, 0}, {64, 32}, {64, 96}, {127, 127}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "curve " << c.curve << " position " << c.position);
        zul::refptr<Mixer> mixer(new Mixer(2));
        auto channels = fill(*mixer, 2);
        mixer->setSampleRate(48000.0f);
        // Channel 0 at the position, channel 1 at the mirrored one.
        channels[0].crossfader->setCurve(c.curve);
        channels[0].crossfader->setPosition(c.position);
        channels[1].crossfader->setCurve(c.curve);
        channels[1].crossfader->setPosition(127 - c.position);
        const float g0 = djfx::FaderCurveTable::crossfader().gainForCurve(c.curve, c.position);
        const float g1 =
            djfx::FaderCurveTable::crossfader().gainForCurve(c.curve, 127 - c.position);
        EXPECT_FLOAT_EQ(channels[0].crossfader->targetGain(), g0);

        // Let the gain smoothing settle, then compare one block against the sources' patterns.
        const int frames = 256;
        StereoBlock out = run(*mixer, 200, frames);
        PatternSource reference0(0.1f), reference1(0.2f);
        StereoBlock a(frames), b(frames);
        for (int k = 0; k < 200; ++k) {
            reference0.process(0, nullptr, 2, a.channels(), frames, nullptr, 0);
            reference1.process(0, nullptr, 2, b.channels(), frames, nullptr, 0);
        }
        for (int i = 0; i < frames; ++i) {
            const float left = g0 * a.left[i] + g1 * b.left[i];
            ASSERT_NEAR(out.left[i], left, 1e-4f) << i;
            ASSERT_NEAR(out.right[i], -left, 1e-4f) << i;
        }
    }
}

TEST(Mixer, OneTwoAndThreeWorkersGiveTheSameOutput)
{
    // Four channels rendered on the audio thread alone and with 1, 2 and 3 workers.
    zul::refptr<Mixer> plain(new Mixer(4, 0));
    auto p = fill(*plain, 4);
    plain->setSampleRate(48000.0f);
    std::vector<StereoBlock> expected;
    for (int block = 0; block < 20; ++block)
        expected.push_back(run(*plain, 1, 128));
    for (unsigned workers : {1u, 2u, 3u}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        zul::refptr<Mixer> threaded(new Mixer(4, workers));
        auto t = fill(*threaded, 4);
        threaded->setSampleRate(48000.0f);
        threaded->startThreads();
        EXPECT_EQ(threaded->runningThreadCount(), workers);
        threaded->setRoutine(Mixer::Routine::InternalMix);
        for (int block = 0; block < 20; ++block) {
            StereoBlock a = run(*threaded, 1, 128);
            for (int i = 0; i < 128; ++i) {
                ASSERT_FLOAT_EQ(a.left[i], expected[size_t(block)].left[i])
                    << "block " << block << " frame " << i;
                ASSERT_FLOAT_EQ(a.right[i], expected[size_t(block)].right[i]);
            }
        }
        // The first channels stay on the audio thread; the last `workers` ran on their workers.
        for (unsigned i = 0; i < 4; ++i)
            EXPECT_EQ(t[i].source->m_otherThreadBlocks.load(), i < 4 - workers ? 0 : 20)
                << "channel " << i;
        EXPECT_EQ(threaded->thread(0)->cpu(), 2);
    }
}

TEST(Mixer, RoutedModesWriteOnlyThroughPresentPairs)
{
    for (Mixer::Routine routine : {Mixer::Routine::Routed, Mixer::Routine::RoutedUnthreaded}) {
        zul::refptr<Mixer> mixer(new Mixer(2));
        auto channels = fill(*mixer, 2);
        for (auto& c : channels)
            c.crossfader->setProcessing(ChannelCrossfader::Processing::Copy);
        mixer->setSampleRate(44100.0f);
        mixer->startThreads();
        mixer->setRoutine(routine);
        // The second channel's pair is missing (mono device) and the preview pair is out of range.
        mixer->setPreviewOutputIndex(7);
        StereoBlock first(64);
        float* outs[4] = {first.left.data(), first.right.data(), nullptr, nullptr};
        float* none[2] = {nullptr, nullptr};
        mixer->process(none, outs, none, none, none, none, none, 64);
        EXPECT_NE(first.left[10], 0.0f);
        EXPECT_EQ(channels[1].source->m_otherThreadBlocks.load(), 0);
        // No outputs at all: nothing is rendered and nothing crashes.
        mixer->process(none, nullptr, none, none, none, none, none, 64);
    }
}

TEST(Mixer, LongBlocksAreRenderedInSlices)
{
    zul::refptr<Mixer> whole(new Mixer(1));
    zul::refptr<Mixer> sliced(new Mixer(1));
    fill(*whole, 1);
    fill(*sliced, 1);
    whole->setSampleRate(48000.0f);
    sliced->setSampleRate(48000.0f);
    const int frames = Mixer::MaxBlockFrames * 2 + 100;
    StereoBlock big = run(*sliced, 1, frames);
    StereoBlock reference(frames);
    float* none[2] = {nullptr, nullptr};
    for (int done = 0; done < frames; done += 300) {
        const int n = std::min(300, frames - done);
        float* main[2] = {reference.left.data() + done, reference.right.data() + done};
        whole->process(main, nullptr, none, none, none, none, none, n);
    }
    for (int i = 0; i < frames; ++i)
        ASSERT_NEAR(big.left[i], reference.left[i], 1e-6f) << i;
}

TEST(Mixer, SampleRateReachesEveryChainOnceUnlessForced)
{
    zul::refptr<Mixer> mixer(new Mixer(4));
    mixer->setSampleRate(48000.0f);
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_EQ(mixer->streamInfo(i)->getSampleRate(), 48000.0f) << i;
    EXPECT_EQ(mixer->channel(3)->streamInfo(), mixer->streamInfo(3));
    EXPECT_EQ(mixer->mainChannel()->streamInfo(), mixer->streamInfo(4));
    // The same rate again leaves the chains alone: a chain given another description keeps it.
    mixer->channel(0)->setStreamInfo(mixer->streamInfo(7));
    mixer->setSampleRate(48000.0f);
    EXPECT_EQ(mixer->channel(0)->streamInfo(), mixer->streamInfo(7));
    mixer->forceStreamUpdate();
    mixer->setSampleRate(48000.0f);
    EXPECT_EQ(mixer->channel(0)->streamInfo(), mixer->streamInfo(0));
}

} // namespace
