// The loop modifier in a real stack over a scripted reader (frame n of the track sounds as n),
// blocks run by hand: loops wrap to the sample, requests answer in their event, and the editing
// requests follow their worked numbers (smart loop out, auto loops, halving, doubling, shifting,
// the closest saved loop, the deferred jump on the grid).
#include "didiro/events/BeatGridEvents.h"
#include "didiro/events/LoopEvents.h"
#include "didiro/events/LoopModifier.h"
#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/ScratchEvents.h"
#include "didiro/events/tests/DeckFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using deckevents_test::DeckFixture;

namespace {

using LoopPlaces = PositionModifierStack;

struct LoopDeck : DeckFixture
{
    explicit LoopDeck(double quantise = 0.0, bool analysed = false)
    {
        start();
        stack->quantizer().value = quantise;
        stack->quantizer().analysed = analysed;
        events().addHandler(this, &LoopDeck::onActive);
    }
    ~LoopDeck() { events().removeHandler(this, &LoopDeck::onActive); }
    LoopModifier& loop()
    {
        return *dynamic_cast<LoopModifier*>(stack->modifier(LoopPlaces::LoopPlace));
    }
    void goTo(double beat)
    {
        stack->relativeJump(beat - stack->position(), *stack->modifier(LoopPlaces::SeekPlace));
    }
    void reverse(bool on)
    {
        PlaybackEvents::DirectionChange e(on ? 1 : 0, false);
        events().dispatchEvent(e);
    }
    // Dispatches a request synchronously and returns it for its answer.
    template <class E>
    E request(E event)
    {
        events().dispatchEvent(event);
        return event;
    }
    void setLoop(double a, double b)
    {
        LoopEvents::CreateLoopAt at;
        at.region.start = a;
        at.region.end = b;
        request(at);
    }
    void onActive(LoopEvents::ActiveChangedEvent& e) { activeChanges.push_back(e.value); }
    double loopStart() { return loop().region().start; }
    double loopEnd() { return loop().region().end; }

    std::vector<bool> activeChanges;
};

// A deck tempo at which a frame is 2^-14 beats, so that positions are exact: loop [8, 12] is
// 65536 frames, and the frame after the last one before the loop end is the loop start, to the
// sample, block after block.
const double ExactTempo = 60.0 * 44100.0 / 16384.0;
const double ExactStep = 1.0 / 16384.0;

TEST(LoopModifier, PlaybackWrapsToTheSample)
{
    LoopDeck deck;
    PlaybackEvents::TempoChange tempo(ExactTempo);
    deck.events().dispatchEvent(tempo);
    deck.goTo(11.0);
    deck.setLoop(8.0, 12.0);
    EXPECT_EQ(deck.activeChanges, (std::vector<bool>{true}));
    deck.post(new PlaybackEvents::Play);
    std::vector<float> all;
    for (int b = 0; b < 400; ++b) {
        const auto left = deck.block(256);
        all.insert(all.end(), left.begin(), left.end());
    }
    for (size_t i = 0; i < all.size(); ++i) {
        double beat = 11.0 + double(i + 1) * ExactStep;
        while (beat >= 12.0)
            beat -= 4.0;
        ASSERT_EQ(all[i], float(deck.reader->frameOf(beat))) << "frame " << i;
    }
}

TEST(LoopModifier, EnableDisableDeleteAndReloop)
{
    LoopDeck deck;
    deck.goTo(20.0);
    LoopEvents::SetLoopIn in;
    in.region.start = 8.0;
    in.region.startSet = true;
    deck.request(in);
    EXPECT_FALSE(deck.request(LoopEvents::Enable()).accepted); // only a loop-in
    LoopEvents::SetLoopIn in2;
    deck.goTo(8.0);
    deck.request(in2);
    deck.goTo(12.0);
    const auto out = deck.request(LoopEvents::SetLoopOut());
    EXPECT_TRUE(out.accepted);
    EXPECT_DOUBLE_EQ(out.region.start, 8.0);
    EXPECT_DOUBLE_EQ(out.region.end, 12.0);
    EXPECT_DOUBLE_EQ(deck.stack->position(), 8.0); // forward loop out at the end jumps back
    EXPECT_TRUE(deck.loop().region().active);

    const auto disabled = deck.request(LoopEvents::Disable());
    EXPECT_TRUE(disabled.accepted);
    EXPECT_FALSE(disabled.region.active);
    deck.goTo(20.0);
    EXPECT_TRUE(deck.request(LoopEvents::Reloop()).accepted);
    EXPECT_DOUBLE_EQ(deck.stack->position(), 8.0);
    deck.reverse(true);
    deck.goTo(20.0);
    deck.request(LoopEvents::Reloop());
    EXPECT_DOUBLE_EQ(deck.stack->position(), 12.0);

    const auto deleted = deck.request(LoopEvents::Delete());
    EXPECT_FALSE(deleted.region.active);
    EXPECT_DOUBLE_EQ(deleted.region.end, 12.0);
    EXPECT_FALSE(deck.loop().region().startSet);
    EXPECT_FALSE(deck.loop().region().endSet);
}

TEST(LoopModifier, DeleteLoopOutInReverseRemovesTheStart)
{
    LoopDeck deck;
    deck.goTo(10.0);
    deck.setLoop(8.0, 12.0);
    deck.reverse(true);
    const auto answer = deck.request(LoopEvents::DeleteLoopOut());
    EXPECT_TRUE(answer.accepted);
    EXPECT_FALSE(answer.region.startSet);
    EXPECT_TRUE(answer.region.endSet);
    EXPECT_FALSE(answer.region.active);
}

struct LoopInCase
{
    double quantise;
    bool analysed;
    uint32_t direction;
    double position;
    bool accepted;
    double start, end;
    bool endSet;
};

class LoopIn : public ::testing::TestWithParam<LoopInCase>
{
};

TEST_P(LoopIn, FollowsTheRows)
{
    const LoopInCase c = GetParam();
    LoopDeck deck(c.quantise, c.analysed);
    deck.goTo(50.0);
    if (c.quantise == 0.0) {
        deck.setLoop(8.0, 12.0); // a stored loop
        deck.request(LoopEvents::Disable());
    }
    deck.reverse(c.direction == 1);
    deck.goTo(c.position);
    const auto answer = deck.request(LoopEvents::SetLoopIn());
    EXPECT_EQ(answer.accepted, c.accepted);
    EXPECT_DOUBLE_EQ(answer.region.start, c.start);
    EXPECT_DOUBLE_EQ(answer.region.end, c.end);
    EXPECT_EQ(answer.region.endSet, c.endSet);
}

INSTANTIATE_TEST_SUITE_P(Rows, LoopIn,
                         ::testing::Values(LoopInCase{8.0, true, 0, 10.3, true, 10.0, 0.0, false},
                                           LoopInCase{8.0, false, 0, 10.3, true, 10.3, 0.0, false},
                                           LoopInCase{0.0, false, 0, 20.0, true, 20.0, 0.0, false},
                                           LoopInCase{0.0, false, 0, 9.0, true, 9.0, 12.0, true},
                                           LoopInCase{0.0, false, 0, 11.99, false, 8.0, 12.0, true},
                                           LoopInCase{0.0, false, 1, 10.0, true, 8.0, 10.0, true}));

struct SmartCase
{
    uint32_t direction;
    double loopIn;
    double position;
    double start, end;
    double after; // position after the request
};

class SmartLoopOut : public ::testing::TestWithParam<SmartCase>
{
};

TEST_P(SmartLoopOut, PicksThePowerOfTwoNearest)
{
    const SmartCase c = GetParam();
    LoopDeck deck;
    deck.reverse(c.direction == 1);
    deck.goTo(c.loopIn);
    deck.request(LoopEvents::SetLoopIn());
    deck.goTo(c.position);
    LoopEvents::SetLoopOut out;
    out.smartMode() = true;
    const auto answer = deck.request(out);
    EXPECT_TRUE(answer.accepted);
    EXPECT_DOUBLE_EQ(answer.region.start, c.start);
    EXPECT_DOUBLE_EQ(answer.region.end, c.end);
    EXPECT_DOUBLE_EQ(deck.stack->position(), c.after);
}

INSTANTIATE_TEST_SUITE_P(Rows, SmartLoopOut,
                         ::testing::Values(SmartCase{0, 16.0, 19.1, 16.0, 20.0, 19.1},
                                           SmartCase{0, 16.0, 18.9, 16.0, 18.0, 16.9},
                                           SmartCase{0, 16.0, 16.02, 16.0, 16.0625, 16.02},
                                           SmartCase{1, 8.0, 6.0, 6.0, 8.0, 8.0}));

struct AutoLoopCase
{
    double position;
    bool fromStart;
    int index;
    double start, end;
};

class AutoLoop : public ::testing::TestWithParam<AutoLoopCase>
{
};

TEST_P(AutoLoop, OnTheOneBeatGrid)
{
    const AutoLoopCase c = GetParam();
    LoopDeck deck(8.0, true);
    deck.goTo(c.position);
    LoopEvents::CreateAutoLoop create;
    create.index() = c.index;
    create.fromStart() = c.fromStart;
    const auto answer = deck.request(create);
    EXPECT_TRUE(answer.accepted);
    EXPECT_DOUBLE_EQ(answer.region.start, c.start);
    EXPECT_DOUBLE_EQ(answer.region.end, c.end);
    EXPECT_TRUE(deck.loop().region().active);
}

INSTANTIATE_TEST_SUITE_P(Rows, AutoLoop,
                         ::testing::Values(AutoLoopCase{9.8, true, 5, 10.0, 11.0},
                                           AutoLoopCase{9.8, false, 5, 9.0, 10.0},
                                           AutoLoopCase{10.2, false, 5, 10.0, 11.0},
                                           AutoLoopCase{10.2, true, 7, 10.0, 14.0}));

// The track's last beat 1.5 beats after the rounded position: 8, 4 and 2 beats do not fit.
TEST(LoopModifier, AutoLoopShrinksUntilItFits)
{
    LoopDeck deck(8.0, true);
    const double last = deck.stack->playableMaximum();
    const double q = std::round(last - 1.5);
    deck.goTo(q - 0.1);
    LoopEvents::CreateAutoLoop create;
    create.index() = 8;
    create.fromStart() = true;
    const auto answer = deck.request(create);
    EXPECT_TRUE(answer.accepted);
    EXPECT_DOUBLE_EQ(answer.region.length(), 1.0);
}

struct ResizeCase
{
    const char* request;
    bool analysed;
    double length;
    bool accepted;
    double after;
};

class Resize : public ::testing::TestWithParam<ResizeCase>
{
};

TEST_P(Resize, HalvesAndDoubles)
{
    const ResizeCase c = GetParam();
    LoopDeck deck;
    if (c.analysed) {
        BeatGridEvents::Analyzed analysed;
        deck.events().dispatchEvent(analysed);
    }
    deck.goTo(8.5);
    deck.setLoop(8.0, 8.0 + c.length);
    const std::string r = c.request;
    bool accepted = false;
    if (r == "halve")
        accepted = deck.request(LoopEvents::HalveLoop()).accepted;
    else if (r == "double")
        accepted = deck.request(LoopEvents::DoubleLoop()).accepted;
    else if (r == "halve auto")
        accepted = deck.request(LoopEvents::HalveAutoLoop()).accepted;
    else
        accepted = deck.request(LoopEvents::DoubleAutoLoop()).accepted;
    EXPECT_EQ(accepted, c.accepted);
    EXPECT_DOUBLE_EQ(deck.loop().region().length(), c.after);
}

INSTANTIATE_TEST_SUITE_P(Rows, Resize,
                         ::testing::Values(ResizeCase{"halve", false, 4.0, true, 2.0},
                                           ResizeCase{"halve", false, 0.03125, false, 0.03125},
                                           ResizeCase{"double", false, 4.0, true, 8.0},
                                           ResizeCase{"halve auto", true, 3.0, true, 2.0},
                                           ResizeCase{"halve auto", false, 3.0, true, 1.5},
                                           ResizeCase{"double auto", true, 64.0, true, 64.0},
                                           ResizeCase{"double auto", true, 48.0, true, 64.0}));

// A 4-beat loop halved while playing in its second half: the position keeps its phase in the
// shorter loop, to the sample.
TEST(LoopModifier, HalvingWhilePlayingKeepsThePhase)
{
    LoopDeck deck;
    PlaybackEvents::TempoChange tempo(ExactTempo);
    deck.events().dispatchEvent(tempo);
    deck.goTo(8.0);
    deck.setLoop(8.0, 12.0);
    deck.post(new PlaybackEvents::Play);
    deck.block(16384 * 3 + 100); // beat 11 + 100 frames
    deck.request(LoopEvents::HalveLoop());
    EXPECT_DOUBLE_EQ(deck.loopEnd(), 10.0);
    EXPECT_DOUBLE_EQ(deck.stack->position(), 9.0 + 100 * ExactStep);
    const auto left = deck.block(16384 * 2);
    EXPECT_EQ(left[16384 - 102], float(deck.reader->frameOf(10.0 - ExactStep)));
    EXPECT_EQ(left[16384 - 101], float(deck.reader->frameOf(8.0)));
}

TEST(LoopModifier, ShiftLeftMovesLoopAndPosition)
{
    LoopDeck deck;
    deck.goTo(10.5);
    deck.setLoop(8.0, 12.0);
    deck.post(new PlaybackEvents::Play);
    deck.block(0);
    const auto answer = deck.request(LoopEvents::ShiftLeft());
    EXPECT_TRUE(answer.accepted);
    EXPECT_DOUBLE_EQ(deck.loopStart(), 4.0);
    EXPECT_DOUBLE_EQ(deck.loopEnd(), 8.0);
    EXPECT_DOUBLE_EQ(deck.stack->position(), 6.5);
}

struct ClosestCase
{
    std::vector<std::pair<double, double>> saved;
    double start, end;
};

class EnableClosest : public ::testing::TestWithParam<ClosestCase>
{
};

TEST_P(EnableClosest, TakesTheLoopPlaybackReachesFirst)
{
    const ClosestCase c = GetParam();
    LoopDeck deck;
    deck.goTo(5.0);
    LoopEvents::EnableClosest closest;
    for (const auto& s : c.saved) {
        zulDj::LoopRegion r;
        r.setStartEnd(s.first, s.second);
        closest.loops.push_back(r);
    }
    const auto answer = deck.request(closest);
    EXPECT_TRUE(answer.accepted);
    EXPECT_DOUBLE_EQ(deck.loopStart(), c.start);
    EXPECT_DOUBLE_EQ(deck.loopEnd(), c.end);
    EXPECT_TRUE(deck.loop().isEnabled());
    EXPECT_DOUBLE_EQ(deck.stack->position(), 5.0); // never jumps
}

INSTANTIATE_TEST_SUITE_P(Rows, EnableClosest,
                         ::testing::Values(ClosestCase{{{8, 12}, {6, 7}}, 6, 7},
                                           ClosestCase{{{4, 6}, {8, 12}}, 4, 6},
                                           ClosestCase{{{8, 12}, {8, 10}}, 8, 10}));

struct DeferredCase
{
    double slip;
    double firesAfterBeats; // slip-position travel until the jump
    double landing;         // position right after the jump, minus the overshoot
};

class DeferredJump : public ::testing::TestWithParam<DeferredCase>
{
};

// Quantise value 8 (one-beat grid), a playing deck and a loop to enter at 20.0.
TEST_P(DeferredJump, KeepsThePhaseOfTheSlipPosition)
{
    const DeferredCase c = GetParam();
    LoopDeck deck(8.0, true);
    deck.goTo(c.slip);
    deck.post(new PlaybackEvents::Play);
    deck.block(1);
    const double from = deck.stack->position();
    LoopEvents::CreateLoopAt at;
    at.region.start = 20.0;
    at.region.end = 24.0;
    at.jump() = true;
    deck.request(at);
    ASSERT_TRUE(deck.loop().isPending());
    const int frames = int(std::ceil(c.firesAfterBeats * 22050.0)) + 1;
    deck.block(frames);
    EXPECT_FALSE(deck.loop().isPending());
    const double overshoot = from + frames * 2.0 / 44100.0 - (from + c.firesAfterBeats);
    EXPECT_NEAR(deck.stack->position(), c.landing + overshoot, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Rows, DeferredJump,
                         ::testing::Values(
                             // d = 0.75 > 0.5: fires at the next step, lands at the slip's phase
                             // (the slip position had moved on by one frame when it was armed)
                             DeferredCase{10.25, 0.0, 20.25 + 2.0 / 44100.0},
                             // d = 0.25: armed for slip position 11.0, lands on 20.0
                             DeferredCase{10.75, 0.25 - 2.0 / 44100.0, 20.0}));

TEST(LoopModifier, StopOrScratchDropsThePendingJumpAndTheLoop)
{
    for (int scratch = 0; scratch < 2; ++scratch) {
        LoopDeck deck(8.0, true);
        deck.goTo(10.75);
        deck.post(new PlaybackEvents::Play);
        deck.block(1);
        LoopEvents::CreateLoopAt at;
        at.region.start = 20.0;
        at.region.end = 24.0;
        at.jump() = true;
        deck.request(at);
        ASSERT_TRUE(deck.loop().isPending());
        if (scratch)
            deck.post(new ScratchEvents::Start);
        else
            deck.post(new PlaybackEvents::Stop);
        deck.block(1);
        EXPECT_FALSE(deck.loop().isPending());
        EXPECT_FALSE(deck.loop().region().active);
        EXPECT_LT(deck.stack->position(), 12.0);
    }
}

} // namespace

namespace {

struct LengthChangeCase
{
    uint32_t direction;
    bool fromStart;
    double position; // playing, outside the changed loop
    double start, end, landing;
};

class AutoLoopLengthChange : public ::testing::TestWithParam<LengthChangeCase>
{
};

// A loop [8, 12] made one beat long while playing outside the new loop: the position moves into it
// with the phase it had, measured from the kept boundary (reverse: from the end).
TEST_P(AutoLoopLengthChange, KeepsThePhase)
{
    const LengthChangeCase c = GetParam();
    LoopDeck deck;
    deck.goTo(10.0);
    deck.setLoop(8.0, 12.0);
    deck.reverse(c.direction == 1);
    deck.post(new PlaybackEvents::Play);
    deck.block(0);
    deck.goTo(c.position);
    LoopEvents::ChangeAutoLoopLength change;
    change.index() = 5;
    change.fromStart() = c.fromStart;
    EXPECT_TRUE(deck.request(change).accepted);
    EXPECT_DOUBLE_EQ(deck.loopStart(), c.start);
    EXPECT_DOUBLE_EQ(deck.loopEnd(), c.end);
    EXPECT_NEAR(deck.stack->position(), c.landing, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Rows, AutoLoopLengthChange,
                         ::testing::Values(LengthChangeCase{0, true, 11.5, 8.0, 9.0, 8.5},
                                           LengthChangeCase{1, true, 9.3, 11.0, 12.0, 11.3},
                                           LengthChangeCase{1, false, 8.7, 8.0, 9.0, 8.7}));

} // namespace
