// The didiro with the real timer and mixer: its idle tick runs deferred calls and time receivers,
// and its audio block renders the mixer onto device buffers and accounts the block on the timer.
#include "GuiFixture.h"

#include "app/BrellixDidiroBuilder.h"
#include "didiro/BrellixTimer.h"
#include "didiro/mixer/Dsp.h"
#include "didiro/mixer/Mixer.h"
#include "didiro/mixer/MixerChannel.h"
#include "didiro/mixer/MixerControl.h"

#include <vector>

using namespace guitest;

namespace {

// A deck stand-in on channel 0: a constant level on both sides.
class Level : public zul::Dsp
{
public:
    int process(int, float**, int outputCount, float** output, int frames, int*, int start) override
    {
        for (int c = 0; c < outputCount && c < 2; ++c) {
            for (int i = 0; i < frames; ++i)
                output[c][start + i] = 0.25f;
        }
        return 0;
    }
};

class DidiroAudioBlockTest : public GuiFixture
{
protected:
    void buildWithTimer()
    {
        timer = zul::refptr<BrellixTimer>(new BrellixTimer(map.get(), 2));
        BrellixDidiroBuilder::Inputs inputs;
        inputs.stateMap = map.get();
        inputs.audioInfo = &audioInfo;
        inputs.timer = timer.get();
        didiro = BrellixDidiroBuilder::build(inputs).didiro;
        ASSERT_TRUE(didiro);
        ASSERT_TRUE(didiro->mixer);
    }
    zul::refptr<BrellixTimer> timer;
};

TEST_F(DidiroAudioBlockTest, IdleTickRunsDeferredCallsInOrder)
{
    buildWithTimer();
    std::vector<int> order;
    for (int i = 0; i < 3; ++i)
        pushDeferredTask(timer.get(), [&order, i] { order.push_back(i); });
    didiro->idle();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    didiro->idle();
    EXPECT_EQ(order.size(), 3u);
}

TEST_F(DidiroAudioBlockTest, AudioBlockRendersTheMixerAndAccountsTheTime)
{
    buildWithTimer();
    zul::refptr<Level> level(new Level);
    didiro->mixer->channel(0)->setDsp(level.get(), 0);
    // Internal mixing with the worker: channel 0 on this thread, channel 1 (silent) on the worker.
    didiro->mixer->setRoutine(Mixer::Routine::InternalMix);
    const int frames = 441;
    std::vector<float> left(frames), right(frames), cueL(frames), cueR(frames);
    float* main[2] = {left.data(), right.data()};
    float* cue[2] = {cueL.data(), cueR.data()};
    float* none[2] = {nullptr, nullptr};
    float* channelOuts[4] = {nullptr, nullptr, nullptr, nullptr};
    const double before = timer->didiroTime();
    didiro->process(main, channelOuts, cue, none, none, none, none, frames);
    EXPECT_TRUE(didiro->processingStarted());
    EXPECT_NEAR(timer->didiroTime() - before, double(frames) / didiro->sampleRate(), 1e-9);
    EXPECT_FLOAT_EQ(left[frames / 2], 0.25f);
    EXPECT_FLOAT_EQ(right[frames / 2], 0.25f);
    // A block longer than 0.1 s asks for the fallback clock, and the next idle tick starts it.
    std::vector<float> longLeft(8000), longRight(8000);
    float* longMain[2] = {longLeft.data(), longRight.data()};
    didiro->process(longMain, channelOuts, none, none, none, none, none, int(longLeft.size()));
    EXPECT_TRUE(timer->fallbackRequested());
    didiro->idle();
    EXPECT_TRUE(timer->fallbackRunning());
}

TEST_F(DidiroAudioBlockTest, MidiPanicWhileTheIdleTicksStall)
{
    buildWithTimer();
    auto panic = translator<TwoStateTranslator>("/Didiro/MidiPanic");
    ASSERT_TRUE(panic);
    EXPECT_FALSE(panic->state());
    struct Step
    {
        double seconds; // didiro time before the tick
        bool panic;
    };
    // Smoothed: 0.4 x delta + 0.6 x previous.
    const Step steps[] = {{1.0, false}, {20.0, true}, {2.0, true}, {0.035, false}, {0.035, false}};
    for (const Step& step : steps) {
        timer->accountBlock(step.seconds);
        didiro->idle();
        EXPECT_EQ(panic->state(), step.panic) << "smoothed " << didiro->smoothedTickInterval();
    }
}

} // namespace
