// The chain: own output, sources, stage list publication, bypass crossfades, enabling, input
// channel counts and blocks larger than the buffers, with real stages and real threads.
#include "didiro/mixer/AudioBuffer.h"
#include "didiro/mixer/AudioDelegate.h"
#include "didiro/mixer/ChannelCrossfader.h"
#include "didiro/mixer/ChannelMeter.h"
#include "didiro/mixer/DspChain.h"
#include "didiro/mixer/SyncableDspChain.h"
#include "didiro/mixer/MixerChannel.h"
#include "didiro/yqStreamInfo.h"
#include "didiro/mixer/tests/DspTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using didirotest::StereoBlock;
using zul::refptr;

namespace {

constexpr int kChainFrames = 64;
constexpr float kCurve0AtCentre = 0.50626f;

// A stage whose processed signal is the input times 0.50626 (crossfader curve 0 at its centre).
refptr<ChannelCrossfader> makeHalfGainStage()
{
    refptr<ChannelCrossfader> stage(new ChannelCrossfader());
    stage->setCurve(0);
    stage->setPosition(64);
    stage->gain().jumpTo(stage->targetGain());
    stage->setProcessing(ChannelCrossfader::Processing::ApplyGain);
    return stage;
}

// A source delegate whose buffer holds a constant on both channels.
refptr<zul::AudioDelegate> makeConstantSource(float value)
{
    refptr<zul::AudioBuffer> buffer(new zul::AudioBuffer());
    for (int c = 0; c < 2; ++c)
        std::fill(buffer->channel(c), buffer->channel(c) + buffer->frames(), value);
    return refptr<zul::AudioDelegate>(new zul::AudioDelegate(buffer));
}

class DspChainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        info = didirotest::makeStream(48000.0f, kChainFrames);
        chain = new MixerChannel();
        chain->setStreamInfo(info.get());
    }

    // Runs one block without input into the chain's own buffer and returns its left channel.
    std::vector<float> runBlock()
    {
        float** out = chain->outputBuffer()->channels();
        int context = 0;
        chain->process(0, nullptr, 2, out, kChainFrames, &context, 0);
        return std::vector<float>(out[0], out[0] + kChainFrames);
    }

    std::unique_ptr<yqStreamInfo> info;
    refptr<MixerChannel> chain;
};

TEST_F(DspChainTest, EmptyChainProducesSilenceInItsOwnBuffer)
{
    zul::AudioBuffer* own = chain->outputBuffer();
    for (int c = 0; c < 2; ++c)
        std::fill(own->channel(c), own->channel(c) + own->frames(), 0.75f);
    const std::vector<float> out = runBlock();
    for (float v : out)
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(own->channel(1)[own->frames() - 1], 0.0f);
}

TEST_F(DspChainTest, StageAtHighIndexCreatesEmptyIndicesThatAreSkipped)
{
    chain->addSource(makeConstantSource(1.0f));
    refptr<ChannelCrossfader> stage = makeHalfGainStage();
    ASSERT_TRUE(chain->setDsp(stage.get(), 7));
    EXPECT_EQ(chain->stageCount(), 8u);
    for (unsigned i = 0; i < 7; ++i)
        EXPECT_EQ(chain->dsp(i), nullptr);
    EXPECT_EQ(chain->dsp(7), stage.get());
    // Putting it in prepared it with the chain's stream.
    EXPECT_EQ(stage->streamInfo(), info.get());

    ASSERT_TRUE(chain->setDsp(stage.get(), 7));
    EXPECT_EQ(chain->stageCount(), 8u);
    for (float v : runBlock())
        EXPECT_FLOAT_EQ(v, kCurve0AtCentre);

    EXPECT_FALSE(chain->setDsp(stage.get(), zul::DspChain::MaxStages));
    EXPECT_EQ(chain->stageCount(), 8u);
}

// Bypass switches: one block crossfades between processed (g) and dry (1) signal.
TEST_F(DspChainTest, BypassRequestsCrossfadeOverOneBlock)
{
    chain->addSource(makeConstantSource(1.0f));
    refptr<ChannelCrossfader> stage = makeHalfGainStage();
    chain->setDsp(stage.get(), 0);
    const float g = kCurve0AtCentre;
    const float n1 = float(kChainFrames + 1);

    struct Step
    {
        bool request;
        const char* what;
        float (*expected)(int j, float g, float n1);
        bool bypassedAfter;
    };
    const Step steps[] = {
        {false, "processed", [](int, float g, float) { return g; }, false},
        {true, "into bypass",
         [](int j, float g, float n1) { return 1.0f + (g - 1.0f) * (1.0f - float(j) / n1); }, true},
        {true, "bypassed", [](int, float, float) { return 1.0f; }, true},
        {false, "out of bypass",
         [](int j, float g, float n1) { return 1.0f + (g - 1.0f) * (float(j) / n1); }, false},
        {false, "processed again", [](int, float g, float) { return g; }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        stage->setBypassRequested(step.request);
        const std::vector<float> out = runBlock();
        for (int j = 0; j < kChainFrames; ++j)
            ASSERT_NEAR(out[size_t(j)], step.expected(j, g, n1), 1e-6f) << "sample " << j;
        EXPECT_EQ(stage->isBypassed(), step.bypassedAfter);
    }
}

TEST_F(DspChainTest, BypassedStageKeepsRunning)
{
    chain->addSource(makeConstantSource(0.5f));
    refptr<ChannelMeter> meter(new ChannelMeter());
    chain->setDsp(meter.get(), 0);
    meter->setBypassRequested(true);
    runBlock();
    runBlock();
    ASSERT_TRUE(meter->isBypassed());
    EXPECT_FLOAT_EQ(meter->leftLevel(), 0.5f);
    for (float v : runBlock())
        EXPECT_FLOAT_EQ(v, 0.5f);
}

TEST_F(DspChainTest, ReplacingABypassedStageFadesTheNewStageIn)
{
    chain->addSource(makeConstantSource(1.0f));
    refptr<ChannelCrossfader> first = makeHalfGainStage();
    chain->setDsp(first.get(), 0);
    first->setBypassRequested(true);
    runBlock();
    runBlock();
    ASSERT_TRUE(first->isBypassed());

    refptr<ChannelCrossfader> second = makeHalfGainStage();
    chain->setDsp(second.get(), 0);
    const std::vector<float> out = runBlock();
    for (int j = 0; j < kChainFrames; ++j)
        EXPECT_NEAR(out[size_t(j)],
                    1.0f + (kCurve0AtCentre - 1.0f) * (float(j) / float(kChainFrames + 1)), 1e-6f);
    EXPECT_FALSE(second->isBypassed());
    for (float v : runBlock())
        EXPECT_FLOAT_EQ(v, kCurve0AtCentre);
}

TEST_F(DspChainTest, DisablingIsImmediateAndReEnablingUnderAnotherRatePrepares)
{
    chain->addSource(makeConstantSource(1.0f));
    refptr<ChannelCrossfader> stage = makeHalfGainStage();
    chain->setDsp(stage.get(), 0);
    runBlock();
    stage->setEnabled(false);
    for (float v : runBlock())
        EXPECT_FLOAT_EQ(v, 1.0f);

    // Meanwhile somebody prepared the stage for another stream.
    std::unique_ptr<yqStreamInfo> other = didirotest::makeStream(44100.0f, kChainFrames);
    stage->setStreamInfo(other.get());
    ASSERT_EQ(stage->sampleRate(), 44100.0f);
    stage->setEnabled(true);
    for (float v : runBlock())
        EXPECT_FLOAT_EQ(v, kCurve0AtCentre);
    EXPECT_EQ(stage->sampleRate(), 48000.0f);
    EXPECT_EQ(stage->streamInfo(), info.get());
}

TEST_F(DspChainTest, InputChannelCountsDecideWhatTheFirstStageSees)
{
    refptr<ChannelCrossfader> copy(new ChannelCrossfader()); // copies input to output
    chain->setDsp(copy.get(), 0);
    StereoBlock in(kChainFrames);
    for (int i = 0; i < kChainFrames; ++i) {
        in.left[size_t(i)] = float(i);
        in.right[size_t(i)] = -float(i);
    }
    float* three[3] = {in.left.data(), in.right.data(), in.left.data()};

    struct Case
    {
        int inputCount;
        float** input;
        float expectedLeft5;
        float expectedRight5;
    };
    const Case cases[] = {
        {1, in.channels(), 5.0f, 5.0f},  // mono: the one channel on both sides
        {2, in.channels(), 5.0f, -5.0f}, // stereo: as it is
        {3, three, 0.0f, 0.0f},          // three channels: no stage runs
        {0, nullptr, 0.0f, 0.0f},        // no input: the stage works on the (silent) output
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inputCount);
        float** out = chain->outputBuffer()->channels();
        int context = 0;
        chain->process(c.inputCount, c.input, 2, out, kChainFrames, &context, 0);
        EXPECT_EQ(out[0][5], c.expectedLeft5);
        EXPECT_EQ(out[1][5], c.expectedRight5);
    }
}

TEST_F(DspChainTest, ChainInputReachesTheOutputPastABypassedOrDisabledFirstStage)
{
    // The cue chain's way: the main mix as input, the first stage switched out.
    refptr<ChannelCrossfader> half = makeHalfGainStage();
    chain->setDsp(half.get(), 0);
    StereoBlock in(kChainFrames);
    for (int i = 0; i < kChainFrames; ++i) {
        in.left[size_t(i)] = 0.5f;
        in.right[size_t(i)] = -0.5f;
    }
    float** out = chain->outputBuffer()->channels();
    auto run = [&] {
        int context = 0;
        chain->process(2, in.channels(), 2, out, kChainFrames, &context, 0);
    };
    run();
    EXPECT_FLOAT_EQ(out[0][10], 0.5f * kCurve0AtCentre);
    half->setBypassRequested(true);
    run(); // fades from the processed to the unprocessed signal
    EXPECT_FLOAT_EQ(out[0][0], 0.5f * kCurve0AtCentre);
    EXPECT_GT(out[0][kChainFrames - 1], 0.49f);
    run();
    EXPECT_EQ(out[0][10], 0.5f);
    EXPECT_EQ(out[1][10], -0.5f);
    half->setBypassRequested(false);
    half->setEnabled(false);
    run();
    EXPECT_EQ(out[0][10], 0.5f);
    EXPECT_EQ(out[1][10], -0.5f);
}

TEST_F(DspChainTest, SourcesRampLinearlyTowardTheirTargetGain)
{
    refptr<zul::AudioDelegate> source = makeConstantSource(1.0f);
    chain->addSource(source);
    source->setTargetGain(0, 0.0f);
    const float step = 32.0f / 48000.0f; // min(32 / rate, 1 / block size)
    const std::vector<float> out = runBlock();
    for (int i = 0; i < kChainFrames; ++i)
        ASSERT_NEAR(out[size_t(i)], 1.0f - float(i) * step, 1e-5f);
    EXPECT_NEAR(source->currentGain(0), 1.0f - float(kChainFrames) * step, 1e-5f);
    // The right channel's gain did not move.
    EXPECT_EQ(source->currentGain(1), 1.0f);

    // A gain that has arrived at 0 adds nothing.
    source->setTargetGain(1, 0.0f);
    for (int b = 0; b < 2000; ++b)
        runBlock();
    EXPECT_EQ(source->currentGain(0), 0.0f);
    for (float v : runBlock())
        EXPECT_EQ(v, 0.0f);
}

TEST_F(DspChainTest, BlocksLargerThanTheBuffersAreProcessedInSlices)
{
    refptr<ChannelCrossfader> stage = makeHalfGainStage();
    chain->setDsp(stage.get(), 0);
    const int frames = 2500; // more than the 1024-frame scratch buffer
    StereoBlock in(frames, 1.0f);
    StereoBlock out(frames, 9.0f);
    int context = 0;
    chain->process(2, in.channels(), 2, out.channels(), frames, &context, 0);
    for (int i = 0; i < frames; ++i)
        ASSERT_FLOAT_EQ(out.right[size_t(i)], kCurve0AtCentre) << i;
}

// The audio side keeps processing on its own thread while the control side publishes stages
// and sources; every publication reaches the audio side and nothing is torn.
TEST_F(DspChainTest, PublishingWhileAnotherThreadProcesses)
{
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::vector<float> last(kChainFrames);
    std::thread audio([&] {
        float** out = chain->outputBuffer()->channels();
        while (!stop.load()) {
            int context = 0;
            chain->process(0, nullptr, 2, out, kChainFrames, &context, 0);
            for (int i = 0; i < kChainFrames; ++i)
                ASSERT_TRUE(std::isfinite(out[0][i]));
            last.assign(out[0], out[0] + kChainFrames);
            blocks.fetch_add(1);
        }
    });

    chain->addSource(makeConstantSource(1.0f));
    refptr<ChannelCrossfader> a = makeHalfGainStage();
    refptr<ChannelCrossfader> b = makeHalfGainStage();
    chain->setDsp(a.get(), 0);
    chain->setDsp(b.get(), 2);
    const int seen = blocks.load();
    while (blocks.load() < seen + 3)
        std::this_thread::yield();
    stop.store(true);
    audio.join();
    for (float v : last)
        EXPECT_NEAR(v, kCurve0AtCentre * kCurve0AtCentre, 1e-6f);
}

// A stage that holds the audio side inside its walk of the stage list until it is let go.
class GateStage : public zul::Dsp
{
public:
    int process(int, float**, int, float**, int frameCount, int*, int) override
    {
        inside.store(true);
        while (!open.load())
            std::this_thread::yield();
        return frameCount;
    }
    std::atomic<bool> inside{false};
    std::atomic<bool> open{false};
};

// Publishing never waits while the audio side is outside the chain; while the audio side walks a
// list older than the last publication, the next publication waits for the walk to end (and
// no longer than that).
TEST_F(DspChainTest, PublishingWaitsOnlyForAWalkOfAnOlderList)
{
    for (int i = 0; i < 50; ++i) {
        refptr<ChannelCrossfader> stage = makeHalfGainStage();
        chain->setDsp(stage.get(), 1);
        chain->addSource(makeConstantSource(0.5f));
    }
    runBlock();
    EXPECT_EQ(chain->publishWaits(), 0);

    refptr<GateStage> gate(new GateStage);
    chain->setDsp(gate.get(), 0);
    std::thread audio([&] { runBlock(); });
    while (!gate->inside.load())
        std::this_thread::yield();
    // The audio side walks the latest list: this publication replaces the other one at once.
    refptr<ChannelCrossfader> first = makeHalfGainStage();
    chain->setDsp(first.get(), 2);
    EXPECT_EQ(chain->publishWaits(), 0);
    // Now the audio side walks an older list: the next one waits until the walk ends.
    std::atomic<bool> published{false};
    std::thread control([&] {
        refptr<ChannelCrossfader> second = makeHalfGainStage();
        chain->setDsp(second.get(), 3);
        published.store(true);
    });
    while (chain->publishWaits() == 0)
        std::this_thread::yield();
    EXPECT_FALSE(published.load());
    gate->open.store(true);
    audio.join();
    control.join();
    EXPECT_TRUE(published.load());
}

// A follower chain as the cue channel's metronome is one, without a clock of its own.
class FollowerChain : public zul::SyncableDspChain
{
public:
    double tempo() const override { return 0.0; }
    void sync(const refptr<zul::SyncInfo>&, bool, uint32_t) override {}
};

TEST_F(DspChainTest, ASyncableChainHandsItsStagesItsOwnDescriptionWithTheUpstreamTempo)
{
    refptr<FollowerChain> follower(new FollowerChain);
    refptr<ChannelCrossfader> stage = makeHalfGainStage();
    follower->setDsp(stage.get(), 0);
    info->setTempo(128.0);
    follower->setStreamInfo(info.get());
    ASSERT_TRUE(follower->streamInfo());
    EXPECT_NE(follower->streamInfo(), info.get());
    EXPECT_DOUBLE_EQ(follower->streamInfo()->getTempo(), 128.0);
    EXPECT_FLOAT_EQ(follower->streamInfo()->getSampleRate(), 48000.0f);
    EXPECT_EQ(stage->streamInfo(), follower->streamInfo()) << "not the upstream description";
    EXPECT_TRUE(follower->streamInfoChanged());
}

} // namespace
