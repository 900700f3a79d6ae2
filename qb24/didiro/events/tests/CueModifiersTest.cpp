// The cue and quick-cue modifiers on a deck's real stack and event manager: where a cue point or
// a quick cue set now would lie, the main cue's jump at once or after the stop's fade-out, the
// quick cue's jump at once (with its preview on a paused deck) or armed on the quantise grid so
// that the beat phase is kept, and the release that lets a preview run out and return.
#include "didiro/events/CueEvents.h"
#include "didiro/events/CueModifier.h"
#include "didiro/events/LoopEvents.h"
#include "didiro/events/MuteFadeOutEvents.h"
#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/QuickCueModifier.h"
#include "didiro/events/ScratchEvents.h"
#include "didiro/events/TimeStretchingEvents.h"
#include "didiro/events/tests/DeckFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace deckevents_test;

namespace {

class CueDeck : public ::testing::Test
{
protected:
    CueDeck()
    {
        deck.start();
        cue = dynamic_cast<CueModifier*>(deck.stack->modifier(PositionModifierStack::CuePlace));
        quickCue = dynamic_cast<QuickCueModifier*>(
            deck.stack->modifier(PositionModifierStack::QuickCuePlace));
        deck.events().addHandler(this, &CueDeck::onStateChanged);
        deck.events().addCompletionHandler(this, &CueDeck::onPrebuffer);
    }
    ~CueDeck() override
    {
        deck.events().removeHandler(this, &CueDeck::onStateChanged);
        deck.events().removeCompletionHandler(this, &CueDeck::onPrebuffer);
    }
    template <class E>
    void send(E&& event)
    {
        deck.events().dispatchEvent(event);
    }
    void quantize(double value, bool analysed = true)
    {
        deck.stack->quantizer().value.store(value);
        deck.stack->quantizer().analysed.store(analysed);
    }
    void play()
    {
        deck.post(new PlaybackEvents::Play);
        deck.block(1);
    }
    double position() const { return deck.stack->position(); }

    void onStateChanged(CueEvents::StateChanged& e) { previews.push_back(e.value); }
    void onPrebuffer(TimeStretchingEvents::CreatePreBufferAt& e)
    {
        prebuffers.push_back(e.beatPosition);
        purposes.push_back(e.purpose);
    }

    // The end of the audio lies between two beats.
    DeckFixture deck{60.0 * DeckFixture::Rate - 5000.0};
    CueModifier* cue = nullptr;
    QuickCueModifier* quickCue = nullptr;
    std::vector<bool> previews;
    std::vector<double> prebuffers;
    std::vector<int> purposes;
};

} // namespace

TEST_F(CueDeck, ACueRequestAnswersTheQuantisedPositionAndPrebuffersThere)
{
    ASSERT_NE(cue, nullptr);
    struct Row
    {
        double position;
        double value;
        bool analysed;
        double answer;
    };
    const Row rows[] = {{2.5, 8.0, true, 3.0},
                        {-2.5, 8.0, true, -3.0},
                        {2.5, 8.0, false, 2.5},
                        {2.3, 0.0, true, 2.3},
                        {5.2, 32.0, true, 4.0}}; // one bar: the grid point 4
    for (const Row& row : rows) {
        quantize(row.value, row.analysed);
        deck.stack->setPosition(row.position);
        CueEvents::RequestCue request;
        send(request);
        EXPECT_DOUBLE_EQ(request.position, row.answer) << row.position << " q " << row.value;
        EXPECT_DOUBLE_EQ(prebuffers.back(), row.answer);
        EXPECT_EQ(purposes.back(), CueModifier::CuePrebufferPurpose);
    }

    // While a cue jump waits, the request answers its cue and prebuffers nothing.
    send(PlaybackEvents::PlayStateChanged(true));
    send(CueEvents::TriggerCue(7.0));
    const size_t before = prebuffers.size();
    CueEvents::RequestCue request;
    send(request);
    EXPECT_EQ(request.position, 7.0);
    EXPECT_EQ(prebuffers.size(), before);
}

TEST_F(CueDeck, TheCueJumpsAtOnceWhenIdleElseAfterTheFadeOut)
{
    deck.stack->setPosition(10.0);
    send(CueEvents::TriggerCue(2.0));
    EXPECT_EQ(position(), 2.0) << "a fresh deck is idle";

    send(PlaybackEvents::PlayStateChanged(true));
    send(CueEvents::TriggerCue(4.0));
    EXPECT_EQ(position(), 2.0);
    EXPECT_TRUE(cue->isCueJumpPending());
    send(CueEvents::TriggerCue(6.0)); // ignored while one waits
    // The stutter play always jumps at once.
    send(CueEvents::PlayStutter(1.0));
    EXPECT_EQ(position(), 1.0);
    send(MuteFadeOutEvents::Stop());
    EXPECT_EQ(position(), 4.0);
    EXPECT_FALSE(cue->isCueJumpPending());

    // Stopped and faded out: idle again.
    send(PlaybackEvents::PlayStateChanged(false));
    EXPECT_TRUE(cue->isStopping());
    send(CueEvents::TriggerCue(9.0));
    EXPECT_EQ(position(), 4.0) << "still fading out";
    send(MuteFadeOutEvents::Stop());
    EXPECT_EQ(position(), 9.0);
    send(CueEvents::TriggerCue(3.0));
    EXPECT_EQ(position(), 3.0);

    // A play-state change forgets a waiting jump.
    send(PlaybackEvents::PlayStateChanged(true));
    send(CueEvents::TriggerCue(8.0));
    send(PlaybackEvents::PlayStateChanged(false));
    send(MuteFadeOutEvents::Stop());
    EXPECT_EQ(position(), 3.0);
}

TEST_F(CueDeck, AQuickCueOnAPausedDeckJumpsAtOnceAndPreviews)
{
    ASSERT_NE(quickCue, nullptr);
    quantize(8.0);
    deck.stack->setPosition(3.3);
    CueEvents::RequestQuickCue request(2);
    send(request);
    EXPECT_DOUBLE_EQ(request.position, 3.0);
    EXPECT_EQ(request.index, 2u);

    deck.post(new CueEvents::TriggerQuickCue(20.3));
    deck.block(1);
    EXPECT_EQ(previews, (std::vector<bool>{true}));
    EXPECT_TRUE(quickCue->isPreviewing());
    // Not quantised; the preview moves the deck on at its tempo from the first frame.
    deck.block(2205);
    EXPECT_NEAR(position(), 20.3 + 2206.0 / DeckFixture::FramesPerBeat, 1e-9);

    // Released: it runs on through the fade-out, then returns to the quick cue.
    deck.post(new CueEvents::ReleaseQuickCue(20.3));
    deck.block(100);
    EXPECT_EQ(previews, (std::vector<bool>{true, false}));
    EXPECT_TRUE(quickCue->isReturnPending());
    EXPECT_NEAR(position(), 20.3 + 2306.0 / DeckFixture::FramesPerBeat, 1e-9);
    send(MuteFadeOutEvents::Stop());
    EXPECT_NEAR(position(), 20.3, 1e-12);
    deck.block(100);
    EXPECT_NEAR(position(), 20.3, 1e-12) << "standing at the quick cue";

    // A play request before the fade-out ended cancels the return.
    deck.post(new CueEvents::TriggerQuickCue(30.0));
    deck.block(10);
    deck.post(new CueEvents::ReleaseQuickCue(30.0));
    deck.block(10);
    ASSERT_TRUE(quickCue->isReturnPending());
    deck.post(new PlaybackEvents::Play);
    deck.block(10);
    EXPECT_FALSE(quickCue->isReturnPending());
    const double played = position();
    send(MuteFadeOutEvents::Stop());
    EXPECT_GT(position(), 30.0);
    EXPECT_NEAR(position(), played, 1e-12);
}

TEST_F(CueDeck, ASecondQuickCueDuringAPreviewIsQuantised)
{
    quantize(8.0);
    deck.stack->setPosition(10.0);
    send(CueEvents::TriggerQuickCue(20.0));
    ASSERT_TRUE(quickCue->isPreviewing());
    deck.stack->setPosition(20.25);
    send(CueEvents::TriggerQuickCue(30.5));
    EXPECT_TRUE(quickCue->isPending());
    EXPECT_EQ(quickCue->trigger(), 20.5);
    EXPECT_EQ(quickCue->destination(), 30.5);
    EXPECT_EQ(previews, (std::vector<bool>{true}));
}

TEST_F(CueDeck, QuantiseOffOrAScratchJumpsAtOnceWhilePlaying)
{
    play();
    quantize(0.0);
    send(CueEvents::TriggerQuickCue(12.0));
    EXPECT_EQ(position(), 12.0);
    EXPECT_FALSE(quickCue->isPending());
    EXPECT_TRUE(previews.empty()) << "a playing deck has no preview";
    quantize(8.0);
    send(ScratchEvents::Start());
    send(CueEvents::TriggerQuickCue(16.5));
    EXPECT_EQ(position(), 16.5);
    EXPECT_FALSE(quickCue->isPending());
}

TEST_F(CueDeck, APlayingDeckArmsTheQuickCueOnTheGridKeepingThePhase)
{
    struct Row
    {
        uint32_t direction;
        double slip;
        double cue;
        double trigger;
        double destination;
    };
    // Quantise one beat, tolerance half a beat.
    const Row rows[] = {
        {0, 10.25, 20.5, 10.5, 20.5},        {0, 10.5, 20.25, 10.5, 20.5},
        {0, 10.875, 20.125, 11.125, 20.125}, {0, 10.125, 20.875, 10.125, 21.125},
        {1, 10.25, 20.5, 10.25, 20.25},      {1, 10.5, 20.25, 10.25, 20.25},
        {1, 10.875, 20.125, 10.875, 19.875},
    };
    play();
    quantize(8.0);
    for (const Row& row : rows) {
        send(PlaybackEvents::DirectionChange(row.direction, false));
        deck.stack->setPosition(row.slip);
        send(CueEvents::TriggerQuickCue(row.cue));
        ASSERT_TRUE(quickCue->isPending()) << row.slip << " -> " << row.cue;
        EXPECT_DOUBLE_EQ(quickCue->trigger(), row.trigger) << row.slip << " -> " << row.cue;
        EXPECT_DOUBLE_EQ(quickCue->destination(), row.destination) << row.slip << " -> " << row.cue;
        EXPECT_EQ(position(), row.slip) << "armed, not jumped";
        send(CueEvents::ReleaseQuickCue(row.cue));
        quickCue->dropDeferredJump();
    }
}

TEST_F(CueDeck, TheArmedQuickCueFiresWithThePhaseOfTheSlipPosition)
{
    play();
    quantize(8.0);
    // One frame is 1/22050 beat: from 10.25 the trigger 10.5 is 5512.5 frames on.
    deck.stack->setPosition(10.25);
    send(CueEvents::TriggerQuickCue(20.5));
    ASSERT_TRUE(quickCue->isPending());
    deck.block(5512);
    EXPECT_TRUE(quickCue->isPending());
    EXPECT_LT(position(), 10.5);
    deck.block(2);
    EXPECT_FALSE(quickCue->isPending());
    // It lands where the quick cue plus the overshoot past the trigger puts it.
    const double overshoot = 10.25 + 5514.0 / DeckFixture::FramesPerBeat - 10.5;
    EXPECT_NEAR(position(), 20.5 + overshoot, 1e-9);
}

TEST_F(CueDeck, GridPointsOutsideThePlayableRangeOrTheLoopJumpAtOnce)
{
    play();
    quantize(8.0);
    // The next grid point lies past the end of the audio.
    const double end = deck.stack->playableMaximum();
    ASSERT_LT(end - std::floor(end), 0.9);
    deck.stack->setPosition(std::floor(end) + 0.1);
    send(CueEvents::TriggerQuickCue(4.0));
    EXPECT_FALSE(quickCue->isPending());
    EXPECT_EQ(position(), 4.0);

    // An engaged loop [8, 8.5) holds the slip position; the grid point 9 lies outside it.
    zulDj::LoopRegion loop;
    ASSERT_TRUE(loop.setStartEnd(8.0, 8.5));
    loop.active = true;
    send(LoopEvents::LoopChanged(loop));
    deck.stack->setPosition(8.25);
    send(CueEvents::TriggerQuickCue(30.0));
    EXPECT_FALSE(quickCue->isPending());
    EXPECT_EQ(position(), 30.0);
}

TEST_F(CueDeck, AReleaseWhileAScratchHoldsEndsThePreviewWithoutAReturn)
{
    quantize(8.0);
    send(CueEvents::TriggerQuickCue(20.0));
    ASSERT_TRUE(quickCue->isPreviewing());
    send(ScratchEvents::Start());
    send(CueEvents::ReleaseQuickCue(20.0));
    EXPECT_FALSE(quickCue->isPreviewing());
    EXPECT_FALSE(quickCue->isReturnPending());
    EXPECT_EQ(previews, (std::vector<bool>{true, false}));
}

TEST_F(CueDeck, APlayStateChangeTurnsThePreviewIntoPlay)
{
    send(CueEvents::TriggerQuickCue(20.0));
    ASSERT_TRUE(quickCue->isPreviewing());
    send(PlaybackEvents::PlayStateChanged(false)); // any value ends it
    EXPECT_FALSE(quickCue->isPreviewing());
    EXPECT_EQ(previews, (std::vector<bool>{true, false}));
    // A release afterwards does nothing.
    send(CueEvents::ReleaseQuickCue(20.0));
    EXPECT_EQ(previews.size(), 2u);
    EXPECT_FALSE(quickCue->isReturnPending());
}
