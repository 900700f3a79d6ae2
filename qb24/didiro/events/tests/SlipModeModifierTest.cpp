// The slip-mode modifier in a real stack over a scripted reader: the shadow runs on through a
// scratch, a roll or a pause and playback resumes exactly where the track would have been; the
// shadow's own loop wrap, and how jumps of the other modifiers move it.
#include "didiro/events/LoopEvents.h"
#include "didiro/events/LoopRollEvents.h"
#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/ScratchEvents.h"
#include "didiro/events/SlipModeEvents.h"
#include "didiro/events/SlipModeModifier.h"
#include "didiro/events/tests/DeckFixture.h"

#include <gtest/gtest.h>

#include <vector>

using deckevents_test::DeckFixture;

namespace {

using SlipPlaces = PositionModifierStack;

struct SlipDeck : DeckFixture
{
    SlipDeck()
    {
        start();
        events().addHandler(this, &SlipDeck::onPause);
        events().addHandler(this, &SlipDeck::onLoopJump);
    }
    ~SlipDeck()
    {
        events().removeHandler(this, &SlipDeck::onPause);
        events().removeHandler(this, &SlipDeck::onLoopJump);
    }
    SlipModeModifier& slip()
    {
        return *dynamic_cast<SlipModeModifier*>(stack->modifier(SlipPlaces::SlipModePlace));
    }
    void goTo(double beat)
    {
        stack->relativeJump(beat - stack->position(), *stack->modifier(SlipPlaces::SeekPlace));
    }
    template <class E>
    void send(E event)
    {
        events().dispatchEvent(event);
    }
    void onPause(SlipModeEvents::SlipModePause& e) { pauses.push_back(e.value); }
    void onLoopJump(SlipModeEvents::LoopJumpEvent& e) { loopJumps.push_back(e.distance); }

    std::vector<bool> pauses;
    std::vector<double> loopJumps;
};

// 120 BPM at 44100 Hz: 2 s are 88200 frames and 4 beats.
TEST(SlipModeModifier, ScratchWithSlipResumesWhereTheTrackWouldBe)
{
    SlipDeck deck;
    deck.send(SlipModeEvents::ActiveChangeEvent(true));
    deck.goTo(32.0);
    deck.post(new PlaybackEvents::Play);
    deck.block(0);
    deck.post(new ScratchEvents::Start);
    deck.block(88200);
    EXPECT_TRUE(deck.slip().isInAction());
    EXPECT_NEAR(deck.stack->position(), 32.0, 1e-9); // held, no platter movement
    EXPECT_NEAR(deck.slip().shadowPosition(), 36.0, 1e-9);
    deck.post(new ScratchEvents::Stop);
    deck.block(1);
    EXPECT_FALSE(deck.slip().isInAction());
    // The frame of the release plays on from the shadow.
    EXPECT_NEAR(deck.stack->position(), 36.0 + 2.0 / 44100.0, 1e-9);
}

TEST(SlipModeModifier, WithoutSlipAScratchDoesNotJump)
{
    SlipDeck deck;
    deck.goTo(32.0);
    deck.post(new PlaybackEvents::Play);
    deck.block(0);
    deck.post(new ScratchEvents::Start);
    deck.block(4410);
    EXPECT_FALSE(deck.slip().isInAction());
    deck.post(new ScratchEvents::Stop);
    deck.block(1);
    EXPECT_NEAR(deck.stack->position(), 32.0 + 2.0 / 44100.0, 1e-9);
}

// A roll puts the shadow in action even with slip off; its end lands on the shadow, to the frame.
TEST(SlipModeModifier, RollEndLandsOnTheShadow)
{
    SlipDeck deck;
    deck.goTo(8.0);
    deck.post(new PlaybackEvents::Play);
    deck.block(100);
    deck.send(LoopRollEvents::ActiveChanged(true));
    EXPECT_TRUE(deck.slip().isInAction());
    // The roll modifier's wraps leave the shadow alone.
    deck.stack->relativeJump(-0.5, *deck.stack->modifier(SlipPlaces::LoopRollPlace));
    deck.block(22050);
    deck.send(LoopRollEvents::ActiveChanged(false));
    EXPECT_NEAR(deck.frame(), 8.0 * 22050 + 100 + 22050, 1e-6);
}

TEST(SlipModeModifier, PauseRunsTheShadowAndPlayResumesThere)
{
    SlipDeck deck;
    deck.send(SlipModeEvents::ActiveChangeEvent(true));
    deck.goTo(4.0);
    deck.post(new PlaybackEvents::Play);
    deck.block(1000);
    deck.post(new PlaybackEvents::StopImmediately);
    deck.block(0);
    EXPECT_EQ(deck.pauses, (std::vector<bool>{true}));
    EXPECT_TRUE(deck.slip().isInAction());
    const double pausedShadow = deck.slip().shadowPosition();
    deck.block(22050);
    EXPECT_NEAR(deck.slip().shadowPosition(), pausedShadow + 1.0, 1e-9);
    deck.post(new PlaybackEvents::Play);
    deck.block(0);
    EXPECT_EQ(deck.pauses, (std::vector<bool>{true, false}));
    EXPECT_NEAR(deck.stack->position(), pausedShadow + 1.0, 1e-9);
    // The end of the audio for the shadow while paused: the shadow stops, the deck jumps to it.
    deck.post(new PlaybackEvents::StopImmediately);
    deck.block(441);
    deck.send(SlipModeEvents::SlipModeEnd(true));
    EXPECT_FALSE(deck.slip().isShadowRunning());
    EXPECT_FALSE(deck.slip().isInAction());
    EXPECT_DOUBLE_EQ(deck.stack->position(), deck.slip().slipPosition());
}

TEST(SlipModeModifier, ShadowWrapsInTheDeckLoopAndFollowsJumps)
{
    SlipDeck deck;
    deck.send(SlipModeEvents::ActiveChangeEvent(true));
    zulDj::LoopRegion loop;
    loop.setStartEnd(8.0, 12.0);
    loop.active = true;
    deck.goTo(11.99);
    deck.send(LoopEvents::LoopChanged(loop));
    deck.post(new PlaybackEvents::Play);
    deck.block(0);
    deck.post(new ScratchEvents::Start);
    deck.block(500); // 0.0227 beats: past the loop end
    ASSERT_EQ(deck.loopJumps.size(), 1u);
    EXPECT_NEAR(deck.loopJumps.front(), -4.0, 1e-12);
    EXPECT_LT(deck.slip().shadowPosition(), 8.02);
    EXPECT_NEAR(deck.stack->position(), 11.99, 1e-12); // held by the scratch

    // The sync modifier's correction moves the shadow; a beat jump puts it on the target.
    const double shadow = deck.slip().shadowPosition();
    deck.send(SlipModeEvents::OffsetSlipModePosition(0.01));
    EXPECT_NEAR(deck.slip().shadowPosition(), shadow + 0.01, 1e-12);
    deck.stack->jump(4.0, *deck.stack->modifier(SlipPlaces::JumpPlace));
    const double target = deck.stack->position();
    EXPECT_DOUBLE_EQ(deck.slip().shadowPosition(), target);
    deck.block(1);
    EXPECT_DOUBLE_EQ(deck.slip().shadowPosition(), target);
}

} // namespace
