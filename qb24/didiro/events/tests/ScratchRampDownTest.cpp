// The scratch and ramp-down modifiers in a real stack over a scripted reader, blocks run by hand:
// platter degrees to beats, direction reports, the brake's distance and length, and how brake
// time, tempo, direction and jumps act on a running ramp.
#include "didiro/events/CueEvents.h"
#include "didiro/events/MuteFadeOutEvents.h"
#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/RampDownEvents.h"
#include "didiro/events/RampDownModifier.h"
#include "didiro/events/ScratchEvents.h"
#include "didiro/events/ScratchModifier.h"
#include "didiro/events/tests/DeckFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using deckevents_test::DeckFixture;

namespace {

using ModifierPlaces = PositionModifierStack;

void moveDeckTo(DeckFixture& deck, double beat)
{
    deck.stack->relativeJump(beat - deck.stack->position(),
                             *deck.stack->modifier(ModifierPlaces::LoopPlace));
}

ScratchModifier& scratchOf(DeckFixture& deck)
{
    return *dynamic_cast<ScratchModifier*>(deck.stack->modifier(ModifierPlaces::ScratchPlace));
}

RampDownModifier& rampOf(DeckFixture& deck)
{
    return *dynamic_cast<RampDownModifier*>(deck.stack->modifier(ModifierPlaces::RampDownPlace));
}

void setRampTime(DeckFixture& deck, double seconds)
{
    RampDownEvents::ChangeRampTime event(seconds);
    deck.events().sendEvent(event, EventManager::Registry::Completion);
}

struct Recorder
{
    std::vector<uint32_t> directions;
    std::vector<bool> rampStates;
    std::vector<size_t> rampFrames;
    size_t frame = 0;
    void onDirection(ScratchEvents::DirectionChange& e) { directions.push_back(e.direction); }
    void onInRampDown(RampDownEvents::InRampDown& e)
    {
        rampStates.push_back(e.value);
        rampFrames.push_back(frame);
    }
};

struct RecordedDeck : DeckFixture
{
    RecordedDeck()
    {
        events().addHandler(&recorder, &Recorder::onDirection);
        events().addHandler(&recorder, &Recorder::onInRampDown);
    }
    ~RecordedDeck()
    {
        events().removeHandler(&recorder, &Recorder::onDirection);
        events().removeHandler(&recorder, &Recorder::onInRampDown);
    }
    // Frames one by one (the recorder knows the frame number) until the condition holds.
    size_t runUntil(const std::function<bool()>& done, size_t limit)
    {
        events().tryProcessEvents();
        stack->beginBlock();
        size_t n = 0;
        while (n < limit && !done()) {
            recorder.frame = n;
            stack->processFrame();
            ++n;
        }
        stack->endBlock();
        return n;
    }
    Recorder recorder;
};

TEST(ScratchModifier, PlatterDegreesMoveTheDeckAtTheGridsTempo)
{
    RecordedDeck deck;
    deck.start();
    moveDeckTo(deck, 10.0);
    deck.post(new ScratchEvents::Start);
    deck.block(0);
    // One revolution is 1.8 s of music: 3.6 beats at 120 BPM; one degree back 0.01 beats.
    const double movements[] = {360.0, -1.0, -1.0, 2.0};
    scratchOf(deck).setMovements(movements, 4);
    const struct
    {
        double beat;
    } rows[] = {{13.6}, {13.59}, {13.58}, {13.6}};
    for (const auto& row : rows) {
        deck.block(1);
        EXPECT_NEAR(deck.stack->position(), row.beat, 1e-12);
    }
    // The buffer is used up: the position stands.
    deck.block(3);
    EXPECT_NEAR(deck.stack->position(), 13.6, 1e-12);
    EXPECT_EQ(deck.recorder.directions, (std::vector<uint32_t>{1, 0}));

    // A jump back (a loop) is never taken for a reversal.
    moveDeckTo(deck, 2.0);
    deck.block(2);
    EXPECT_EQ(deck.recorder.directions.size(), 2u);
    // The stop ends the movement buffer.
    deck.post(new ScratchEvents::Stop);
    deck.block(1);
    scratchOf(deck).setMovements(nullptr, 0);
    EXPECT_FALSE(scratchOf(deck).isActive());
}

// A stop at 2 beats per second with a brake time of 1 s moves on by about a beat and stands after
// about a second; the ramp is reported from its first frame to the frame the speed reaches 0.
TEST(RampDownModifier, BrakesLinearlyOverTheBrakeTime)
{
    RecordedDeck deck;
    deck.start();
    setRampTime(deck, 1.0);
    moveDeckTo(deck, 4.0);
    deck.post(new PlaybackEvents::Play);
    deck.block(512);
    const double stopAt = deck.stack->position();
    EXPECT_NEAR(stopAt, 4.0 + 512 * 2.0 / 44100.0, 1e-9);
    deck.post(new PlaybackEvents::Stop);
    RampDownModifier& ramp = rampOf(deck);
    const size_t frames = deck.runUntil(
        [&] { return !ramp.isRamping() && deck.recorder.rampStates.size() >= 2; }, 100000);
    EXPECT_NEAR(deck.stack->position() - stopAt, 1.0, 1e-3);
    EXPECT_NEAR(double(frames), 44100.0, 2.0);
    ASSERT_EQ(deck.recorder.rampStates, (std::vector<bool>{true, false}));
    EXPECT_EQ(deck.recorder.rampFrames.front(), 0u);
    EXPECT_NEAR(double(deck.recorder.rampFrames.back()), 44100.0, 2.0);
    const double stood = deck.stack->position();
    deck.block(256);
    EXPECT_DOUBLE_EQ(deck.stack->position(), stood);
}

struct RampChangeCase
{
    const char* name;
    std::function<void(DeckFixture&)> change; // after 11025 frames of ramp
    double remainingBeats;                    // distance still travelled after the change
    double remainingFrames;                   // frames until standstill after the change
};

class RampChanges : public ::testing::TestWithParam<RampChangeCase>
{
};

TEST_P(RampChanges, ActOnTheRemainingRamp)
{
    const RampChangeCase& c = GetParam();
    RecordedDeck deck;
    deck.start();
    setRampTime(deck, 1.0);
    deck.post(new PlaybackEvents::Play);
    deck.block(256);
    deck.post(new PlaybackEvents::Stop);
    deck.block(11025);
    // A quarter into the ramp: 3/4 of the speed remain.
    const double at = deck.stack->position();
    c.change(deck);
    RampDownModifier& ramp = rampOf(deck);
    const size_t frames = deck.runUntil([&] { return ramp.speed() == 0.0; }, 200000);
    EXPECT_TRUE(std::isfinite(deck.stack->position()));
    EXPECT_NEAR(deck.stack->position() - at, c.remainingBeats, 2e-3) << c.name;
    EXPECT_NEAR(double(frames), c.remainingFrames, 3.0) << c.name;
}

const double Speed0 = 2.0 / 44100.0 * 0.75; // beats per frame left after a quarter of the ramp

INSTANTIATE_TEST_SUITE_P(
    Cases, RampChanges,
    ::testing::Values(
        // Unchanged: the remaining 3/4 of a second.
        RampChangeCase{"unchanged", [](DeckFixture&) {}, Speed0 * 33075 / 2, 33075},
        // A new brake time takes over the remaining speed.
        RampChangeCase{"two seconds", [](DeckFixture& d) { setRampTime(d, 2.0); },
                       Speed0 * 88200 / 2, 88200},
        // No brake time: standstill on the next frame, never a NaN.
        RampChangeCase{"zero", [](DeckFixture& d) { setRampTime(d, 0.0); }, 0.0, 1},
        // Half the tempo halves speed and deceleration: same time, half the way.
        RampChangeCase{"half tempo",
                       [](DeckFixture& d) {
                           PlaybackEvents::TempoChange e(60.0);
                           d.events().dispatchEvent(e);
                       },
                       Speed0 * 33075 / 4, 33075},
        // A cue jump ends the ramp; a loop jump does not.
        RampChangeCase{"cue jump",
                       [](DeckFixture& d) {
                           d.stack->jump(0.0, *d.stack->modifier(ModifierPlaces::CuePlace));
                       },
                       0.0, 1},
        RampChangeCase{"loop jump",
                       [](DeckFixture& d) {
                           d.stack->relativeJump(0.0,
                                                 *d.stack->modifier(ModifierPlaces::LoopPlace));
                       },
                       Speed0 * 33075 / 2, 33075},
        // A refused brake time changes nothing.
        RampChangeCase{
            "not a number",
            [](DeckFixture& d) { setRampTime(d, std::numeric_limits<double>::quiet_NaN()); },
            Speed0 * 33075 / 2, 33075}),
    [](const ::testing::TestParamInfo<RampChangeCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

TEST(RampDownModifier, NoBrakeTimeOrPlatterRampStopsAtOnce)
{
    RecordedDeck deck;
    deck.start();
    deck.post(new PlaybackEvents::Play);
    deck.block(256);
    deck.post(new PlaybackEvents::Stop);
    deck.block(1);
    // Without a brake time only the playback modifier's run-on through the reader's fade-out
    // moves it; the fade-out ends here.
    MuteFadeOutEvents::Stop faded;
    deck.events().dispatchEvent(faded);
    const double at = deck.stack->position();
    deck.block(2000);
    EXPECT_DOUBLE_EQ(deck.stack->position(), at);
    EXPECT_TRUE(deck.recorder.rampStates.empty());
    // The platter being slowed down holds the ramp state on.
    deck.post(new ScratchEvents::RampDownStart);
    deck.block(1);
    deck.post(new ScratchEvents::RampDownStop);
    deck.block(1);
    EXPECT_EQ(deck.recorder.rampStates, (std::vector<bool>{true, false}));
}

} // namespace
