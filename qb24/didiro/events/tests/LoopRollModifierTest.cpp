// The loop-roll modifier in a real stack with the slip-mode modifier below it: the roll's place
// and size by the worked rows, resizing, and the release that lands where the track would have
// been, to the sample.
#include "didiro/events/LoopRollEvents.h"
#include "didiro/events/LoopRollModifier.h"
#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/tests/DeckFixture.h"

#include <gtest/gtest.h>

using deckevents_test::DeckFixture;

namespace {

using RollPlaces = PositionModifierStack;

struct RollDeck : DeckFixture
{
    RollDeck()
    {
        start();
        stack->quantizer().analysed = true;
    }
    LoopRollModifier& roll()
    {
        return *dynamic_cast<LoopRollModifier*>(stack->modifier(RollPlaces::LoopRollPlace));
    }
    void goTo(double beat)
    {
        stack->relativeJump(beat - stack->position(), *stack->modifier(RollPlaces::SeekPlace));
    }
    LoopRollEvents::DividerChange divide(uint32_t divider)
    {
        LoopRollEvents::DividerChange change;
        change.divider = divider;
        events().dispatchEvent(change);
        return change;
    }
};

struct RollCase
{
    uint32_t direction;
    double position;
    uint32_t divider;
    double start, end;
};

class RollPlacement : public ::testing::TestWithParam<RollCase>
{
};

TEST_P(RollPlacement, FollowsTheRows)
{
    const RollCase c = GetParam();
    RollDeck deck;
    PlaybackEvents::DirectionChange direction(c.direction, false);
    deck.events().dispatchEvent(direction);
    deck.goTo(c.position);
    const auto answer = deck.divide(c.divider);
    EXPECT_TRUE(answer.accepted);
    EXPECT_TRUE(answer.rollActive);
    EXPECT_DOUBLE_EQ(answer.start, c.start);
    EXPECT_DOUBLE_EQ(answer.end, c.end);
}

INSTANTIATE_TEST_SUITE_P(Rows, RollPlacement,
                         ::testing::Values(RollCase{0, 10.1, 4, 10.0, 11.0},
                                           RollCase{0, 10.2, 4, 10.25, 11.25},
                                           RollCase{1, 10.1, 4, 9.0, 10.0},
                                           RollCase{0, 10.12, 64, 10.25, 10.3125}));

TEST(LoopRollModifier, ResizeKeepsTheBoundaryWhereItBegan)
{
    for (uint32_t direction : {0u, 1u}) {
        RollDeck deck;
        PlaybackEvents::DirectionChange change(direction, false);
        deck.events().dispatchEvent(change);
        deck.goTo(10.1);
        deck.divide(4);
        const auto answer = deck.divide(8);
        if (direction == 0) {
            EXPECT_DOUBLE_EQ(answer.start, 10.0);
            EXPECT_DOUBLE_EQ(answer.end, 10.5);
        } else {
            EXPECT_DOUBLE_EQ(answer.start, 9.5);
            EXPECT_DOUBLE_EQ(answer.end, 10.0);
        }
        EXPECT_TRUE(answer.rollActive);
    }
}

// A frame is 2^-14 beats at this deck tempo: positions are exact. A one-beat roll held for
// 2.5 beats repeats its beat; the release lands on the shadow, which ran on all along.
TEST(LoopRollModifier, ReleaseLandsWhereTheTrackWouldBe)
{
    RollDeck deck;
    PlaybackEvents::TempoChange tempo(60.0 * 44100.0 / 16384.0);
    deck.events().dispatchEvent(tempo);
    deck.goTo(10.0);
    deck.post(new PlaybackEvents::Play);
    deck.block(0);
    deck.divide(4); // [10, 11]
    const auto rolled = deck.block(16384 * 5 / 2);
    for (size_t i = 0; i < rolled.size(); ++i) {
        double beat = 10.0 + double(i + 1) / 16384.0;
        while (beat >= 11.0)
            beat -= 1.0;
        ASSERT_EQ(rolled[i], float(deck.reader->frameOf(beat))) << i;
    }
    const auto released = deck.divide(0);
    EXPECT_FALSE(released.rollActive);
    EXPECT_DOUBLE_EQ(released.start, 10.0);
    EXPECT_DOUBLE_EQ(deck.stack->position(), 12.5);
    const auto after = deck.block(4);
    EXPECT_EQ(after.front(), float(deck.reader->frameOf(12.5 + 1.0 / 16384.0)));
}

} // namespace
