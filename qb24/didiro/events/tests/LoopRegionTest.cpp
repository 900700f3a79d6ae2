// The loop region's wrap machine with its worked numbers, the roll region, validation and the
// refusals that replace exceptions on the audio thread, and the remap to a new beat grid.
#include "didiro/events/DeckValueRefusals.h"
#include "didiro/events/LoopRegion.h"
#include "didiro/events/tests/DeckEventsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using WrapState = zulDj::LoopRegion::WrapState;

zulDj::LoopRegion activeLoop(double start, double end)
{
    zulDj::LoopRegion r;
    EXPECT_TRUE(r.setStartEnd(start, end));
    r.active = true;
    return r;
}

TEST(LoopRegion, ForwardWrapFollowsTheMachine)
{
    zulDj::LoopRegion r = activeLoop(2.0, 4.0);
    r.resetWrapState(0, 1.0);
    EXPECT_EQ(r.wrapState(), WrapState::Outside);
    double x = 3.0;
    EXPECT_FALSE(r.wrap(x, 0));
    EXPECT_EQ(r.wrapState(), WrapState::Inside);
    x = 4.25;
    EXPECT_TRUE(r.wrap(x, 0));
    EXPECT_DOUBLE_EQ(x, 2.25);
    x = 9.5;
    EXPECT_TRUE(r.wrap(x, 0));
    EXPECT_DOUBLE_EQ(x, 3.5);
    // A copy carries the machine's state.
    zulDj::LoopRegion copy = r;
    x = 4.0;
    EXPECT_TRUE(copy.wrap(x, 0));
    EXPECT_DOUBLE_EQ(x, 2.0);
}

TEST(LoopRegion, ReverseWrapAndResetEdges)
{
    zulDj::LoopRegion r = activeLoop(2.0, 4.0);
    r.resetWrapState(1, 3.0);
    EXPECT_EQ(r.wrapState(), WrapState::Inside);
    const struct
    {
        double in;
        bool wrapped;
        double out;
    } rows[] = {{2.0, true, 4.0}, {1.75, true, 3.75}, {2.5, false, 2.5}};
    for (const auto& row : rows) {
        double x = row.in;
        EXPECT_EQ(r.wrap(x, 1), row.wrapped) << row.in;
        EXPECT_DOUBLE_EQ(x, row.out) << row.in;
    }
    r.resetWrapState(0, 4.0);
    EXPECT_EQ(r.wrapState(), WrapState::Outside);
    r.resetWrapState(1, 2.0);
    EXPECT_EQ(r.wrapState(), WrapState::Outside);
    r.resetWrapState(0, 2.0);
    EXPECT_EQ(r.wrapState(), WrapState::Inside);
    // Inactive or empty regions never wrap.
    r.active = false;
    r.resetWrapState(0, 3.0);
    double x = 5.0;
    EXPECT_FALSE(r.wrap(x, 0));
    zulDj::LoopRegion empty = activeLoop(3.0, 3.0);
    empty.resetWrapState(0, 3.0);
    EXPECT_FALSE(empty.wrap(x, 0));
    EXPECT_DOUBLE_EQ(x, 5.0);
}

TEST(LoopRegion, RollRegionWrapsWithoutEntering)
{
    zulDj::LoopRollRegion roll;
    EXPECT_TRUE(roll.isComplete());
    roll.start = 10.0;
    roll.end = 11.0;
    double x = 11.5;
    EXPECT_FALSE(roll.wrap(x, 0)); // not active
    roll.active = true;
    EXPECT_TRUE(roll.wrap(x, 0));
    EXPECT_DOUBLE_EQ(x, 10.5);
    x = 9.75;
    EXPECT_TRUE(roll.wrap(x, 1));
    EXPECT_DOUBLE_EQ(x, 10.75);
}

TEST(LoopRegion, BadValuesAreRefusedAndCounted)
{
    zulDj::LoopRegion r;
    r.startSet = r.endSet = true;
    r.start = 5.0;
    r.end = 3.0;
    EXPECT_TRUE(r.validate());
    EXPECT_DOUBLE_EQ(r.start, 3.0);
    EXPECT_DOUBLE_EQ(r.end, 5.0);

    const uint64_t reversed = DeckValueRefusals::count(DeckValueRefusals::ReversedLoop);
    EXPECT_FALSE(r.setStartEnd(5.0, 3.0));
    EXPECT_DOUBLE_EQ(r.start, 3.0);
    EXPECT_EQ(DeckValueRefusals::count(DeckValueRefusals::ReversedLoop), reversed + 1);

    const uint64_t broken = DeckValueRefusals::count(DeckValueRefusals::BrokenLoopBoundary);
    EXPECT_FALSE(r.setStartEnd(std::numeric_limits<double>::quiet_NaN(), 3.0));
    r.active = true;
    r.end = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(r.validate());
    EXPECT_FALSE(r.endSet);
    EXPECT_FALSE(r.active);
    EXPECT_DOUBLE_EQ(r.end, 0.0);
    EXPECT_EQ(DeckValueRefusals::count(DeckValueRefusals::BrokenLoopBoundary), broken + 2);
}

TEST(LoopRegion, RemapKeepsTheLoopOnItsAudio)
{
    using deckevents_test::makeGrid;
    const auto oldGrid = makeGrid(120.0, 44100.0, 60 * 44100.0);
    const auto newGrid = makeGrid(60.0, 44100.0, 60 * 44100.0);
    zulDj::LoopRegion r = activeLoop(8.0, 12.0);
    EXPECT_TRUE(r.remapToGrid(*newGrid, *oldGrid));
    EXPECT_NEAR(r.start, 4.0, 1e-9);
    EXPECT_NEAR(r.end, 6.0, 1e-9);
    EXPECT_TRUE(r.active);

    zulDj::LoopRegion in;
    in.start = 8.0;
    in.startSet = true;
    EXPECT_TRUE(in.remapToGrid(*newGrid, *oldGrid));
    EXPECT_NEAR(in.start, 4.0, 1e-9);
    EXPECT_FALSE(in.endSet);
}

} // namespace
