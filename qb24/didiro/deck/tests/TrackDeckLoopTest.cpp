// A track deck driven through its properties alone, as the property console drives it: a loop set
// with "LoopIn" and "LoopOut" four beats apart repeats the file's audio with a period of exactly
// four beats, "HalveLoop" halves the period, and "LoopOut" on the engaged loop lets playback run
// on. Real WAV file, real load worker, reader chain and stack; the blocks run by hand.
#include "didiro/deck/tests/DeckAudioFixture.h"
#include "didiro/deck/tests/TrackDeckControlFixture.h"
#include "didiro/events/LoopModifier.h"
#include "didiro/deck/SlicerControl.h"
#include "didiro/events/LoopRollEvents.h"
#include "didiro/events/SlicerEvents.h"
#include "didiro/events/LoopRollModifier.h"
#include "didiro/events/TimeStretchingEvents.h"
#include "didiro/events/RampDownModifier.h"
#include "didiro/mixer/PreferenceStates.h"
#include "didiro/trackdata/CueData.h"
#include "didiro/events/PositionModifierStack.h"
#include "statemap/translators/DeltaActionTranslator.h"
#include "statemap/translators/StringListTranslator.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tdc;

namespace {

class LoopThroughProperties : public ::testing::Test
{
protected:
    // Presses a loop button and lets the deck take the request and complete it.
    void press(const std::string& name)
    {
        f.setOn(name, true);
        f.pump();
        f.pump();
    }
    void play(size_t frames)
    {
        const std::vector<float> block = f.render(int(frames));
        out.insert(out.end(), block.begin(), block.end());
    }
    LoopModifier& loop()
    {
        return *dynamic_cast<LoopModifier*>(
            f.trackDeck().stack().modifier(PositionModifierStack::LoopPlace));
    }
    // The largest difference between the deck's input (the DC filter undone) at frames
    // [from, from + count) and one period later.
    double periodMismatch(size_t from, size_t count, size_t period) const
    {
        const TrackDeck& deck = f.trackDeck();
        const std::vector<double> input =
            deckaudio::undoDcFilter(out, deck.dcPole(), deck.dcGain());
        double worst = 0.0;
        for (size_t i = from; i < from + count && i + period < input.size(); ++i)
            worst = std::max(worst, std::fabs(input[i] - input[i + period]));
        return worst;
    }

    // Presses play on the loaded deck and renders until its decoded audio reaches the output.
    void playUntilAudible()
    {
        f.setOn("PlayPause", true);
        f.setOn("PlayPause", false);
        f.pump();
        ASSERT_TRUE(f.waitFor([&] { return f.control().isRunning(); }));
        ASSERT_TRUE(f.waitFor([&] {
            play(4096);
            return tdc::peak(out) > 0.05;
        }));
        play(4096);
    }

    ControlFixture f;
    std::vector<float> out;
};

TEST_F(LoopThroughProperties, FourBeatLoopAndItsHalfRepeatToTheSample)
{
    const QString wav = f.writeWav(QStringLiteral("noise.wav"), deckaudio::makeNoise(30.0, 44100));
    ASSERT_TRUE(f.load(wav));
    playUntilAudible();
    if (HasFatalFailure())
        return;

    // The default grid of an unanalysed track: 120 BPM, 22050 frames per beat.
    const BeatGrid& grid = *f.trackDeck().stack().beatGrid();
    const double framesPerBeat =
        grid.getSamplePositionForBeatPosition(1.0) - grid.getSamplePositionForBeatPosition(0.0);
    ASSERT_NEAR(framesPerBeat, 22050.0, 1e-6);

    press("LoopIn");
    play(88200);
    press("LoopOut");
    const zulDj::LoopRegion four = loop().region();
    ASSERT_TRUE(four.active);
    EXPECT_NEAR(four.length() * framesPerBeat, 88200.0, 1e-6);
    // The first pass after the jump back may still wait for the loop start's audio; from the
    // second pass on the loop repeats sample for sample.
    const size_t looped = out.size() + 88200;
    play(88200 * 3 + 1000);
    EXPECT_LT(periodMismatch(looped, 88200 + 1000, 88200), 1e-4);
    // Not a period of the noise itself: one beat apart differs.
    EXPECT_GT(periodMismatch(looped, 22050, 22050), 0.1);

    press("HalveLoop");
    EXPECT_NEAR(loop().region().length() * framesPerBeat, 44100.0, 1e-6);
    EXPECT_DOUBLE_EQ(loop().region().start, four.start);
    const size_t halved = out.size();
    play(44100 * 2 + 1000);
    EXPECT_LT(periodMismatch(halved, 44100 + 1000, 44100), 1e-4);

    // "LoopOut" on the engaged loop disengages it: playback runs on past the loop's end.
    press("LoopOut");
    EXPECT_FALSE(loop().region().active);
    play(44100 * 2);
    EXPECT_GT(f.trackDeck().stack().position(), loop().region().end);
}

} // namespace

namespace {

// A one-beat roll held for two seconds with slip on: the deck repeats that beat, and on release
// it lands where the track would have been, to the frame.
TEST_F(LoopThroughProperties, RollWithSlipLandsWhereTheTrackWouldBe)
{
    const QString wav = f.writeWav(QStringLiteral("noise.wav"), deckaudio::makeNoise(30.0, 44100));
    ASSERT_TRUE(f.load(wav));
    f.setOn("SlipMode", true);
    f.setOn("PlayPause", true);
    f.setOn("PlayPause", false);
    f.pump();
    ASSERT_TRUE(f.waitFor([&] {
        play(4096);
        return tdc::peak(out) > 0.05;
    }));
    play(4096);

    const std::string pad = "Loop/QuickLoop7"; // divider 4: one beat
    f.setOn(pad, true);
    f.pump();
    const auto* roll = dynamic_cast<LoopRollModifier*>(
        f.trackDeck().stack().modifier(PositionModifierStack::LoopRollPlace));
    ASSERT_NE(roll, nullptr);
    ASSERT_TRUE(roll->region().active);
    const double pressedAt = f.trackDeck().stack().position();
    const size_t rolled = out.size();
    play(88200);
    // Each pass after a wrap starts the same way: passes two and three match.
    EXPECT_LT(periodMismatch(rolled + 22050, 22050, 22050), 1e-4);
    EXPECT_GT(periodMismatch(rolled + 22050, 22050, 11025), 0.1);
    f.setOn(pad, false);
    f.pump();
    EXPECT_NEAR(f.trackDeck().stack().position(), pressedAt + 88200 * 2.0 / 44100.0, 1e-9);
}

} // namespace

namespace {

// A brake time of one second in the preferences: the deck stopped from play at 2 beats per
// second moves on by about a beat and stands still, audible down to the stop.
TEST_F(LoopThroughProperties, BrakeStopsTheDeckOverTheBrakeTime)
{
    const QString wav = f.writeWav(QStringLiteral("noise.wav"), deckaudio::makeNoise(30.0, 44100));
    ASSERT_TRUE(f.load(wav));
    f.at("/Client/Preferences/RampDownTime")
        ->setState(PreferenceStates::normalized(1.0f / 7.0f, 0.0f, 7.0f, 0.1f, "%.1fs"));
    f.setOn("PlayPause", true);
    f.setOn("PlayPause", false);
    f.pump();
    ASSERT_TRUE(f.waitFor([&] {
        play(4096);
        return tdc::peak(out) > 0.05;
    }));
    play(4096);
    const auto* ramp = dynamic_cast<RampDownModifier*>(
        f.trackDeck().stack().modifier(PositionModifierStack::RampDownPlace));
    ASSERT_NE(ramp, nullptr);
    EXPECT_NEAR(ramp->rampTime(), 1.0, 1e-5); // stored normalized over 0..7 s

    f.setOn("PlayPause", true);
    f.setOn("PlayPause", false);
    f.pump();
    const double stoppedAt = f.trackDeck().stack().position();
    play(44100 / 2);
    // Half way through the brake: three quarters of the distance, still audible.
    EXPECT_NEAR(f.trackDeck().stack().position() - stoppedAt, 0.75, 0.01);
    EXPECT_GT(tdc::peak(std::vector<float>(out.end() - 2048, out.end())), 0.01);
    play(44100 / 2 + 2048);
    const double stood = f.trackDeck().stack().position();
    EXPECT_NEAR(stood - stoppedAt, 1.0, 0.01);
    play(4096);
    EXPECT_DOUBLE_EQ(f.trackDeck().stack().position(), stood);
}

} // namespace

namespace {

// A hot cue through the deck's properties alone: pressing an empty "QuickCue3" stores the play
// position as "Cue 3" in the track's cue data; pressing it again while playing jumps back there,
// so the audio that followed the press plays again to the sample; "DeleteQuickCue3" empties it.
class HotCueThroughProperties : public LoopThroughProperties
{
protected:
    // The smallest mismatch of the deck's input at [a, a + count) against [b + s, b + s + count)
    // for the shifts s in [-2, 2].
    double bestMatch(size_t a, size_t b, size_t count) const
    {
        const TrackDeck& deck = f.trackDeck();
        const std::vector<double> input =
            deckaudio::undoDcFilter(out, deck.dcPole(), deck.dcGain());
        double best = 1e9;
        for (int shift = -2; shift <= 2; ++shift) {
            double worst = 0.0;
            for (size_t i = 0; i < count; ++i) {
                const size_t j = size_t(int64_t(b + i) + shift);
                if (a + i >= input.size() || j >= input.size())
                    return best;
                worst = std::max(worst, std::fabs(input[a + i] - input[j]));
            }
            best = std::min(best, worst);
        }
        return best;
    }
};

TEST_F(HotCueThroughProperties, SetTriggerAndDeleteAHotCue)
{
    const QString wav = f.writeWav(QStringLiteral("noise.wav"), deckaudio::makeNoise(30.0, 44100));
    ASSERT_TRUE(f.load(wav));
    EXPECT_TRUE(f.editable("QuickCue3"));
    EXPECT_FALSE(f.isOn("QuickCue3Exists"));
    playUntilAudible();
    if (HasFatalFailure())
        return;

    // Set: the quick-cue modifier answers the play position; the slot and the data take it.
    const double setAt = f.trackDeck().stack().position();
    f.setOn("QuickCue3", true);
    ASSERT_TRUE(f.waitFor([&] { return f.isOn("QuickCue3Exists"); }));
    const size_t afterSet = out.size();
    f.setOn("QuickCue3", false);
    EXPECT_EQ(f.text("QuickCue3Name"), QStringLiteral("Cue 3"));
    EXPECT_EQ(f.text("QuickCue3Icon"), QString());
    zul::refptr<CueData> cues = f.control().trackData()->cueData();
    const BeatGrid& grid = *f.trackDeck().stack().beatGrid();
    EXPECT_NEAR(cues->position(2), grid.getSamplePositionForBeatPosition(setAt), 1e-6);
    EXPECT_EQ(cues->name(2), "Cue 3");
    EXPECT_EQ(f.integer("QuickCue3Position"), int(cues->position(2) + 0.5));
    EXPECT_FALSE(f.isOn("QuickCue2Exists"));

    // Trigger while playing: the deck jumps back and plays the same audio again.
    play(88200);
    f.setOn("QuickCue3", true);
    f.pump();
    f.pump();
    const size_t afterJump = out.size();
    EXPECT_NEAR(f.trackDeck().stack().position(), setAt, 1e-9);
    f.setOn("QuickCue3", false);
    f.pump();
    ASSERT_TRUE(f.control().isRunning()) << "a playing deck plays on from the hot cue";
    play(44100);
    EXPECT_LT(bestMatch(afterSet + 2048, afterJump + 2048, 22050), 1e-4);

    // Delete: the slot empties and the data forgets the cue.
    f.setOn("DeleteQuickCue3", true);
    f.pump();
    EXPECT_FALSE(f.isOn("QuickCue3Exists"));
    EXPECT_FALSE(f.isOn("DeleteQuickCue3"));
    EXPECT_EQ(cues->position(2), -1.0);
    EXPECT_EQ(f.text("QuickCue3Icon"), QStringLiteral("quickcue"));
    EXPECT_EQ(f.text("QuickCue3Name"), QString());
}

} // namespace

namespace {

// Beat jumps by the auto-loop size through "BeatJump/JumpBack" and "JumpForward": the presses
// made before the next block add up, and the deck lands to the frame where the jump puts it.
struct JumpCase
{
    int sizeIndex;
    std::vector<bool> forwardPresses;
    double beats;
};

class BeatJumpThroughProperties : public LoopThroughProperties,
                                  public ::testing::WithParamInterface<JumpCase>
{
};

TEST_P(BeatJumpThroughProperties, JumpsByTheAutoLoopSizeToTheFrame)
{
    const JumpCase& c = GetParam();
    const QString wav = f.writeWav(QStringLiteral("noise.wav"), deckaudio::makeNoise(30.0, 44100));
    ASSERT_TRUE(f.load(wav));
    f.prop("AutoLoopIndex")->translatorAs<StringListTranslator>()->setIndex(c.sizeIndex);
    playUntilAudible();
    if (HasFatalFailure())
        return;
    play(22050 * 8); // well inside the track, both ways

    const PositionModifierStack& stack = f.trackDeck().stack();
    const double before = stack.position();
    for (bool forward : c.forwardPresses) {
        const std::string name = forward ? "BeatJump/JumpForward" : "BeatJump/JumpBack";
        f.setOn(name, true);
        EXPECT_FALSE(f.isOn(name)) << "the trigger is set back at once";
    }
    // The jump waits for its audio if need be; every frame played meanwhile moves on by 1/22050
    // beat at the track's 120 BPM, but for the frame that jumps: it plays the target itself.
    size_t played = 0;
    ASSERT_TRUE(f.waitFor([&] {
        play(256);
        played += 256;
        return std::fabs(stack.position() - before - played / 22050.0) > 1e-3;
    }));
    EXPECT_NEAR(stack.position() - (played - 1) / 22050.0, before + c.beats, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BeatJumpThroughProperties,
                         ::testing::Values(JumpCase{7, {true}, 4.0}, JumpCase{7, {false}, -4.0},
                                           JumpCase{7, {false, false}, -8.0},
                                           JumpCase{0, {true}, 1.0 / 32.0},
                                           JumpCase{9, {true, false, true}, 16.0}));

} // namespace

namespace {

// The roll buttons' presses and releases as the divider changes they post (the deck's modifier
// and a recorder hear them on the audio thread), and the pre-buffering of a running roll's start.
struct RollCase
{
    std::vector<int> presses; // button number, negative: released
    std::vector<uint32_t> dividers;
};

class RollButtons : public LoopThroughProperties, public ::testing::WithParamInterface<RollCase>
{
public:
    void onDivider(LoopRollEvents::DividerChange& change) { dividers.push_back(change.divider); }
    void onPrebuffer(TimeStretchingEvents::CreatePreBufferAt& request)
    {
        if (request.purpose == 46)
            rollPrebuffers.push_back(request.beatPosition);
    }

protected:
    std::vector<uint32_t> dividers;
    std::vector<double> rollPrebuffers;
};

TEST_P(RollButtons, PostTheDividerOfTheLastHeldButton)
{
    const RollCase& c = GetParam();
    const QString wav = f.writeWav(QStringLiteral("noise.wav"), deckaudio::makeNoise(30.0, 44100));
    ASSERT_TRUE(f.load(wav));
    playUntilAudible();
    if (HasFatalFailure())
        return;
    EventManager& events = f.trackDeck().eventManager();
    events.addHandler(this, &RollButtons::onDivider);
    events.addHandler(this, &RollButtons::onPrebuffer);
    for (int press : c.presses) {
        f.setOn("Loop/QuickLoop" + std::to_string(std::abs(press)), press > 0);
        f.pump();
        play(256);
        f.pump();
    }
    events.removeHandler(this, &RollButtons::onDivider);
    events.removeHandler(this, &RollButtons::onPrebuffer);
    EXPECT_EQ(dividers, c.dividers);
    // Every divider that started or resized a roll asked for the roll's start; the end did not.
    size_t rolling = 0;
    for (uint32_t d : c.dividers)
        rolling += d != 0 ? 1 : 0;
    EXPECT_EQ(rollPrebuffers.size(), rolling);
}

INSTANTIATE_TEST_SUITE_P(Sequences, RollButtons,
                         ::testing::Values(RollCase{{7, -7}, {4, 0}},
                                           RollCase{{7, 5, -5, -7}, {4, 8, 4, 0}},
                                           RollCase{{7, 5, -7, -5}, {4, 8, 0}},
                                           RollCase{{7, 7, -7}, {4, 0}}, RollCase{{-3}, {}}));

} // namespace

namespace {

// The slicer's pads and switches as the events they post (heard on the audio thread), and a
// slice played through the deck's real slicer modifier.
struct SlicerCase
{
    bool activate;
    std::vector<int> pads; // pad number, negative: released; 0: "Active" off
    std::vector<std::string> events;
};

class SlicerThroughProperties : public LoopThroughProperties,
                                public ::testing::WithParamInterface<SlicerCase>
{
public:
    void onPlay(SlicerEvents::PlaySlice& e) { events.push_back("Play" + std::to_string(e.value)); }
    void onStop(SlicerEvents::StopSlicing&) { events.push_back("Stop"); }
    void onDeactivate(SlicerEvents::Deactivate&) { events.push_back("Deactivate"); }

protected:
    std::vector<std::string> events;
};

TEST_P(SlicerThroughProperties, PadsPlayTheLastHeldSliceAndSwitchingOffReleasesThem)
{
    const SlicerCase& c = GetParam();
    const QString wav = f.writeWav(QStringLiteral("noise.wav"), deckaudio::makeNoise(30.0, 44100));
    ASSERT_TRUE(f.load(wav));
    playUntilAudible();
    if (HasFatalFailure())
        return;
    if (c.activate) {
        f.setOn("Slicer/Active", true);
        f.pump();
        play(256);
        f.pump();
    }
    EventManager& m = f.trackDeck().eventManager();
    m.addHandler(this, &SlicerThroughProperties::onPlay);
    m.addHandler(this, &SlicerThroughProperties::onStop);
    m.addHandler(this, &SlicerThroughProperties::onDeactivate);
    for (int pad : c.pads) {
        if (pad == 0)
            f.setOn("Slicer/Active", false);
        else
            f.setOn("Slicer/Slice" + std::to_string(std::abs(pad)), pad > 0);
        f.pump();
        play(256);
        f.pump();
    }
    m.removeHandler(this, &SlicerThroughProperties::onPlay);
    m.removeHandler(this, &SlicerThroughProperties::onStop);
    m.removeHandler(this, &SlicerThroughProperties::onDeactivate);
    EXPECT_EQ(events, c.events);
    if (!c.activate) {
        EXPECT_FALSE(f.isOn("Slicer/Slice3")) << "the pad refuses sets while the slicer is off";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, SlicerThroughProperties,
    ::testing::Values(SlicerCase{true, {3, 5, -5, -3}, {"Play2", "Play4", "Play2", "Stop"}},
                      SlicerCase{true, {3, 5, -3, -5}, {"Play2", "Play4", "Stop"}},
                      SlicerCase{true, {3, 3, -3}, {"Play2", "Stop"}}, SlicerCase{false, {3}, {}},
                      SlicerCase{
                          true, {2, 5, 0}, {"Play1", "Play4", "Stop", "Deactivate", "Stop"}}));

TEST_F(LoopThroughProperties, APressedSlicePlaysItsBeatOfTheSlicerWindow)
{
    const QString wav = f.writeWav(QStringLiteral("noise.wav"), deckaudio::makeNoise(30.0, 44100));
    ASSERT_TRUE(f.load(wav));
    playUntilAudible();
    if (HasFatalFailure())
        return;
    play(22050 * 5);
    f.setOn("Slicer/Active", true);
    f.pump();
    play(256);
    f.pump();
    const SlicerControl& slicer = *f.control().slicerControl();
    ASSERT_TRUE(slicer.slicerLoop().active);
    const double start = slicer.slicerLoop().start;
    EXPECT_NEAR(slicer.slicerLoop().end - start, 8.0, 1e-9) << "an eight-beat window";
    EXPECT_TRUE(f.isOn("WaveformStaticViewActive"));

    // The slice starts playing at the next slice boundary at the latest (within a beat).
    f.setOn("Slicer/Slice3", true);
    int blocks = 0;
    while (f.integer("Slicer/CurrentSliceIndex") != 2 && blocks < 2 * 22050 / 256) {
        f.pump();
        play(256);
        ++blocks;
    }
    f.pump();
    const double beat = f.trackDeck().stack().position();
    EXPECT_GE(beat, start + 2.0);
    EXPECT_LT(beat, start + 3.0);
    EXPECT_EQ(f.integer("Slicer/CurrentSliceIndex"), 2);
    EXPECT_TRUE(f.isOn("Slicer/SliceActive3"));
    f.setOn("Slicer/Slice3", false);
    f.setOn("Slicer/Active", false);
    f.pump();
    EXPECT_FALSE(f.isOn("WaveformStaticViewActive"));
}

} // namespace

namespace {

// Auto loops through their properties: a size's trigger loops that size (and ends it when pressed
// again), "AutoLoopEnable" loops the selected size, "LoopHalveDouble" halves and doubles the loop.
TEST_F(LoopThroughProperties, AutoLoopTriggersEnableAndHalveDouble)
{
    const QString wav = f.writeWav(QStringLiteral("noise.wav"), deckaudio::makeNoise(30.0, 44100));
    ASSERT_TRUE(f.load(wav));
    playUntilAudible();
    if (HasFatalFailure())
        return;
    play(22050 * 2);
    // The analysed track makes the size triggers available.
    EXPECT_TRUE(f.editable("SetAutoLoop8"));
    EXPECT_TRUE(f.editable("AutoLoopEnable"));

    press("SetAutoLoop8"); // 4 beats
    ASSERT_TRUE(loop().region().active);
    EXPECT_NEAR(loop().region().length(), 4.0, 1e-9);
    EXPECT_TRUE(f.isOn("SetAutoLoopState8"));
    EXPECT_TRUE(f.isOn("AutoLoopEnableState"));
    EXPECT_FALSE(f.isOn("SetAutoLoop8")) << "the trigger is set back";
    press("SetAutoLoop8");
    EXPECT_FALSE(loop().region().active);
    EXPECT_FALSE(f.isOn("AutoLoopEnableState"));

    // The selected size (index 7 by default: 4 beats), then halved and doubled.
    press("AutoLoopEnable");
    ASSERT_TRUE(loop().region().active);
    EXPECT_NEAR(loop().region().length(), 4.0, 1e-9);
    f.prop("LoopHalveDouble")->translatorAs<DeltaActionTranslator>()->incValue(-1.0f, 0.0f);
    ASSERT_TRUE(f.waitFor([&] {
        play(256);
        return std::fabs(loop().region().length() - 2.0) < 1e-9;
    }));
    f.pump();
    EXPECT_TRUE(f.isOn("SetAutoLoopState7")) << "the lamps follow the halved loop";
    f.prop("LoopHalveDouble")->translatorAs<DeltaActionTranslator>()->incValue(1.0f, 0.0f);
    ASSERT_TRUE(f.waitFor([&] {
        play(256);
        return std::fabs(loop().region().length() - 4.0) < 1e-9;
    }));
    // Another size's trigger while a loop runs changes its length.
    press("SetAutoLoop6");
    ASSERT_TRUE(f.waitFor([&] {
        play(256);
        return std::fabs(loop().region().length() - 1.0) < 1e-9;
    }));
    f.pump();
    EXPECT_TRUE(f.isOn("SetAutoLoopState6"));
    EXPECT_FALSE(f.isOn("SetAutoLoopState8"));
    press("AutoLoopEnable");
    EXPECT_FALSE(loop().region().active);

    // Unloading the deck clears the lamps.
    press("SetAutoLoop8");
    ASSERT_TRUE(f.isOn("SetAutoLoopState8"));
    f.setOn("Unload", true);
    f.pump();
    EXPECT_FALSE(f.isOn("SetAutoLoopState8"));
    EXPECT_FALSE(f.isOn("AutoLoopEnableState"));
    EXPECT_FALSE(f.editable("SetAutoLoop8"));
    EXPECT_FALSE(f.editable("AutoLoopEnable"));
    EXPECT_FALSE(f.editable("LoopIn"));
}

} // namespace
