// The DJ effect control through the real property tree of a mixer: type changes, the switches,
// the knob-target lists and the deck's tempo, heard on the mixer's main output.

#include "ControlTestSupport.h"

#include "didiro/events/EventManager.h"
#include "didiro/mixer/ChannelDJFx.h"
#include "didiro/mixer/DJFxControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace controltest;

class DJFxControls : public MixerFixture
{
protected:
    // A mixer whose channels carry the DJ effect, channel 1 playing an impulse at 4800; deck 1
    // runs at 120 BPM.
    void buildWithEffect()
    {
        enable({"DJFx"});
        property("/Didiro/Deck1/CurrentMixerBPM")
            ->setState(
                State::makeNormalizedFloat("%.1f", 0, nullptr, 0.25f, 0.25f, 60.0f, 300.0f, 0.0f));
        build(0.5, 0.0);
        sources[0]->impulseAt = 4800;
        fx = control->channelControl(0)->djFxControl();
        ASSERT_TRUE(fx);
        path = channel(0) + "/DJFx/";
    }
    void afterBlock(int) override
    {
        for (int i = 0; i < 2; ++i)
            control->channelControl(unsigned(i))->djFxControl()->stage()->idle();
    }
    void setIndex(const std::string& name, int index)
    {
        auto t = property(path + name)->translatorAs<StringListTranslator>();
        ASSERT_TRUE(t) << name;
        t->setIndex(index);
    }
    int index(const std::string& name) const
    {
        auto t = property(path + name)->translatorAs<StringListTranslator>();
        return t ? t->index() : -1;
    }
    QStringList entries(const std::string& name) const
    {
        auto t = property(path + name)->translatorAs<StringListTranslator>();
        return t ? t->entries() : QStringList();
    }
    int queued() const { return fx->events()->queuedEventCount(); }

    DJFxControl* fx = nullptr;
    std::string path;
};

TEST_F(DJFxControls, TheStageSitsInSlotNineAndStartsAsNone)
{
    buildWithEffect();
    EXPECT_EQ(mixer->channel(0)->dsp(MixerChannelControl::DJFxIndex), fx->stage());
    EXPECT_EQ(entries("Type"), DJFxControl::typeNames());
    EXPECT_EQ(index("Rate"), 6);
    EXPECT_EQ(entries("Rate").at(6), "3/4");
    EXPECT_FALSE(flag(path + "Active"));
    EXPECT_TRUE(flag(path + "Assigned"));
    EXPECT_FLOAT_EQ(normalized(path + "Amount"), 0.5f);
    EXPECT_FLOAT_EQ(normalized(path + "Mix"), 0.5f);
    EXPECT_TRUE(fx->stage()->unitsAvailable());
    // "Active" alone turns nothing on while the type is None: the channel passes unchanged.
    setFlag(path + "Active", true);
    const Outputs out = run(40);
    EXPECT_EQ(fx->stage()->type(), DJFxInterface::None);
    const float dry = *std::max_element(out.mainLeft.begin(), out.mainLeft.end());
    EXPECT_GT(dry, 0.0f);
    const auto loud = std::count_if(out.mainLeft.begin(), out.mainLeft.end(),
                                    [](float v) { return std::fabs(v) > 1e-6f; });
    EXPECT_EQ(loud, 1);
}

TEST_F(DJFxControls, ATypeChangeSwitchesOffAndResetsTheKnobs)
{
    buildWithEffect();
    setNormalized(path + "Amount", 0.9f);
    setIndex("Rate", 2);
    setFlag(path + "Active", true);
    setIndex("Type", DJFxInterface::Echo);
    EXPECT_EQ(fx->currentType(), DJFxInterface::Echo);
    EXPECT_FALSE(flag(path + "Active"));
    EXPECT_FALSE(flag(path + "Assigned"));
    EXPECT_FLOAT_EQ(normalized(path + "Amount"), 0.5f);
    EXPECT_EQ(index("Rate"), 6);
    // Knob 2 on the Amount: the active name is the type's first.
    EXPECT_EQ(entries("ActiveParameter"), QStringList({"Feedback", "Beats"}));
    EXPECT_EQ(index("ActiveParameter"), 0);
    EXPECT_EQ(index("PassiveParameter"), 1);
    setFlag(path + "Knob2Target", false);
    EXPECT_EQ(index("ActiveParameter"), 1);
    EXPECT_EQ(index("PassiveParameter"), 0);

    const struct
    {
        DJFxInterface::FxType type;
        const char* active;
        const char* passive;
    } names[] = {{DJFxInterface::Crush, "Amount", "-"},
                 {DJFxInterface::Reverb, "Decay", "-"},
                 {DJFxInterface::BeatBreak, "Pattern", "Beats"},
                 {DJFxInterface::Flanger, "-", "Beats"}};
    for (const auto& n : names) {
        setIndex("Type", n.type);
        EXPECT_EQ(entries("ActiveParameter"), QStringList({n.active, n.passive})) << n.type;
    }

    // The selected type again posts nothing and leaves the switches alone.
    run(1);
    setFlag(path + "Assigned", true);
    setFlag(path + "Active", true);
    run(1);
    ASSERT_EQ(queued(), 0);
    setIndex("Type", DJFxInterface::Flanger);
    EXPECT_EQ(queued(), 0);
    EXPECT_TRUE(flag(path + "Active"));
    run(1);
    EXPECT_TRUE(fx->stage()->isOn());
}

TEST_F(DJFxControls, AnEchoSwitchedOnRepeatsAtTheDecksTempoAndFollowsIt)
{
    buildWithEffect();
    setIndex("Type", DJFxInterface::Echo);
    setIndex("Rate", 4);                  // 1/4 beat: 6000 frames at 120 BPM
    setNormalized(path + "Amount", 1.0f); // -3 dB per repeat
    setFlag(path + "Assigned", true);
    setFlag(path + "Active", true);
    const Outputs out = run(4800 / kFrames + 4 * 6000 / kFrames + 2);
    EXPECT_TRUE(fx->stage()->isOn());
    const auto first = std::max_element(out.mainLeft.begin(), out.mainLeft.begin() + 6000);
    const size_t at = size_t(first - out.mainLeft.begin());
    const double dry = *first;
    ASSERT_GT(dry, 0.0);
    // Mix 0.5: the impulse at 1.5 x its dry level, then 0.5, 0.5 x -3 dB, ... one frame more
    // apart per repeat.
    const double repeat1 = out.mainLeft[at + 6000];
    const double repeat2 = out.mainLeft[at + 12001];
    const double repeat3 = out.mainLeft[at + 18002];
    EXPECT_NEAR(repeat1 / dry, 0.5 / 1.5, 1e-4);
    EXPECT_NEAR(repeat2 / repeat1, 0.70794576, 1e-4);
    EXPECT_NEAR(repeat3 / repeat2, 0.70794576, 1e-4);

    // The deck's tempo alone re-sends the rate: 150 BPM gives 4800 frames.
    setNormalized("/Didiro/Deck1/CurrentMixerBPM", 0.375f);
    run(1);
    EXPECT_EQ(fx->stage()->echo().targetDelay(), 4800);

    // Switched off, the echo keeps its mix and closes its input; "Assigned" off alone suffices.
    setFlag(path + "Assigned", false);
    run(1);
    EXPECT_FALSE(fx->stage()->isOn());
    EXPECT_FLOAT_EQ(fx->stage()->mix().current(), 0.5f);
    EXPECT_EQ(fx->stage()->inputGate().target(), 0.0f);
}

TEST_F(DJFxControls, AnUnknownTypeOrRateIsRefusedAndCounted)
{
    buildWithEffect();
    setIndex("Type", DJFxInterface::Echo);
    run(1);
    // A remote state with more entries than the control knows.
    QStringList types = DJFxControl::typeNames();
    types << "Unknown";
    property(path + "Type")->setState(State::makeStringList(15, 0, types, false));
    QStringList rates = DJFxControl::rateNames();
    rates << "64";
    property(path + "Rate")->setState(State::makeStringList(13, 6, rates, false));
    EXPECT_EQ(fx->refusedValues(), 2u);
    EXPECT_EQ(fx->currentType(), DJFxInterface::Echo);
    run(1);
    EXPECT_EQ(fx->stage()->type(), DJFxInterface::Echo);
}

} // namespace
