// The playback and seek modifiers in a real stack over a scripted reader, the audio blocks run by
// hand: speeds checked to the rendered frame, stopping and running on, holds, pending plays, the
// playable range and the seek cadence.
#include "didiro/events/CueEvents.h"
#include "didiro/events/MuteFadeOutEvents.h"
#include "didiro/events/NudgeEvents.h"
#include "didiro/events/PlatterEvents.h"
#include "didiro/events/PlayDirectionObserver.h"
#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/PlaybackModifier.h"
#include "didiro/events/RampDownEvents.h"
#include "didiro/events/ScratchEvents.h"
#include "didiro/events/SeekEvents.h"
#include "didiro/events/SeekModifier.h"
#include "didiro/events/tests/DeckFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using deckevents_test::DeckFixture;
using deckevents_test::EventLog;

namespace {

template <class E>
void send(DeckFixture& deck, E event)
{
    deck.events().dispatchEvent(event);
}

// Moves the position without holding playback (as a loop or seek jump does).
void moveTo(DeckFixture& deck, double beat)
{
    deck.stack->relativeJump(beat - deck.stack->position(), *deck.stack->playbackModifier());
}

struct SpeedCase
{
    double startBeat;
    double bpm;
    double rate;
    uint32_t direction;
    int frames;
    double lastFrame; // frame of the 120 BPM, 44100 Hz track rendered by the last output frame
};

class PlaybackSpeed : public ::testing::TestWithParam<SpeedCase>
{
};

TEST_P(PlaybackSpeed, AdvancesByTheTempoPerFrame)
{
    const SpeedCase c = GetParam();
    DeckFixture deck;
    deck.stack->setSampleRate(c.rate);
    deck.start();
    send(deck, PlaybackEvents::TempoChange(c.bpm));
    send(deck, PlaybackEvents::DirectionChange(c.direction, false));
    moveTo(deck, c.startBeat);
    const double startFrame = deck.frame();
    deck.post(new PlaybackEvents::Play);
    const auto left = deck.block(c.frames);
    const double step = (c.lastFrame - startFrame) / c.frames;
    EXPECT_FLOAT_EQ(left.front(), static_cast<float>(startFrame + step));
    EXPECT_FLOAT_EQ(left.back(), static_cast<float>(c.lastFrame));
    EXPECT_NEAR(deck.stack->playbackModifier()->increment(),
                (c.direction == 1 ? -1.0 : 1.0) * c.bpm / 60.0 / c.rate, 1e-18);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlaybackSpeed,
                         ::testing::Values(SpeedCase{0.0, 120.0, 44100.0, 0, 1000, 1000.0},
                                           SpeedCase{10.0, 120.0, 44100.0, 1, 1000, 219500.0},
                                           SpeedCase{0.0, 60.0, 44100.0, 0, 1000, 500.0},
                                           SpeedCase{0.0, 240.0, 44100.0, 0, 100, 200.0},
                                           SpeedCase{0.0, 130.0, 44100.0, 0, 3000, 3250.0},
                                           SpeedCase{0.0, 120.0, 48000.0, 0, 960, 882.0}));

TEST(PlaybackModifier, NudgeChangesSpeedOnlyWithItsValues)
{
    DeckFixture deck;
    deck.start();
    deck.post(new PlaybackEvents::Play);
    deck.block(100);
    EXPECT_DOUBLE_EQ(deck.frame(), 100.0);
    deck.post(new NudgeEvents::Start);
    deck.block(100);
    EXPECT_NEAR(deck.frame(), 200.0, 1e-9);
    deck.post(new NudgeEvents::Nudge(1.5));
    deck.block(100);
    EXPECT_NEAR(deck.frame(), 350.0, 1e-9);
    deck.post(new NudgeEvents::Stop);
    deck.block(100);
    EXPECT_NEAR(deck.frame(), 450.0, 1e-9);
}

struct StopCase
{
    const char* name;
    double rampTime;
    bool motor;
    bool immediately;
    bool runsOn;
};

class PlaybackStop : public ::testing::TestWithParam<StopCase>
{
};

// A stop runs on through the reader's fade-out unless a brake time or the platter motor takes
// over; an immediate stop always runs on. The run-on ends with the fade-out.
TEST_P(PlaybackStop, RunsOnUntilTheFadeOutEnds)
{
    const StopCase c = GetParam();
    DeckFixture deck;
    deck.start();
    RampDownEvents::ChangeRampTime ramp(c.rampTime);
    deck.events().sendEvent(ramp, EventManager::Registry::Completion);
    send(deck, MotorStateChangeEvent(c.motor));
    struct Control
    {
        int accepted = 0;
        void onStop(PlaybackEvents::Stop& e) { accepted += e.accepted; }
        void onStopImmediately(PlaybackEvents::StopImmediately& e) { accepted += e.accepted; }
    } control;
    deck.events().addCompletionHandler(&control, &Control::onStop);
    deck.events().addCompletionHandler(&control, &Control::onStopImmediately);

    deck.post(new PlaybackEvents::Play);
    deck.block(100);
    if (c.immediately)
        deck.post(new PlaybackEvents::StopImmediately);
    else
        deck.post(new PlaybackEvents::Stop);
    deck.block(50);
    deck.stack->idle();
    EXPECT_EQ(control.accepted, 1);
    PlaybackModifier* playback = deck.stack->playbackModifier();
    EXPECT_FALSE(playback->isPlaying());
    EXPECT_EQ(playback->runOn(), c.runsOn);
    EXPECT_NEAR(deck.frame(), c.runsOn ? 150.0 : 100.0, 1e-9);

    send(deck, MuteFadeOutEvents::Stop());
    deck.block(50);
    EXPECT_NEAR(deck.frame(), c.runsOn ? 150.0 : 100.0, 1e-9);
    deck.events().removeCompletionHandler(&control, &Control::onStop);
    deck.events().removeCompletionHandler(&control, &Control::onStopImmediately);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlaybackStop,
                         ::testing::Values(StopCase{"plain", 0.0, false, false, true},
                                           StopCase{"tinyRamp", 1e-13, false, false, true},
                                           StopCase{"ramp", 1e-11, false, false, false},
                                           StopCase{"motor", 0.0, true, false, false},
                                           StopCase{"immediateWithRamp", 1e-11, false, true, true},
                                           StopCase{"immediateWithMotor", 0.0, true, true, true}),
                         [](const ::testing::TestParamInfo<StopCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(PlaybackModifier, QuickCueEndsTheRunOnAndIdleStopDoesNotStartOne)
{
    // The playback modifier alone: without the quick-cue modifier the trigger does not jump.
    PositionModifierSet set = PositionModifierSet::standard();
    set.set(PositionModifierStack::QuickCuePlace, nullptr);
    DeckFixture deck(60.0 * DeckFixture::Rate, set);
    deck.start();
    deck.post(new PlaybackEvents::Stop); // not playing: no run-on
    deck.block(10);
    EXPECT_FALSE(deck.stack->playbackModifier()->runOn());
    EXPECT_DOUBLE_EQ(deck.frame(), 0.0);

    deck.post(new PlaybackEvents::Play);
    deck.block(10);
    deck.post(new PlaybackEvents::Stop);
    deck.block(10);
    EXPECT_TRUE(deck.stack->playbackModifier()->runOn());
    deck.post(new CueEvents::TriggerQuickCue(0.0));
    deck.block(10);
    EXPECT_FALSE(deck.stack->playbackModifier()->runOn());
    EXPECT_NEAR(deck.frame(), 20.0, 1e-9);
}

// Scratch and platter ramps hold the position although the deck keeps playing.
TEST(PlaybackModifier, HoldsStopTheMovementWhilePlaying)
{
    using Send = std::function<void(DeckFixture&)>;
    const std::vector<std::pair<Send, Send>> holds = {
        {[](DeckFixture& d) { send(d, ScratchEvents::Start()); },
         [](DeckFixture& d) { send(d, ScratchEvents::Stop()); }},
        {[](DeckFixture& d) { send(d, ScratchEvents::RampUpStart()); },
         [](DeckFixture& d) { send(d, ScratchEvents::RampUpStop()); }},
        {[](DeckFixture& d) { send(d, ScratchEvents::RampDownStart()); },
         [](DeckFixture& d) { send(d, ScratchEvents::RampDownStop()); }},
    };
    for (const auto& [hold, release] : holds) {
        DeckFixture deck;
        deck.start();
        deck.post(new PlaybackEvents::Play);
        deck.block(10);
        hold(deck);
        deck.block(10);
        EXPECT_TRUE(deck.stack->playbackModifier()->isPlaying());
        EXPECT_DOUBLE_EQ(deck.frame(), 10.0);
        release(deck);
        deck.block(10);
        EXPECT_NEAR(deck.frame(), 20.0, 1e-9);
    }
}

struct PendingCase
{
    const char* name;
    bool force;
    bool stopBeforeReady;
    int readyAfterFrames; // frames run before the audio at the position is buffered
    double frameAfter;    // 40 frames after the audio became buffered
};

class PlaybackPending : public ::testing::TestWithParam<PendingCase>
{
};

// A play that waits for audio is reported as taken on and starts on the first frame with audio;
// a stop before that cancels it for good; a forced play starts at once.
TEST_P(PlaybackPending, StartsWhenTheAudioIsThere)
{
    const PendingCase c = GetParam();
    DeckFixture deck;
    deck.start();
    deck.reader->setAvailable(0.0, 0.0); // nothing buffered yet
    struct Control
    {
        int completions = 0;
        bool accepted = false;
        void onPlay(PlaybackEvents::Play& e)
        {
            ++completions;
            accepted = e.accepted;
        }
    } control;
    deck.events().addCompletionHandler(&control, &Control::onPlay);

    deck.post(new PlaybackEvents::Play(c.force));
    deck.block(c.readyAfterFrames);
    deck.stack->idle();
    EXPECT_EQ(control.completions, 1);
    EXPECT_TRUE(control.accepted);
    if (c.stopBeforeReady) {
        deck.post(new PlaybackEvents::Stop);
        deck.block(1);
    }
    const double before = deck.frame();
    deck.reader->setAvailable(0.0, 1e9);
    const auto left = deck.block(40);
    EXPECT_NEAR(deck.frame(), c.frameAfter, 1e-9);
    if (!c.force && !c.stopBeforeReady) {
        EXPECT_DOUBLE_EQ(before, 0.0);
        EXPECT_FLOAT_EQ(left.front(), 1.0f); // the first frame with audio moves
    }
    EXPECT_FALSE(deck.stack->playbackModifier()->isPlayPending());
    deck.events().removeCompletionHandler(&control, &Control::onPlay);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlaybackPending,
                         ::testing::Values(PendingCase{"waits", false, false, 30, 40.0},
                                           PendingCase{"forced", true, false, 30, 70.0},
                                           PendingCase{"cancelled", false, true, 30, 0.0}),
                         [](const ::testing::TestParamInfo<PendingCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(PlaybackModifier, StaysAtTheEndOfThePlayableRange)
{
    DeckFixture deck(1000.0);
    deck.start();
    deck.post(new PlaybackEvents::Play);
    const auto left = deck.block(1200);
    EXPECT_FLOAT_EQ(left[998], 999.0f); // the last frame of the track
    EXPECT_FLOAT_EQ(left[1199], 0.0f);  // silence past it
    EXPECT_NEAR(deck.frame(), 1000.0, 1e-9);
    EXPECT_DOUBLE_EQ(deck.stack->position(), deck.stack->playableMaximum());
    EXPECT_TRUE(deck.stack->playbackModifier()->isPlaying());
}

// Unusable rates or tempos never make the position NaN: the deck stands still instead.
TEST(PlaybackModifier, UnusableSpeedsKeepThePositionFinite)
{
    const std::vector<std::pair<double, double>> cases = {
        {0.0, 120.0},
        {-1.0, 120.0},
        {44100.0, std::numeric_limits<double>::quiet_NaN()},
        {44100.0, std::numeric_limits<double>::infinity()}};
    for (const auto& [rate, bpm] : cases) {
        DeckFixture deck;
        deck.stack->setSampleRate(rate);
        deck.start();
        send(deck, PlaybackEvents::TempoChange(bpm));
        deck.post(new PlaybackEvents::Play);
        send(deck, SeekEvents::ForwardStart());
        deck.block(100);
        EXPECT_TRUE(std::isfinite(deck.stack->position())) << rate << " " << bpm;
        EXPECT_EQ(deck.stack->playbackModifier()->increment(), 0.0);
    }
}

TEST(PlaybackModifier, StartOfATrackKeepsOnlyTempoAndStopSettings)
{
    DeckFixture deck;
    deck.start();
    send(deck, PlaybackEvents::TempoChange(90.0));
    send(deck, PlaybackEvents::TempoCorrection(1.01));
    send(deck, PlaybackEvents::DirectionChange(1, true));
    send(deck, NudgeEvents::Nudge(2.0));
    send(deck, MotorStateChangeEvent(true));
    send(deck, PlaybackEvents::Play());
    deck.start();
    PlaybackModifier* p = deck.stack->playbackModifier();
    EXPECT_DOUBLE_EQ(p->bpm(), 90.0);
    EXPECT_DOUBLE_EQ(p->tempoCorrection(), 1.0);
    EXPECT_DOUBLE_EQ(p->nudgeFactor(), 1.0);
    EXPECT_EQ(p->direction(), 0u);
    EXPECT_FALSE(p->isPlaying());
    EXPECT_TRUE(p->isMotorEngaged());
    EXPECT_EQ(p->increment(), 0.0);
}

struct SeekCase
{
    const char* name;
    double rate;
    bool playing;
    bool forward;
    uint32_t direction;
    std::vector<int> jumpFrames;
};

class SeekCadence : public ::testing::TestWithParam<SeekCase>
{
};

// Seeking jumps one beat on the first frame and then every 50 ms (rate x 0.05 frames, plus the
// frame on which the countdown falls below zero); in between the deck moves at its playing speed
// in the playback direction, whether it plays or only seeks from pause.
TEST_P(SeekCadence, JumpsEveryFiftyMilliseconds)
{
    const SeekCase c = GetParam();
    DeckFixture deck;
    deck.stack->setSampleRate(c.rate);
    deck.start();
    send(deck, PlaybackEvents::DirectionChange(c.direction, false));
    moveTo(deck, 10.0);
    if (c.playing)
        send(deck, PlaybackEvents::Play());
    if (c.forward)
        deck.post(new SeekEvents::ForwardStart);
    else
        deck.post(new SeekEvents::BackwardStart);

    const double speed = (c.direction == 1 ? -1.0 : 1.0) * 120.0 / 60.0 / c.rate;
    const double distance = c.forward ? 1.0 : -1.0;
    const int frames = c.jumpFrames.back() + 10;
    int jumps = 0;
    for (int k = 1; k <= frames; ++k) {
        deck.block(1);
        if (jumps < static_cast<int>(c.jumpFrames.size()) &&
            c.jumpFrames[static_cast<size_t>(jumps)] == k)
            ++jumps;
        const double expected = 10.0 + jumps * distance + k * speed;
        ASSERT_NEAR(deck.stack->position(), expected, 1e-9) << "frame " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SeekCadence,
    ::testing::Values(
        SeekCase{"forwardFromPause", 44100.0, false, true, 0, {1, 2207, 4413}},
        SeekCase{"forwardWhilePlaying", 44100.0, true, true, 0, {1, 2207, 4413}},
        SeekCase{"backwardFromPauseMovesForward", 44100.0, false, false, 0, {1, 2207, 4413}},
        SeekCase{"forwardInReverse", 44100.0, false, true, 1, {1, 2207}},
        SeekCase{"forwardAt48k", 48000.0, false, true, 0, {1, 2402, 4803}}),
    [](const ::testing::TestParamInfo<SeekCase>& info) { return std::string(info.param.name); });

TEST(SeekModifier, ReleaseStopsJumpsAndMovementAtOnce)
{
    DeckFixture deck;
    deck.start();
    moveTo(deck, 10.0);
    EventLog log;
    struct Watcher
    {
        EventLog& log;
        void onStart(SeekEvents::SeekStart&) { log.add("start"); }
        void onStop(SeekEvents::SeekStop&) { log.add("stop"); }
    } watcher{log};
    deck.events().addHandler(&watcher, &Watcher::onStart);
    deck.events().addHandler(&watcher, &Watcher::onStop);

    deck.post(new SeekEvents::ForwardStart);
    deck.block(100);
    EXPECT_EQ(log.joined(), "start");
    deck.post(new SeekEvents::ForwardStop);
    deck.events().tryProcessEvents();
    EXPECT_EQ(log.joined(), "start stop");
    const double stopped = deck.stack->position();
    deck.block(5000);
    EXPECT_DOUBLE_EQ(deck.stack->position(), stopped);
    EXPECT_EQ(deck.stack->seekModifier()->jumpCountdown(), 0);

    // A new seek jumps on its first frame again.
    deck.post(new SeekEvents::BackwardStart);
    deck.block(1);
    EXPECT_NEAR(deck.stack->position(), stopped - 1.0 + 1.0 / 22050.0, 1e-12);
    deck.events().removeHandler(&watcher, &Watcher::onStart);
    deck.events().removeHandler(&watcher, &Watcher::onStop);
}

TEST(PlayDirectionObserver, FollowsPlaybackAndScratchDirections)
{
    DeckFixture deck;
    // The stack's own observers (the loop modifier's) stay registered.
    const size_t stackObservers = deck.events().handlerCount<ScratchEvents::DirectionChange>();
    zul::refptr<PlayDirectionObserver> observer =
        zul::make_ref<PlayDirectionObserver>(deck.events());
    send(deck, PlaybackEvents::DirectionChange(1, false));
    send(deck, ScratchEvents::DirectionChange(0));
    EXPECT_EQ(observer->effectiveDirection(), 1u);
    send(deck, ScratchEvents::Start());
    EXPECT_EQ(observer->effectiveDirection(), 0u);
    send(deck, ScratchEvents::Stop());
    EXPECT_EQ(observer->effectiveDirection(), 1u);
    observer.reset();
    EXPECT_EQ(deck.events().handlerCount<ScratchEvents::DirectionChange>(), stackObservers);
}

} // namespace
