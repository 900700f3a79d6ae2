// The wash sweep effect: the knob's mapping onto the echo, and the echo heard on a mixer's main
// output at the deck's tempo, recorded while the knob was centred.

#include "ControlTestSupport.h"

#include "didiro/mixer/ChannelWash.h"
#include "didiro/mixer/SweepFxControl.h"
#include "didiro/mixer/WashControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace controltest;

float decibels(float db)
{
    return std::pow(10.0f, db / 20.0f);
}

class Wash : public MixerFixture
{
protected:
    void buildWash()
    {
        enable({"SweepFx", "SweepFx/Wash"});
        property("/Didiro/Deck1/CurrentMixerBPM")
            ->setState(
                State::makeNormalizedFloat("%.1f", 0, nullptr, 0.25f, 0.25f, 60.0f, 300.0f, 0.0f));
        build(0.5, 0.0);
        wash = control->channelControl(0)->washControl();
        ASSERT_TRUE(wash);
        stage = wash->washStage();
        sweep = channel(0) + "/SweepFx/";
    }

    WashControl* wash = nullptr;
    ChannelWash* stage = nullptr;
    std::string sweep;
};

TEST_F(Wash, TheKnobSetsEchoTimeFeedbackAndLevels)
{
    buildWash();
    const float* s1 = ChannelWash::SlowCurve;
    const float* s2 = ChannelWash::FastCurve;
    const struct
    {
        float knob;
        float beats;
        float feedback;
        float dry, wet;
        bool bypassed;
    } cases[] = {
        {1.0f, 1.0f, decibels(-12.0f + 7.8f), 0.0f, 1.0f, false},
        {0.0f, 0.5f, decibels(-12.0f + 0.1f * std::floor(90.0f * (s1[126] * 0.31875f + 0.5f))),
         0.0f, 1.0f, false},
        {0.47f, 0.5f, 0.4216965f, 1.0f - s1[60], s2[60], false},
        {0.75f, 1.0f, decibels(-12.0f + 0.1f * std::floor(90.0f * (s1[64] * 0.4f + 0.475f))),
         1.0f - s1[64], s2[64], false},
        {0.5f, 1.0f, 0.25118864f, 1.0f, 0.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.knob);
        wash->setValue(c.knob);
        EXPECT_FLOAT_EQ(stage->beats(), c.beats);
        EXPECT_NEAR(stage->echo().feedback().target(), c.feedback, 1e-5f);
        EXPECT_FLOAT_EQ(stage->dry().target(), c.dry);
        EXPECT_FLOAT_EQ(stage->wet().target(), c.wet);
        EXPECT_FLOAT_EQ(stage->echo().passThrough().target(), c.bypassed ? 0.0f : c.wet);
        EXPECT_EQ(stage->isWashBypassed(), c.bypassed);
    }
    EXPECT_FLOAT_EQ(stage->tempo(), 120.0f);
    setNormalized("/Didiro/Deck1/CurrentMixerBPM", 0.375f);
    EXPECT_FLOAT_EQ(stage->tempo(), 150.0f);
}

TEST_F(Wash, AWashEchoesWhatWasPlayedWhileCentredAndTypeZeroForgetsIt)
{
    buildWash();
    setInt(sweep + "Type", SweepFxControl::Wash);
    sources[0]->impulseAt = 4800;
    Outputs out = run(40); // centred: the wash passes and records
    const auto dryAt = std::max_element(out.mainLeft.begin(), out.mainLeft.end());
    const size_t at = size_t(dryAt - out.mainLeft.begin());
    const double dry = *dryAt;
    ASSERT_GT(dry, 0.0);
    EXPECT_EQ(std::count_if(out.mainLeft.begin(), out.mainLeft.end(),
                            [](float v) { return std::fabs(v) > 1e-6f; }),
              1);

    // Knob to the right end: one-beat (24000-frame) echoes at full wet, dry gone, -4.2 dB
    // feedback.
    setNormalized(sweep + "Value", 1.0f);
    const Outputs more = run(200);
    out.mainLeft.insert(out.mainLeft.end(), more.mainLeft.begin(), more.mainLeft.end());
    EXPECT_NEAR(out.mainLeft[at + 24000] / dry, 1.0, 1e-4);
    EXPECT_NEAR(out.mainLeft[at + 48001] / out.mainLeft[at + 24000], decibels(-4.2f), 1e-4);

    // Type 0 empties the echo; the wash at the right end again finds nothing to repeat.
    setInt(sweep + "Type", 0);
    run(2);
    setInt(sweep + "Type", SweepFxControl::Wash);
    const Outputs after = run(200);
    EXPECT_LT(*std::max_element(after.mainLeft.begin(), after.mainLeft.end(),
                                [](float a, float b) { return std::fabs(a) < std::fabs(b); }),
              1e-6f);

    // Back to the centre: the wet fades and the channel passes unchanged.
    setNormalized(sweep + "Value", 0.5f);
    run(4);
    EXPECT_TRUE(stage->isWashBypassed());
    EXPECT_TRUE(stage->wet().isSettled());
    EXPECT_EQ(stage->wet().current(), 0.0f);
}

} // namespace
