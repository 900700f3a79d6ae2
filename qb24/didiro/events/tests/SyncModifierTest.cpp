// The sync modifier on a deck's real stack and event manager: the current beat that its sync
// information reports, mirrored within the bar in reverse, and beats that are not numbers.
#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/SyncEvents.h"
#include "didiro/events/SyncModifier.h"
#include "didiro/events/tests/DeckFixture.h"

#include <gtest/gtest.h>

#include <limits>

using namespace deckevents_test;

namespace {

PositionModifierSet withSync()
{
    PositionModifierSet set = PositionModifierSet::standard();
    set.set(PositionModifierStack::SyncPlace, SyncModifier::factory());
    return set;
}

class SyncModifierTest : public ::testing::Test
{
protected:
    SyncModifierTest() : deck(60.0 * DeckFixture::Rate, withSync())
    {
        sync = dynamic_cast<SyncModifier*>(deck.stack->modifier(PositionModifierStack::SyncPlace));
    }
    // Posts the event and lets the audio side dispatch it.
    template <class E>
    void dispatch(E* event)
    {
        deck.post(event);
        deck.events().tryProcessEvents();
    }
    void reportAt(double position)
    {
        deck.stack->setPosition(position);
        dispatch(new SyncEvents::UpdateSyncInfo);
    }

    DeckFixture deck;
    SyncModifier* sync = nullptr;
};

struct MirrorCase
{
    uint32_t direction;
    double position;
    double beat;
    double phase;
};

class SyncModifierMirror : public SyncModifierTest, public ::testing::WithParamInterface<MirrorCase>
{
};

} // namespace

TEST_P(SyncModifierMirror, UpdateReportsThePositionMirroredInReverse)
{
    ASSERT_NE(sync, nullptr);
    const MirrorCase c = GetParam();
    dispatch(new PlaybackEvents::DirectionChange(c.direction, false));
    EXPECT_EQ(sync->direction(), c.direction);
    reportAt(c.position);
    EXPECT_DOUBLE_EQ(sync->syncInfo()->currentBeat(), c.beat);
    EXPECT_DOUBLE_EQ(sync->syncInfo()->beatPhase(), c.phase);
}

INSTANTIATE_TEST_SUITE_P(Table, SyncModifierMirror,
                         ::testing::Values(MirrorCase{1, 9.5, 10.5, 2.5},
                                           MirrorCase{1, 8.0, 12.0, 0.0},
                                           MirrorCase{1, 3.0, 1.0, 1.0},
                                           MirrorCase{0, 9.5, 9.5, 1.5},
                                           MirrorCase{0, 8.0, 8.0, 0.0}));

TEST_F(SyncModifierTest, MomentaryReverseLeavesTheDirection)
{
    dispatch(new PlaybackEvents::DirectionChange(1, true));
    EXPECT_EQ(sync->direction(), 0u);
}

TEST_F(SyncModifierTest, ResetPhaseStoresFiniteBeatsOnly)
{
    auto* reset = new SyncEvents::ResetPhaseTo;
    reset->phase() = 6.25;
    dispatch(reset);
    EXPECT_DOUBLE_EQ(sync->syncInfo()->currentBeat(), 6.25);
    EXPECT_DOUBLE_EQ(sync->syncInfo()->beatPhase(), 2.25);

    for (double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        auto* broken = new SyncEvents::ResetPhaseTo;
        broken->phase() = bad;
        EXPECT_NO_THROW(dispatch(broken));
    }
    EXPECT_DOUBLE_EQ(sync->syncInfo()->currentBeat(), 6.25) << "the last good beat stays";
    EXPECT_EQ(sync->rejectedBeatCount(), 2u);
    EXPECT_NO_THROW(deck.stack->idle()); // reports them on the idle thread
    EXPECT_EQ(sync->rejectedBeatCount(), 2u);
}

TEST_F(SyncModifierTest, NonFinitePositionIsNotReported)
{
    reportAt(4.5);
    reportAt(std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(sync->syncInfo()->currentBeat(), 4.5);
    EXPECT_EQ(sync->rejectedBeatCount(), 1u);
}

TEST_F(SyncModifierTest, HandlersLeaveWithTheModifier)
{
    EXPECT_EQ(deck.events().handlerCount<SyncEvents::UpdateSyncInfo>(), 1u);
    PositionModifierSet set;
    set.set(PositionModifierStack::SyncPlace, SyncModifier::factory());
    {
        DeckFixture other(44100.0, set);
        EXPECT_EQ(other.events().handlerCount<SyncEvents::ResetPhaseTo>(), 1u);
    }
}
