// The position-modifier stack with real modifiers and guards, run frame by frame over a scripted
// reader: start and stop, jumps and the order in which the modifiers hear of them, the guards,
// the idle step's reports and the other-deck listeners.
#include "didiro/events/CueEvents.h"
#include "didiro/events/JumpEvents.h"
#include "didiro/events/MuteGuard.h"
#include "didiro/events/OtherStackListener.h"
#include "didiro/events/PlayStateGuard.h"
#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/PlaybackModifier.h"
#include "didiro/events/PositionModifierBase.h"
#include "didiro/events/RampDownEvents.h"
#include "didiro/events/ScratchEvents.h"
#include "didiro/events/SlipModeEvents.h"
#include "didiro/events/TimeStretchingEvents.h"
#include "didiro/events/tests/DeckFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using deckevents_test::DeckFixture;
using deckevents_test::EventLog;

namespace {

struct Probe : Event
{
};

// A modifier that records the stack's hooks and the probe and play events it receives.
class RecordingModifier : public PositionModifierBase
{
public:
    RecordingModifier(PositionModifierStack& stack, int place, EventLog& log)
        : PositionModifierBase(&stack, PositionModifierSet::kindOfPlace(place)), m_place(place),
          m_log(log)
    {
        stack.eventManager().addHandler(this, &RecordingModifier::onProbe);
        stack.eventManager().addHandler(this, &RecordingModifier::onPlay);
    }
    ~RecordingModifier() override
    {
        m_stack->eventManager().removeHandler(this, &RecordingModifier::onProbe);
        m_stack->eventManager().removeHandler(this, &RecordingModifier::onPlay);
    }

    void readerChanged() override { note("reader"); }
    void beatGridChanged(const zul::refptr<BeatGrid>&) override { note("grid"); }
    void prepareJump(const double&, const PositionModifierBase&) override { note("prepare"); }
    void jumpedTo(const double&, double& target, const PositionModifierBase&) override
    {
        note("jumpedTo");
        target += addToTarget;
    }
    void positionJumped(const double&, double& target, const PositionModifierBase&) override
    {
        note("jumped");
        target += addToTarget;
    }
    void jumpCompleted(const double&, const PositionModifierBase& source) override
    {
        note("completed");
        lastSourceKind = source.kind();
    }

    double addToTarget = 0.0;
    uint32_t lastSourceKind = 99;

private:
    void note(const char* what) { m_log.add(std::string(what) + std::to_string(m_place)); }
    void onProbe(Probe&) { m_log.add(std::to_string(m_place)); }
    void onPlay(PlaybackEvents::Play&) { m_log.add("play" + std::to_string(m_place)); }

    int m_place;
    EventLog& m_log;
};

PositionModifierSet recordingSet(EventLog& log)
{
    PositionModifierSet set;
    for (int place = 0; place < PositionModifierSet::PlaceCount; ++place) {
        set.set(place, [&log, place](PositionModifierStack& stack, int) {
            return std::unique_ptr<PositionModifierBase>(new RecordingModifier(stack, place, log));
        });
    }
    return set;
}

class JumpNotices
{
public:
    explicit JumpNotices(EventManager& events, EventLog& log) : m_events(events), m_log(log)
    {
        m_events.addHandler(this, &JumpNotices::onJump);
        m_events.addHandler(this, &JumpNotices::onPlayStateChanged);
    }
    ~JumpNotices()
    {
        m_events.removeHandler(this, &JumpNotices::onJump);
        m_events.removeHandler(this, &JumpNotices::onPlayStateChanged);
    }

private:
    void onJump(StackEvents::Jump&) { m_log.add("Jump"); }
    void onPlayStateChanged(PlaybackEvents::PlayStateChanged& e)
    {
        m_log.add(e.playing ? "playing" : "stopped");
    }

    EventManager& m_events;
    EventLog& m_log;
};

TEST(PositionModifierStack, ModifiersAreBuiltInCreationOrderAndGuardsComeLast)
{
    EventLog log;
    DeckFixture deck(60.0 * DeckFixture::Rate, recordingSet(log));
    for (int place = 0; place < PositionModifierSet::PlaceCount; ++place)
        EXPECT_EQ(deck.stack->modifier(place)->kind(),
                  place == 13 ? 2u : static_cast<uint32_t>(place));

    Probe probe;
    deck.events().dispatchEvent(probe);
    EXPECT_EQ(log.joined(), "0 1 2 3 6 4 7 8 9 5 10 11 12 14 15 13");

    // A play reaches every modifier before the play-state guard announces the change.
    JumpNotices notices(deck.events(), log);
    log.entries.clear();
    PlaybackEvents::Play play;
    deck.events().dispatchEvent(play);
    EXPECT_EQ(log.joined(), "play0 play1 play2 play3 play6 play4 play7 play8 play9 play5 play10 "
                            "play11 play12 play14 play15 "
                            "play13 playing");
}

TEST(PositionModifierStack, JumpsTellTheModifiersInTheirOrder)
{
    EventLog log;
    DeckFixture deck(60.0 * DeckFixture::Rate, recordingSet(log));
    deck.start();
    JumpNotices notices(deck.events(), log);
    auto* rampDown =
        static_cast<RecordingModifier*>(deck.stack->modifier(PositionModifierStack::RampDownPlace));
    auto* sync =
        static_cast<RecordingModifier*>(deck.stack->modifier(PositionModifierStack::SyncPlace));
    const PositionModifierBase& cue = *deck.stack->modifier(PositionModifierStack::CuePlace);

    log.entries.clear();
    deck.stack->jump(4.0, cue);
    EXPECT_EQ(log.joined(),
              "prepare1 prepare13 prepare8 prepare5 prepare11 Jump jumpedTo7 jumpedTo4 jumpedTo3 "
              "jumped14 completed10");
    EXPECT_DOUBLE_EQ(deck.stack->position(), 4.0);
    EXPECT_DOUBLE_EQ(deck.reader->lastSeekBeat, 4.0);
    EXPECT_EQ(sync->lastSourceKind, PositionModifierBase::CueKind);

    log.entries.clear();
    rampDown->addToTarget = 0.5; // a hook may move the target before it is stored
    deck.stack->relativeJump(-1.0, *deck.stack->modifier(PositionModifierStack::LoopPlace));
    EXPECT_EQ(log.joined(),
              "prepare1 prepare13 prepare8 prepare5 prepare11 Jump jumped4 jumped14 completed10");
    EXPECT_DOUBLE_EQ(deck.stack->position(), 3.5);
    EXPECT_DOUBLE_EQ(deck.reader->lastSeekBeat, 3.0);

    // A grid replacement re-maps loops before the grid modifier re-arms.
    log.entries.clear();
    deck.stack->setBeatGrid(nullptr);
    EXPECT_EQ(log.joined(), "grid8 grid1");
    EXPECT_EQ(deck.stack->beatGrid(), deck.stack->defaultBeatGrid());
}

struct JumpCase
{
    double from;
    double offset;
    double expected; // NaN: the playable maximum; -inf: the minimum
};

class PositionModifierStackJump : public ::testing::TestWithParam<JumpCase>
{
};

TEST_P(PositionModifierStackJump, LandsInsideThePlayableRange)
{
    DeckFixture deck(10.0 * DeckFixture::Rate); // 20 beats
    deck.start();
    deck.stack->beginBlock();
    EXPECT_DOUBLE_EQ(deck.stack->playableMinimum(), -600.0); // 300 s before the first frame
    EXPECT_DOUBLE_EQ(deck.stack->playableMaximum(), 20.0);
    const PositionModifierBase& source = *deck.stack->playbackModifier();
    deck.stack->jump(GetParam().from, source);
    deck.stack->jump(GetParam().offset, source);
    double expected = GetParam().expected;
    if (std::isnan(expected))
        expected = deck.stack->playableMaximum();
    else if (std::isinf(expected))
        expected = deck.stack->playableMinimum();
    EXPECT_DOUBLE_EQ(deck.stack->position(), expected);
    EXPECT_DOUBLE_EQ(deck.stack->publishedPosition(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PositionModifierStackJump,
    ::testing::Values(JumpCase{0.0, 2.5, 2.5}, JumpCase{4.0, -1.5, 2.5}, JumpCase{0.0, 20.0, 20.0},
                      JumpCase{1.0, 1e6, std::numeric_limits<double>::quiet_NaN()},
                      JumpCase{1.0, -1e6, -std::numeric_limits<double>::infinity()},
                      // A jump by a non-finite distance is ignored.
                      JumpCase{3.0, std::numeric_limits<double>::infinity(), 3.0},
                      JumpCase{3.0, std::numeric_limits<double>::quiet_NaN(), 3.0}));

TEST(PositionModifierStack, OnlyTheAbsoluteJumpHoldsPlaybackForOneFrame)
{
    DeckFixture deck;
    deck.start();
    PlaybackModifier* playback = deck.stack->playbackModifier();
    deck.stack->relativeJump(1.0, *playback);
    EXPECT_FALSE(playback->skipNextAdvance());
    deck.stack->jump(1.0, *playback);
    EXPECT_TRUE(playback->skipNextAdvance());

    // Playing: the frame at the jump target is rendered before the position moves on.
    deck.post(new PlaybackEvents::Play);
    deck.block(1);
    deck.stack->jump(2.0, *playback); // two beats ahead of the frame reached
    const double target = deck.frame();
    const auto left = deck.block(3);
    EXPECT_FLOAT_EQ(left[0], static_cast<float>(target));
    EXPECT_FLOAT_EQ(left[1], static_cast<float>(target + 1));
    EXPECT_FLOAT_EQ(left[2], static_cast<float>(target + 2));
}

TEST(PositionModifierStack, PlayStateChangesAreAnnouncedOnce)
{
    DeckFixture deck;
    deck.start();
    EventLog log;
    JumpNotices notices(deck.events(), log);
    const auto send = [&deck](Event&& e) { deck.events().dispatchEvent(e); };
    send(PlaybackEvents::Stop());
    send(PlaybackEvents::Play());
    send(PlaybackEvents::Play());
    send(PlaybackEvents::StopImmediately());
    send(PlaybackEvents::Stop());
    send(PlaybackEvents::Play());
    EXPECT_EQ(log.joined(), "playing stopped playing");
    EXPECT_TRUE(deck.stack->playStateGuard().isPlaying());
}

struct MuteCase
{
    bool playing, scratching, cueing, rampDown, belowThreshold, moving;
    bool muted;
};

class MuteGuardCases : public ::testing::TestWithParam<MuteCase>
{
};

TEST_P(MuteGuardCases, DecidesFromTheInputs)
{
    const MuteCase c = GetParam();
    DeckFixture deck;
    deck.start();
    EXPECT_TRUE(deck.reader->isMuted());
    EventManager& events = deck.events();
    PlaybackEvents::PlayStateChanged playing(c.playing);
    events.dispatchEvent(playing);
    CueEvents::StateChanged cueing(c.cueing);
    events.dispatchEvent(cueing);
    RampDownEvents::InRampDown rampDown(c.rampDown);
    events.dispatchEvent(rampDown);
    TimeStretchingEvents::BelowSpeedThresholdChanged below(c.belowThreshold);
    events.dispatchEvent(below);
    if (c.scratching) {
        ScratchEvents::Start scratch;
        events.dispatchEvent(scratch);
    }
    MuteGuard& guard = deck.stack->muteGuard();
    guard.updatePosition(1.0);
    guard.updatePosition(c.moving ? 1.001 : 1.0);
    EXPECT_EQ(guard.isMoving(), c.moving);
    EXPECT_EQ(guard.isMuted(), c.muted);
    EXPECT_EQ(deck.reader->isMuted(), c.muted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MuteGuardCases,
    ::testing::Values(
        // playing, scratching, cueing, ramp-down, below threshold, moving -> muted
        MuteCase{true, false, false, false, false, true, false},
        MuteCase{true, false, false, false, false, false, true},
        MuteCase{false, false, false, false, false, true, true},
        MuteCase{false, false, true, false, false, true, false},
        MuteCase{false, true, false, false, true, true, false},
        MuteCase{false, true, false, false, false, false, true},
        MuteCase{false, false, false, true, true, true, false},
        MuteCase{true, false, false, false, true, true, true},
        MuteCase{true, false, true, false, true, true, true}));

TEST(PositionModifierStack, StopFreezesProcessingUntilTheNextStart)
{
    DeckFixture deck;
    deck.start();
    deck.post(new PlaybackEvents::Play);
    deck.block(100);
    EXPECT_DOUBLE_EQ(deck.frame(), 100.0);

    StackEvents::Stop stop;
    deck.events().dispatchEvent(stop);
    EXPECT_FALSE(deck.stack->isRunning());
    deck.block(100);
    EXPECT_DOUBLE_EQ(deck.frame(), 100.0);
    deck.stack->jump(1.0, *deck.stack->playbackModifier()); // handlers still jump
    EXPECT_DOUBLE_EQ(deck.frame(), 100.0 + DeckFixture::FramesPerBeat);

    deck.start();
    EXPECT_TRUE(deck.stack->isRunning());
    EXPECT_DOUBLE_EQ(deck.stack->position(), 0.0);
    EXPECT_FALSE(deck.stack->playbackModifier()->isPlaying());
    EXPECT_FALSE(deck.stack->playStateGuard().isPlaying());
    deck.block(10);
    EXPECT_DOUBLE_EQ(deck.frame(), 0.0);
}

// The start hands the reader's previous grid back in the event for release by its sender.
TEST(PositionModifierStack, StartSwapsTheReadersGridIntoTheEvent)
{
    DeckFixture deck;
    zul::refptr<BeatGrid> previous = deckevents_test::makeGrid(100.0, 44100.0, 1000.0);
    deck.reader->setBeatGrid(previous);
    StackEvents::Start start;
    start.beatGrid = deck.grid;
    start.reader = deck.reader;
    deck.events().dispatchEvent(start);
    EXPECT_EQ(start.beatGrid, previous);
    EXPECT_EQ(deck.reader->beatGrid(), deck.grid);
    EXPECT_EQ(deck.stack->beatGrid(), deck.grid);
}

class Reports
{
public:
    explicit Reports(EventManager& events, EventLog& log) : m_events(events), m_log(log)
    {
        m_events.addCompletionHandler(this, &Reports::onBeat);
        m_events.addCompletionHandler(this, &Reports::onEnd);
        m_events.addCompletionHandler(this, &Reports::onSlipEnd);
    }
    ~Reports()
    {
        m_events.removeCompletionHandler(this, &Reports::onBeat);
        m_events.removeCompletionHandler(this, &Reports::onEnd);
        m_events.removeCompletionHandler(this, &Reports::onSlipEnd);
    }

private:
    void onBeat(StackEvents::BeatChanged& e)
    {
        m_log.add("beat" + std::to_string(std::lround(e.value * 22050.0)));
    }
    void onEnd(StackEvents::ReachedEndEvent&) { m_log.add("end"); }
    void onSlipEnd(SlipModeEvents::SlipModeEnd& e)
    {
        m_log.add(e.value ? "slipEnd" : "slipNotEnd");
    }

    EventManager& m_events;
    EventLog& m_log;
};

struct EndCase
{
    bool withGrid;
    const char* reports;
};

class StackIdleReports : public ::testing::TestWithParam<EndCase>
{
};

// The idle step reports a changed position once, reaching the end once per change and only with
// a loaded track, and posts the shadow position's end state.
TEST_P(StackIdleReports, ReportEachChangeOnce)
{
    // 1000 frames of audio; without a grid the default grid maps them alike (22050 per beat).
    DeckFixture deck(1000.0);
    deck.start(GetParam().withGrid);
    EventLog log;
    Reports reports(deck.events(), log);
    deck.stack->idle();
    deck.post(new PlaybackEvents::Play);
    deck.block(400);
    deck.stack->idle();
    deck.stack->idle();
    deck.block(700); // runs into the end of the playable range and stays there
    deck.stack->idle();
    deck.block(10);
    deck.stack->idle();
    EXPECT_EQ(log.joined(), GetParam().reports);
}

INSTANTIATE_TEST_SUITE_P(Cases, StackIdleReports,
                         ::testing::Values(EndCase{true, "beat400 end beat1000 slipEnd"},
                                           EndCase{false, "beat400 beat1000 slipEnd"}));

class ListenerStandIn : public OtherStackListener
{
public:
    using OtherStackListener::OtherStackListener;
};

TEST(OtherStackListener, FollowsTheDecksItIsToldOf)
{
    DeckFixture deck(60.0 * DeckFixture::Rate, PositionModifierSet::standard(), 4);
    ListenerStandIn listener(deck.events(), 4);
    EXPECT_EQ(listener.deckIndex(), -1);
    const auto complete = [&deck](Event&& e) {
        deck.events().sendEvent(e, EventManager::Registry::Completion);
    };
    complete(StackEvents::StartListeningToOtherDeck(1));
    complete(StackEvents::StartListeningToOtherDeck(3));
    complete(StackEvents::StartListeningToOtherDeck(7));  // no such deck: ignored
    complete(StackEvents::StartListeningToOtherDeck(-1)); // ignored
    // While the own index is unknown only the decks whose bits are set concern it.
    EXPECT_FALSE(listener.concerns(0));
    EXPECT_TRUE(listener.concerns(1));
    EXPECT_FALSE(listener.concerns(2));
    EXPECT_TRUE(listener.concerns(3));
    EXPECT_FALSE(listener.concerns(7));

    complete(StackEvents::SetDeckIndex(2));
    complete(StackEvents::StopListeningToOtherDeck(1));
    EXPECT_EQ(listener.deckIndex(), 2);
    EXPECT_FALSE(listener.concerns(1));
    EXPECT_TRUE(listener.concerns(2));
    EXPECT_TRUE(listener.isListeningTo(3));
    EXPECT_FALSE(listener.isListeningTo(2));
    // Of the standard modifiers only the sync modifier follows other decks (their grid updates).
    const std::vector<OtherStackListener*> listeners = deck.stack->otherStackListeners();
    ASSERT_EQ(listeners.size(), 1u);
    EXPECT_EQ(dynamic_cast<PositionModifierBase*>(listeners[0]),
              deck.stack->modifier(PositionModifierStack::SyncPlace));
}

} // namespace

// The instant-double modifier of the standard stack: a queued InstantDoubleEvents::Jump moves the
// position to its beat at the next block, whatever the position was; targets outside the track
// land on its edges and one that is not a number is ignored.
TEST(InstantDoubleModifier, TakesTheDeckToTheDoubledPositionAtTheNextBlock)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        double from;
        double target;
        double expected; // NaN: the playable maximum
    } cases[] = {{0.0, 7.5, 7.5}, {12.0, 3.25, 3.25}, {5.0, 5.0, 5.0}, {2.0, 1e6, nan},
                 {4.0, nan, 4.0}};
    for (const auto& c : cases) {
        DeckFixture deck(10.0 * DeckFixture::Rate); // 20 beats
        deck.start();
        const PositionModifierBase* modifier =
            deck.stack->modifier(PositionModifierStack::InstantDoublePlace);
        ASSERT_TRUE(modifier);
        EXPECT_EQ(modifier->kind(), PositionModifierBase::InstantDoubleKind);
        EXPECT_FALSE(modifier->isStepped());
        deck.stack->jump(c.from, *deck.stack->playbackModifier());
        deck.post(new InstantDoubleEvents::Jump(c.target));
        EXPECT_DOUBLE_EQ(deck.stack->position(), c.from) << "only at the block";
        deck.block(1); // not playing: the frame does not move the position
        const double expected = std::isnan(c.expected) ? deck.stack->playableMaximum() : c.expected;
        EXPECT_DOUBLE_EQ(deck.stack->position(), expected) << c.target;
    }
}
