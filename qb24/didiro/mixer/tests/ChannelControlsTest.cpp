// The mixer's controls on a real state map, one reaction at a time: the trim and its automatic
// gain, the dual filter's knob and preferences, the sweep control's choice of effect, the
// equalizer's tables and preferences, the crossfader's sides, the cue mix, the metronome and its
// sync group, volume, limiter and meter controls; and their teardown in any order.
#include "didiro/mixer/ChannelCrossfader.h"
#include "didiro/mixer/ChannelCrossfaderControl.h"
#include "didiro/mixer/ChannelDualFilter.h"
#include "didiro/mixer/ChannelEqualizer.h"
#include "didiro/mixer/ChannelEqualizerISO.h"
#include "didiro/mixer/ChannelEqualizerNorm.h"
#include "didiro/mixer/ChannelLimiter.h"
#include "didiro/mixer/ChannelMeter.h"
#include "didiro/mixer/ChannelMetronome.h"
#include "didiro/mixer/ChannelSweepFx.h"
#include "didiro/mixer/ChannelWash.h"
#include "didiro/Constants.h"
#include "didiro/mixer/CueChannel.h"
#include "didiro/mixer/CueChannelControl.h"
#include "didiro/mixer/CueMetronomeControl.h"
#include "didiro/mixer/CueMix.h"
#include "didiro/mixer/CueMixControl.h"
#include "didiro/mixer/DJFxControl.h"
#include "didiro/mixer/DualFilterControl.h"
#include "didiro/mixer/EqualizerControl.h"
#include "didiro/mixer/LimiterControl.h"
#include "didiro/mixer/MainChannel.h"
#include "didiro/mixer/MainChannelControl.h"
#include "didiro/mixer/MeterControl.h"
#include "didiro/mixer/MixerChannel.h"
#include "didiro/mixer/SideChainSenderDsp.h"
#include "didiro/mixer/SweepFxControl.h"
#include "didiro/SyncGroup.h"
#include "didiro/mixer/TrimControl.h"
#include "didiro/mixer/VolumeControl.h"
#include "didiro/mixer/WashControl.h"
#include "didiro/mixer/ZoneChannelControl.h"
#include "didiro/mixer/djfx/FaderCurveTable.h"
#include "didiro/mixer/djfx/TrimTableWM55.h"
#include "didiro/mixer/tests/ControlTestSupport.h"
#include "didiro/yqStreamInfo.h"
#include "statemap/translators/MeterTranslator.h"
#include "statemap/translators/StringTranslator.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace controltest;

namespace {

class ChannelControls : public MixerFixture
{
};

TEST_F(ChannelControls, TrimKnobAndAutomaticGain)
{
    enable({"Trim"});
    build();
    MixerChannelControl* channel0 = control->channelControl(0);
    TrimControl* trim = channel0->trimControl();
    ASSERT_TRUE(trim);
    EXPECT_EQ(mixer->channel(0)->dsp(MixerChannelControl::TrimIndex), trim->fader());
    EXPECT_FLOAT_EQ(trim->fader()->targetGain(), TrimTableWM55::instance()[64]);
    const std::string knob = channel(0) + "/Trim/Knob";
    setInt(knob, 0);
    EXPECT_EQ(trim->fader()->targetGain(), 0.0f);
    setInt(knob, 127);
    EXPECT_FLOAT_EQ(trim->fader()->targetGain(), TrimTableWM55::instance()[127]);

    // The highest position whose gain does not exceed 0.3 / level.
    auto highestNotAbove = [](double target) {
        int best = 0;
        for (int k = 0; k < 128; ++k) {
            if (TrimTableWM55::instance()[k] <= target)
                best = k;
        }
        return best;
    };
    struct Case
    {
        bool preference; // "/Client/Preferences/AutoGain"
        float level;
        int expected; // -1: the knob keeps 50
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {{true, 0.3f, highestNotAbove(1.0)},
                          {true, 0.1f, highestNotAbove(3.0)},
                          {true, 1.0f, highestNotAbove(0.3)},
                          {true, 1e-9f, 127},
                          {true, 1e9f, 0},
                          {true, 0.0f, -1},
                          {true, -0.5f, -1},
                          {true, nan, -1},
                          {false, 0.3f, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.preference << " " << c.level);
        makePreference("AutoGain", State::makeTwoState(c.preference, false, "Off", "On", true));
        setInt(knob, 50);
        channel0->applyAutoGain(c.level);
        EXPECT_EQ(intValue(knob), c.expected < 0 ? 50 : c.expected);
    }
    // A channel without a trim ignores the call.
    control->channelControl(1)->applyAutoGain(0.3f);
}

TEST_F(ChannelControls, DualFilterKnobPreferencesAndTables)
{
    // The preferences are created only after the control: it observes the empty properties.
    enable({"SweepFx", "SweepFx/DualFilter"});
    build();
    DualFilterControl* dual = control->channelControl(0)->dualFilterControl();
    ASSERT_TRUE(dual);
    ChannelDualFilter* filter = dual->filterStage();
    EXPECT_EQ(property("/Client/Preferences/DualFilterRes")->observerEntries(), 2);
    EXPECT_FLOAT_EQ(filter->didiro().level().coefficient(), 1.0f / 529.2f);
    EXPECT_FLOAT_EQ(filter->didiro().wet().coefficient(), 1.0f / 88.2f);

    const auto& c = DualFilterControl::cutoffTable();
    const float start[] = {60, 63, 66, 69, 72, 75, 79, 82, 86, 90};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(c[size_t(i)], start[i]) << i;
    EXPECT_EQ(c[64], 1094.0f);
    EXPECT_EQ(c[121], 14524.0f);
    EXPECT_EQ(c[125], 17414.0f);
    EXPECT_EQ(c[126], 18222.0f);
    EXPECT_EQ(c[127], 20000.0f);

    struct Case
    {
        float knob;
        bool centred, lowpass;
        float hz;
        bool atEnd;
    };
    const Case cases[] = {
        {0.25f, false, true, 1094.0f, false},   {0.75f, false, false, 1094.0f, false},
        {0.0f, false, true, 60.0f, false},      {1.0f, false, false, 17414.0f, true},
        {0.993f, false, false, 17414.0f, true}, {0.5f, true, false, 0.0f, false},
        {0.496f, true, false, 0.0f, false},     {0.51f, false, false, c[3], false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.knob);
        dual->setValue(k.knob);
        EXPECT_EQ(filter->isCentred(), k.centred);
        if (k.centred)
            continue;
        EXPECT_EQ(filter->isLowpassMode(), k.lowpass);
        EXPECT_EQ(k.lowpass ? filter->lowpassHz() : filter->highpassHz(), k.hz);
        if (!k.lowpass) {
            EXPECT_EQ(filter->isAtEnd(), k.atEnd);
        }
    }

    // The preferences arrive: resolution steps of 2.3 / 15, extremes kept audible ("Bleed").
    makePreference("DualFilterRes",
                   State::makeNormalizedFloat("%.0f", 0, nullptr, 1.0f, 0.6f, 0.0f, 15.0f, 1.0f));
    EXPECT_FLOAT_EQ(filter->q(), 3.0f);
    setNormalized("/Client/Preferences/DualFilterRes", 0.5f);
    EXPECT_NEAR(filter->q(), 1.9266667f, 1e-6f);
    makePreference("FilterExtremeType", State::makeTwoState(true, false, "Kill", "Bleed", true));
    EXPECT_TRUE(filter->endHold());
    // A reset of the node puts both preferences back to their defaults.
    dual->resetToDefault();
    EXPECT_FALSE(filter->endHold());
    EXPECT_NEAR(filter->q(), DualFilterControl::resonanceTable()[9], 1e-6f); // default 0.6
    // Controller flag changes (change type above 4) are not value changes.
    setNormalized("/Client/Preferences/DualFilterRes", 1.0f, 5);
    EXPECT_NEAR(filter->q(), DualFilterControl::resonanceTable()[9], 1e-6f);
}

TEST_F(ChannelControls, SweepTypeChoosesTheHeardEffect)
{
    enable({"SweepFx", "SweepFx/DualFilter", "SweepFx/Wash"});
    build();
    MixerChannelControl* channel0 = control->channelControl(0);
    SweepFxControl* sweep = channel0->sweepFxControl();
    ASSERT_TRUE(sweep);
    ChannelSweepFx* stage = sweep->stage();
    EXPECT_EQ(mixer->channel(0)->dsp(MixerChannelControl::SweepFxIndex), stage);
    ChannelDualFilter* filter = channel0->dualFilterControl()->filterStage();
    ChannelWash* wash = channel0->washControl()->washStage();
    EXPECT_EQ(stage->effect(SweepFxControl::DualFilter), filter);
    EXPECT_EQ(stage->effect(SweepFxControl::Wash), wash);
    EXPECT_EQ(stage->wash(), wash);
    // Newly added effects are silent.
    EXPECT_TRUE(filter->isBypassRequested());
    EXPECT_TRUE(wash->isBypassRequested());
    EXPECT_TRUE(stage->isStageBypassed());

    const std::string path = channel(0) + "/SweepFx/";
    setNormalized(path + "Value", 0.2f);
    EXPECT_TRUE(filter->isCentred()); // no effect selected yet
    setInt(path + "Type", SweepFxControl::DualFilter);
    EXPECT_FALSE(filter->isBypassRequested());
    EXPECT_FALSE(stage->isStageBypassed());
    EXPECT_TRUE(filter->isLowpassMode());
    EXPECT_EQ(filter->lowpassHz(), DualFilterControl::cutoffTable()[51]); // nearest(0.4 x 127)

    setInt(path + "Type", SweepFxControl::Wash);
    EXPECT_TRUE(filter->isCentred()); // back to neutral
    EXPECT_TRUE(filter->isBypassRequested());
    EXPECT_FALSE(wash->isBypassRequested());
    EXPECT_FLOAT_EQ(channel0->washControl()->value(), 0.2f);
    setNormalized(path + "Value", 0.8f);
    EXPECT_FLOAT_EQ(channel0->washControl()->value(), 0.8f);
    EXPECT_TRUE(filter->isCentred());

    // A type without an effect: the previous one returns to neutral and is bypassed.
    setInt(path + "Type", 3);
    EXPECT_FLOAT_EQ(channel0->washControl()->value(), 0.5f);
    EXPECT_TRUE(wash->isBypassRequested());
    EXPECT_TRUE(filter->isBypassRequested());
    setInt(path + "Type", 0);
    EXPECT_TRUE(stage->isStageBypassed());

    // The wash follows its deck's tempo (positive tempi only).
    property("/Didiro/Deck1/CurrentMixerBPM")
        ->setState(State::makeNormalizedFloat("%.1f", 0, nullptr, 0.5f, 0.5f, 0.0f, 250.0f, 0.0f));
    EXPECT_FLOAT_EQ(channel0->washControl()->tempo(), 125.0f);
    setNormalized("/Didiro/Deck1/CurrentMixerBPM", 0.0f);
    EXPECT_FLOAT_EQ(channel0->washControl()->tempo(), 125.0f);
}

TEST_F(ChannelControls, LT09StartsWithTheDualFilterSelected)
{
    enable({"SweepFx", "SweepFx/DualFilter"});
    setConfig("Name", "LT09");
    build();
    EXPECT_EQ(intValue(channel(1) + "/SweepFx/Type"), 1);
    EXPECT_FALSE(
        control->channelControl(1)->dualFilterControl()->filterStage()->isBypassRequested());
}

TEST(EqualizerTables, ShelvingIsolatorAndCrossoverTables)
{
    const auto& shelf = EqualizerControl::shelvingGainTable();
    EXPECT_FLOAT_EQ(shelf[0], -15.0f);
    EXPECT_FLOAT_EQ(shelf[32], -7.5f);
    EXPECT_FLOAT_EQ(shelf[64], 0.0f);
    EXPECT_FLOAT_EQ(shelf[127], 6.0f);
    const auto& iso = EqualizerControl::isolatorGainTable();
    EXPECT_EQ(iso[0], 0.0f);
    EXPECT_NEAR(iso[1], 3.162e-5f, 1e-8f);
    EXPECT_NEAR(iso[12], 0.001f, 1e-7f);
    for (int i = 124; i <= 131; ++i)
        EXPECT_EQ(iso[size_t(i)], 1.0f) << i;
    EXPECT_NEAR(iso[255], 3.1622777f, 1e-6f);
    EXPECT_NEAR(20.0 * std::log10(iso[207]), 3.0, 1e-5);
    EXPECT_NEAR(20.0 * std::log10(iso[3]), -82.0, 1e-4); // -90 to -70 over 1 to 6
    for (size_t i = 1; i < iso.size(); ++i)
        EXPECT_GE(iso[i], iso[i - 1]) << i;
    EXPECT_EQ(EqualizerControl::crossoverTable()[7], 220u);
    EXPECT_EQ(EqualizerControl::nearest(63.5f), 64);
}

TEST_F(ChannelControls, EqualizerKnobsAndPreferences)
{
    enable({"Equalizer"});
    const QStringList lows = {"100 Hz", "110 Hz", "130 Hz", "140 Hz", "160 Hz", "180 Hz", "200 Hz",
                              "220 Hz", "250 Hz", "280 Hz", "320 Hz", "360 Hz", "400 Hz", "450 Hz",
                              "500 Hz", "560 Hz", "630 Hz", "710 Hz", "800 Hz"};
    makePreference("EQType", State::makeTwoState(true, true, "Isolate", "Norm", true));
    makePreference("EQLowXO", State::makeStringList(8, 7, lows, false));
    makePreference("EQHighXO", State::makeStringList(7, 7, lows, false)); // the index counts
    build();
    EqualizerControl* eq = control->channelControl(0)->equalizerControl();
    ASSERT_TRUE(eq);
    ChannelEqualizer* stage = eq->equalizer();
    EXPECT_EQ(mixer->channel(0)->dsp(MixerChannelControl::EqualizerIndex), stage);
    // The preferences applied at once: "Norm" crossfades from the isolator, crossovers 250/2200.
    EXPECT_EQ(eq->character(), 1);
    EXPECT_EQ(stage->mode(), ChannelEqualizer::Mode::Crossfade);
    EXPECT_EQ(stage->typeFade().target(), 1.0f);
    EXPECT_EQ(stage->isolator()->lowCrossover(), 250u);
    EXPECT_EQ(stage->isolator()->highCrossover(), 2200u);
    auto list = property("/Client/Preferences/EQLowXO")->translatorAs<StringListTranslator>();
    ASSERT_TRUE(list);
    list->setIndex(7);
    EXPECT_EQ(stage->isolator()->lowCrossover(), 220u);

    const std::string path = channel(0) + "/Equalizer/";
    setNormalized(path + "EqLow", 0.0f);
    EXPECT_EQ(stage->isolator()->gain(ChannelEqualizerISO::Low).target(), 0.0f);
    EXPECT_EQ(stage->normal()->bandGain(0).target(), -15.0f);
    setNormalized(path + "EqMid", 1.0f);
    EXPECT_EQ(stage->normal()->bandGain(1).target(), 6.0f);
    EXPECT_EQ(stage->normal()->bandGain(2).target(), -6.0f);
    EXPECT_NEAR(stage->isolator()->gain(ChannelEqualizerISO::Mid).target(), 3.1622777f, 1e-6f);
    EXPECT_NEAR(stage->isolator()->gain(ChannelEqualizerISO::Unused).target(), 3.1622777f, 1e-6f);
    setNormalized(path + "EqHigh", 0.5f);
    EXPECT_EQ(stage->normal()->bandGain(3).target(), 0.0f);
    EXPECT_EQ(stage->isolator()->gain(ChannelEqualizerISO::High).target(), 1.0f);
    // Only a change of character starts a crossfade.
    setFlag("/Client/Preferences/EQType", false);
    EXPECT_EQ(eq->character(), 0);
    EXPECT_EQ(stage->typeFade().target(), 0.0f);
}

TEST_F(ChannelControls, CrossfaderSidesFollowTheChannelAndItsSwitches)
{
    enable({"CrossFader"});
    setConfig("NumberOfDecks", "4");
    setConfig("InternalMixerMode", "True");
    root = zul::refptr<RefcountedStateNode>(new RefcountedStateNode(nullptr, "Didiro", map.get()));
    control = zul::refptr<MixerControl>(new MixerControl(root.get(), map.get(), nullptr));
    mixer = control->getMixer();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(flag(channel(i) + "/Crossfader/SendLeft"), i % 2 == 0);
        EXPECT_EQ(flag(channel(i) + "/Crossfader/SendRight"), i % 2 == 1);
    }
    ChannelCrossfader* right = control->channelControl(1)->crossfaderControl()->crossfader();
    EXPECT_EQ(mixer->channel(1)->dsp(MixerChannelControl::CrossfaderIndex), right);
    EXPECT_EQ(right->processing(), ChannelCrossfader::Processing::ApplyGain);
    setInt("/Didiro/Mixer/CrossfaderCurve", 0);
    setInt("/Didiro/Mixer/CrossfaderPosition", 127);
    EXPECT_FLOAT_EQ(right->targetGain(), 1.0f);
    // Moving the channel to the left side at position 127 looks up position 0: silence.
    setFlag(channel(1) + "/Crossfader/SendLeft", true);
    EXPECT_EQ(right->position(), 0);
    EXPECT_EQ(right->targetGain(), 0.0f);
    EXPECT_EQ(normalized(channel(1) + "/Crossfader/PostCrossfadeLevel"), 0.0f);
    // On neither side the crossfader passes the channel; the level still shows the product.
    // (Back on the right side first: positions count from the left end again.)
    setFlag(channel(1) + "/Crossfader/SendLeft", false);
    EXPECT_EQ(right->position(), 127);
    setFlag(channel(1) + "/Crossfader/SendRight", false);
    EXPECT_EQ(right->processing(), ChannelCrossfader::Processing::Copy);
    setInt("/Didiro/Mixer/CrossfaderPosition", 64);
    EXPECT_NEAR(
        normalized(channel(1) + "/Crossfader/PostCrossfadeLevel"),
        (60.0 + 20.0 * std::log10(djfx::FaderCurveTable::crossfader().gainForCurve(0, 64))) / 60.0,
        1e-4);
}

TEST_F(ChannelControls, CueSectionControlsReachTheirStages)
{
    enable({"CueChannel", "CueVolume", "Metronome", "Limiter", "Meter"});
    build();
    CueChannelControl* cue = control->cueControl();
    ASSERT_TRUE(cue);
    CueChannel* chain = cue->chain();
    auto* cueMix = dynamic_cast<CueMix*>(chain->dsp(CueChannelControl::CueMixIndex));
    ASSERT_TRUE(cueMix);
    EXPECT_EQ(chain->dsp(CueChannelControl::SideChainIndex), cue->sideChain());
    EXPECT_EQ(chain->dsp(CueChannelControl::VolumeIndex), cue->volumeControl()->fader());
    EXPECT_EQ(chain->dsp(CueChannelControl::LimiterIndex), cue->limiterControl()->limiter());
    EXPECT_EQ(chain->dsp(CueChannelControl::MeterIndex), cue->meterControl()->meter());
    EXPECT_EQ(intValue("/Didiro/Mixer/Cue/Volume/Level"), 127);
    // Every channel's cue send goes into its own receive buffer of the cue mix.
    for (int i = 0; i < 2; ++i) {
        zul::SideChainSenderDsp* send = control->channelControl(unsigned(i))->cueSend();
        ASSERT_TRUE(send);
        EXPECT_EQ(send->receiver(), cueMix);
        EXPECT_EQ(send->receiverIndex(), i);
        EXPECT_TRUE(send->isBypassRequested()); // silent until its cue is on
    }

    // Cue mix: starts at blend 0 (cue only), at its gains at once.
    EXPECT_FALSE(flag("/Didiro/Mixer/Cue/CueMix/Split"));
    EXPECT_EQ(normalized("/Didiro/Mixer/Cue/CueMix/Blend"), 0.0f);
    EXPECT_EQ(cueMix->gainCurrent(CueMix::CueLeft), 1.0f);
    EXPECT_EQ(cueMix->gainCurrent(CueMix::MainLeft), 0.0f);
    setNormalized("/Didiro/Mixer/Cue/CueMix/Blend", 0.25f);
    EXPECT_FLOAT_EQ(cueMix->gainTarget(CueMix::MainRight), 0.5f);
    EXPECT_FLOAT_EQ(cueMix->gainTarget(CueMix::CueRight), std::sqrt(0.75f));
    setFlag("/Didiro/Mixer/Cue/CueMix/Split", true);
    EXPECT_FLOAT_EQ(cueMix->gainTarget(CueMix::MainLeft), 0.0f);
    EXPECT_FLOAT_EQ(cueMix->gainTarget(CueMix::MainRight), 0.5f);
    EXPECT_FLOAT_EQ(cueMix->gainTarget(CueMix::CueLeft), 1.0f);
    EXPECT_FLOAT_EQ(cueMix->gainTarget(CueMix::CueRight), 0.5f);
    EXPECT_TRUE(cueMix->isRamping());

    // Metronome: off at the start, level squared, accent x 0.7, tone settings as they are.
    CueMetronomeControl* metronomeControl = cue->metronomeControl();
    ASSERT_TRUE(metronomeControl);
    ChannelMetronome* metronome = metronomeControl->metronome();
    EXPECT_EQ(chain->dsp(CueChannelControl::MetronomeIndex), metronome);
    EXPECT_FALSE(metronome->isClickEnabled());
    EXPECT_FLOAT_EQ(metronome->level(), 0.25f);
    EXPECT_FLOAT_EQ(metronome->accent(), 0.14f);
    const std::string m = "/Didiro/Mixer/Cue/Metronome/";
    setFlag(m + "On", true);
    EXPECT_TRUE(metronome->isClickEnabled());
    setNormalized(m + "Level", 0.8f);
    EXPECT_FLOAT_EQ(metronome->level(), 0.64f);
    setNormalized(m + "Accent", 1.0f);
    EXPECT_FLOAT_EQ(metronome->accent(), 0.7f);
    const float half = metronome->halfPeriod();
    setNormalized(m + "Pitch", 1.0f); // two octaves up
    EXPECT_NEAR(metronome->halfPeriod(), half / 4.0f, 1e-3f);
    setNormalized(m + "AccentPitch", 0.0f);
    EXPECT_FLOAT_EQ(metronome->accentHalfPeriod(), metronome->halfPeriod());
    const float decay = metronome->decay();
    setNormalized(m + "Decay", 1.0f);
    EXPECT_GT(metronome->decay(), decay);

    // The didiro's sync group takes the metronome into slot 0.
    zul::refptr<zul::SyncGroup> group(new zul::SyncGroup);
    cue->attachSyncGroup(group.get());
    EXPECT_EQ(group->participant(0).get(), static_cast<zul::Syncable*>(metronome));
    EXPECT_EQ(group->masterSlot(), 0);
    EXPECT_EQ(metronome->syncGroup().get(), group.get());
}

TEST_F(ChannelControls, CueWithoutOptionsHoldsOnlyTheCueMixAndTheReceiver)
{
    enable({"CueChannel"});
    build();
    CueChannelControl* cue = control->cueControl();
    ASSERT_TRUE(cue);
    EXPECT_EQ(cue->chain()->stageCount(), 2u);
    EXPECT_TRUE(cue->cueMixControl());
    EXPECT_EQ(property("/Didiro/Mixer/Cue/children")->getState().isValid(), true);
    EXPECT_EQ(cue->childListNames(), std::vector<std::string>{"CueMix"});
    zul::refptr<zul::SyncGroup> group(new zul::SyncGroup);
    cue->attachSyncGroup(group.get()); // no metronome: the group stays empty
    EXPECT_FALSE(group->participant(0));
}

TEST_F(ChannelControls, VolumeLevelBottomClosesAndResetRestoresTheDefault)
{
    enable({"ChannelVolumeControl"});
    build();
    VolumeControl* volume = control->channelControl(0)->volumeControl();
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->fader()->position(), 102);
    const std::string level = channel(0) + "/Volume/Level";
    struct Case
    {
        int level, position;
    };
    for (Case c : {Case{1, 0}, Case{2, 2}, Case{0, 0}, Case{127, 127}}) {
        setInt(level, c.level);
        EXPECT_EQ(volume->fader()->position(), c.position) << c.level;
    }
    EXPECT_EQ(intValue("/Didiro/Mixer/Main/Volume/Level"), 127);
    control->channelControl(0)->resetToDefault();
    EXPECT_EQ(intValue(level), 102);
    EXPECT_EQ(volume->fader()->position(), 102);
}

TEST_F(ChannelControls, LimiterSettingsFollowTheKnobPositions)
{
    enable({"Limiter"});
    build();
    LimiterControl* limiterControl = control->mainControl()->limiterControl();
    ASSERT_TRUE(limiterControl);
    ChannelLimiter* limiter = limiterControl->limiter();
    // The initial settings at construction.
    EXPECT_NEAR(limiter->thresholdTargetDb(), -0.1f, 1e-5f);
    EXPECT_NEAR(limiter->kneeTargetDb(), 1.6f, 1e-5f);
    EXPECT_NEAR(limiter->releaseMs(), 0.001f + 199.999f * 0.15f, 1e-3f);
    const std::string path = "/Didiro/Mixer/Main/Limiter/";
    struct Case
    {
        const char* name;
        float value;
        float (ChannelLimiter::*read)() const;
        float expected;
    };
    const Case cases[] = {{"Threshold", 0.5f, &ChannelLimiter::thresholdTargetDb, -20.0f},
                          {"Threshold", 0.0f, &ChannelLimiter::thresholdTargetDb, -40.0f},
                          {"SoftKnee", 1.0f, &ChannelLimiter::kneeTargetDb, 20.1f},
                          {"MakeUpGain", 0.25f, &ChannelLimiter::makeupTargetDb, 10.0f},
                          {"Release", 0.0f, &ChannelLimiter::releaseMs, 0.001f},
                          {"Release", 1.0f, &ChannelLimiter::releaseMs, 200.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.value);
        setNormalized(path + c.name, c.value);
        EXPECT_NEAR((limiter->*c.read)(), c.expected, 1e-4f);
    }
    // A controller's flag change (change type above 4) carries no value.
    setNormalized(path + "Threshold", 1.0f, 5);
    EXPECT_NEAR(limiter->thresholdTargetDb(), -40.0f, 1e-4f);
    setFlag(path + "Activation", false);
    EXPECT_FALSE(limiter->isActive());
    setFlag(path + "Activation", true);
    EXPECT_TRUE(limiter->isActive());
}

TEST_F(ChannelControls, MeterScaleAndClipIndication)
{
    struct Level
    {
        float level, shown;
    };
    for (Level l : {Level{0.0f, 0.0f}, Level{0.01f, 0.0f}, Level{0.1f, 0.5f}, Level{1.0f, 1.0f},
                    Level{2.0f, 1.0f}, Level{std::numeric_limits<float>::quiet_NaN(), 0.0f}})
        EXPECT_NEAR(MeterControl::normalise(l.level), l.shown, 1e-6f) << l.level;

    enable({"Meter"});
    build();
    MeterControl* meter = control->channelControl(0)->meterControl();
    ASSERT_TRUE(meter);
    // Byte 241 of the shown level is the first that clips (241 / 255 >= 0.94406086).
    auto feed = [&](float x) {
        std::vector<float> l(kFrames, x), r(kFrames, x);
        float* pair[2] = {l.data(), r.data()};
        meter->meter()->process(2, pair, 2, pair, kFrames, nullptr, 0);
        meter->refresh();
        meter->checkClip();
    };
    feed(0.777f);
    EXPECT_EQ(MeterTranslator::quantize(meter->leftDisplay()), 241);
    EXPECT_TRUE(flag(channel(0) + "/Meter/VolumeClipped"));
    feed(0.76f);
    EXPECT_EQ(MeterTranslator::quantize(meter->leftDisplay()), 240);
    EXPECT_FALSE(flag(channel(0) + "/Meter/VolumeClipped"));
}

TEST(Constants, LimiterActiveReadsTheConstantText)
{
    zul::refptr<BrellixTranslatorFactory> factory(new BrellixTranslatorFactory);
    zul::refptr<StateMap> map(new BrellixStateMap(factory.get()));
    EXPECT_TRUE(Constants(map.get()).limiterActive());
    EXPECT_FALSE(map->findProperty("/Constants/LimiterActive")); // looking does not create it
    struct Case
    {
        const char* text;
        bool active;
    };
    for (Case c : {Case{"true", true}, Case{"TRUE", true}, Case{"False", false}, Case{"1", false},
                   Case{"", false}}) {
        map->getProperty("/Constants/LimiterActive")->setState(State::makeString(c.text));
        EXPECT_EQ(Constants(map.get()).limiterActive(), c.active) << c.text;
    }
    EXPECT_TRUE(Constants(nullptr).limiterActive());
}

// ---- Teardown ---------------------------------------------------------------------------------

class ControlTeardown : public MixerFixture
{
protected:
    // Every feature on, and the properties outside the mixer's nodes that its controls observe.
    void buildAll()
    {
        enable({"Trim", "Equalizer", "SweepFx", "SweepFx/DualFilter", "SweepFx/Wash", "DJFx",
                "CueChannel", "Meter", "ChannelVolumeControl", "CrossFader", "Recorder",
                "Metronome", "CueVolume", "Limiter", "ZoneOut"});
        zonePlayer = zul::refptr<SignalSource>(new SignalSource(0.1, 500.0));
        setConfig("NumberOfDecks", "2");
        setConfig("InternalMixerMode", "True");
        root =
            zul::refptr<RefcountedStateNode>(new RefcountedStateNode(nullptr, "Didiro", map.get()));
        control = zul::refptr<MixerControl>(
            new MixerControl(root.get(), map.get(), nullptr, zonePlayer.get()));
        root->addChild(control.get());
        mixer = control->getMixer();
        mixer->setSampleRate(kRate);
        observed = {"/Didiro/Mixer/AutoPFLDeckIndex",
                    "/Didiro/Mixer/CrossfaderPosition",
                    "/Didiro/Mixer/CrossfaderCurve",
                    "/Didiro/Master/MeterMode",
                    "/Client/Preferences/EQType",
                    "/Client/Preferences/EQLowXO",
                    "/Client/Preferences/EQHighXO",
                    "/Client/Preferences/DualFilterRes",
                    "/Client/Preferences/FilterExtremeType",
                    "/Didiro/Deck1/CurrentMixerBPM",
                    "/Didiro/Deck2/CurrentMixerBPM",
                    channel(0) + "/Volume/Level"};
    }
    int observers() const
    {
        int n = 0;
        for (const std::string& path : observed)
            n += property(path)->observerEntries();
        return n;
    }

    zul::refptr<SignalSource> zonePlayer;
    std::vector<std::string> observed;
};

TEST_F(ControlTeardown, NoObserverOutlivesTheControlsInAnyOrder)
{
    for (int order = 0; order < 3; ++order) {
        SCOPED_TRACE(order);
        buildAll();
        // AutoPFL (2 channels), position and curve (mixer + 2 crossfaders each), meter mode
        // (2 channels, cue, main), 3 equalizer preferences x 2, 2 dual-filter preferences x 2,
        // the wash's and the DJ effect's tempo of each deck, and channel 1's volume level
        // (volume + crossfader).
        EXPECT_EQ(observers(), 2 + 3 + 3 + 4 + 6 + 4 + 2 + 2 + 2);
        run(4);
        // Controls held from outside and destroyed after, before or together with the mixer
        // control, also through their observer and counting interfaces.
        zul::refptr<MixerChannelControl> channelControl(control->channelControl(0));
        zul::refptr<Property::Observer> crossfaderAsObserver(
            control->channelControl(1)->crossfaderControl());
        zul::refptr<zul::Irefcounted> dualFilterAsCounted(
            static_cast<Property::Observer*>(control->channelControl(1)->dualFilterControl()));
        zul::refptr<CueChannelControl> cue(control->cueControl());
        switch (order) {
        case 0:
            control.reset();
            root.reset();
            channelControl.reset();
            crossfaderAsObserver.reset();
            dualFilterAsCounted.reset();
            cue.reset();
            break;
        case 1:
            cue.reset();
            dualFilterAsCounted.reset();
            crossfaderAsObserver.reset();
            channelControl.reset();
            root.reset();
            control.reset();
            break;
        default:
            mixer.reset(); // the chains go with the controls that still hold them
            crossfaderAsObserver.reset();
            control.reset();
            dualFilterAsCounted.reset();
            root.reset();
            channelControl.reset();
            cue.reset();
            break;
        }
        mixer.reset();
        EXPECT_EQ(observers(), 0);
    }
}

TEST_F(ControlTeardown, ControlsWithoutOptionalPartsAreDestroyedCleanly)
{
    // Every control built alone, without a state map or with nothing configured.
    zul::refptr<ZoneChannelControl> zone(new ZoneChannelControl(nullptr, nullptr, nullptr));
    zul::refptr<DualFilterControl> dual(new DualFilterControl(nullptr, nullptr, "DualFilter"));
    zul::refptr<WashControl> wash(new WashControl(nullptr, nullptr, "Wash", 0));
    zul::refptr<SweepFxControl> sweep(new SweepFxControl(nullptr, nullptr, "SweepFx", 0));
    zul::refptr<DJFxControl> djfx(new DJFxControl(nullptr, nullptr, 0));
    zul::refptr<EqualizerControl> eq(new EqualizerControl(nullptr, nullptr, nullptr));
    zul::refptr<CueChannelControl> cue(new CueChannelControl(nullptr, nullptr, nullptr));
    sweep->registerEffect(1, dual.get());
    dual->setValue(0.3f);
    EXPECT_TRUE(djfx->stage());
    zone.reset();
    dual.reset();
    sweep.reset();
    wash.reset();
    djfx.reset();
    eq.reset();
    cue.reset();
}

} // namespace
