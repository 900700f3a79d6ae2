// The sync modifier on a deck's real stack and event manager: the current beat that its sync
// information reports, mirrored within the bar in reverse, and beats that are not numbers; the
// follower's blocks (tempo following, phase correction by jump, by tempo and through the slip
// position), the master's block, the transport it reports, the jumps and loops that break the
// phase and the rows that decide when phase sync is lost.
#include "didiro/events/CueEvents.h"
#include "didiro/events/LoopEvents.h"
#include "didiro/events/NudgeEvents.h"
#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/PlaybackModifier.h"
#include "didiro/events/ScratchEvents.h"
#include "didiro/events/SlipModeEvents.h"
#include "didiro/events/SyncEvents.h"
#include "didiro/events/SyncModifier.h"
#include "didiro/events/tests/DeckFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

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

// ---- Following a master ----------------------------------------------------------------------

namespace {

// What the modifier sends, as the deck and the playback and slip modifiers receive it.
struct SentEvents
{
    explicit SentEvents(EventManager& e) : events(e)
    {
        e.addHandler(this, &SentEvents::onPhaseReset);
        e.addHandler(this, &SentEvents::onResetMaster);
        e.addHandler(this, &SentEvents::onSwitch);
        e.addHandler(this, &SentEvents::onTransport);
        e.addHandler(this, &SentEvents::onDisableMaster);
        e.addHandler(this, &SentEvents::onCorrection);
        e.addHandler(this, &SentEvents::onTempo);
        e.addHandler(this, &SentEvents::onSlipOffset);
    }
    ~SentEvents()
    {
        events.removeHandler(this, &SentEvents::onPhaseReset);
        events.removeHandler(this, &SentEvents::onResetMaster);
        events.removeHandler(this, &SentEvents::onSwitch);
        events.removeHandler(this, &SentEvents::onTransport);
        events.removeHandler(this, &SentEvents::onDisableMaster);
        events.removeHandler(this, &SentEvents::onCorrection);
        events.removeHandler(this, &SentEvents::onTempo);
        events.removeHandler(this, &SentEvents::onSlipOffset);
    }
    void clear()
    {
        phaseResets.clear();
        masterPhaseResets = 0;
        tempoSwitches = 0;
        transport.clear();
        disableMaster.clear();
        corrections.clear();
        tempos.clear();
        slipOffsets.clear();
    }

    void onPhaseReset(SyncEvents::RequestPhaseReset& e) { phaseResets.push_back(e.value); }
    void onResetMaster(SyncEvents::ResetMasterPhase&) { ++masterPhaseResets; }
    void onSwitch(SyncEvents::RequestSwitchToTempoSync&) { ++tempoSwitches; }
    void onTransport(SyncEvents::TransportRunningChanged& e) { transport.push_back(e.value); }
    void onDisableMaster(SyncEvents::RequestDisableMaster& e) { disableMaster.push_back(e.value); }
    void onCorrection(PlaybackEvents::TempoCorrection& e) { corrections.push_back(e.value); }
    void onTempo(PlaybackEvents::TempoChange& e) { tempos.push_back(e.value); }
    void onSlipOffset(SlipModeEvents::OffsetSlipModePosition& e) { slipOffsets.push_back(e.value); }

    EventManager& events;
    std::vector<double> phaseResets;
    int masterPhaseResets = 0;
    int tempoSwitches = 0;
    std::vector<bool> transport;
    std::vector<bool> disableMaster;
    std::vector<double> corrections;
    std::vector<double> tempos;
    std::vector<double> slipOffsets;
};

class SyncFollower : public SyncModifierTest
{
protected:
    SyncFollower() : sent(deck.events()), master(zul::make_ref<zul::SyncInfo>()) { deck.start(); }
    void play()
    {
        dispatch(new PlaybackEvents::Play);
        sent.clear();
    }
    // One follower block with the master at `beat` (the deck's own position is set first).
    void slave(double deckBeat, double masterBeat, int mode = zul::SyncDefinitions::BarSync,
               uint32_t samples = 256)
    {
        deck.stack->setPosition(deckBeat);
        master->setCurrentBeat(masterBeat);
        SyncEvents::SyncAsSlave event;
        event.syncInfo() = master;
        event.mode() = zul::SyncDefinitions::Mode(mode);
        event.numSamples() = samples;
        deck.events().dispatchEvent(event);
    }
    void masterBlock()
    {
        SyncEvents::SyncAsMaster event;
        deck.events().dispatchEvent(event);
    }
    template <class E>
    void send(E event)
    {
        deck.events().dispatchEvent(event);
    }
    double tempo() const { return deck.stack->playbackModifier()->bpm(); }

    SentEvents sent;
    zul::refptr<zul::SyncInfo> master;
};

struct PhaseErrorCase
{
    double deck;
    double master;
    double unit;
    double error;
};

} // namespace

TEST(SyncModifierRules, PhaseErrorIsFoldedIntoHalfACell)
{
    const PhaseErrorCase rows[] = {
        {0.0, 2.5, 4.0, -1.5},    // bar mode: 2.5 beats ahead is 1.5 behind
        {3.75, 10.25, 1.0, -0.5}, // beat mode: exactly half a beat is not folded
        {4.0, 0.0002, 4.0, 0.0002}, {9.0, 13.0, 4.0, 0.0}, // a whole bar apart: in phase
        {5.1, 1.0, 4.0, -0.1},                             // the deck is 0.1 beat ahead
        {1.0, 7.0, 0.0, 0.0},                              // tempo only: no phase
        {0.25, 2.0, 4.0, 1.75},                            // under half a bar: taken as it is
    };
    for (const PhaseErrorCase& row : rows)
        EXPECT_NEAR(SyncModifier::phaseError(row.deck, row.master, row.unit), row.error, 1e-12)
            << row.deck << " vs " << row.master << " in cells of " << row.unit;
}

TEST(SyncModifierRules, CorrectionWindowAndFactor)
{
    // 512 samples at 48 kHz: the first whole number of blocks past 0.1 s is 10.
    EXPECT_EQ(SyncModifier::correctionWindow(512, 48000.0), 5120.0);
    EXPECT_EQ(SyncModifier::correctionWindow(256, 44100.0), 256.0 * 18.0);
    EXPECT_EQ(SyncModifier::correctionWindow(0, 44100.0), 0.0);
    EXPECT_DOUBLE_EQ(SyncModifier::correctionFactor(1000.0, 1256.0, 5120.0), 1.05);
    EXPECT_DOUBLE_EQ(SyncModifier::correctionFactor(1000.0, 744.0, 5120.0), 0.95);
    EXPECT_DOUBLE_EQ(SyncModifier::correctionFactor(0.0, 1024.0, 5120.0), 1.1);
    EXPECT_DOUBLE_EQ(SyncModifier::correctionFactor(0.0, -1024.0, 5120.0), 0.9);
    EXPECT_DOUBLE_EQ(SyncModifier::correctionFactor(0.0, 10.0, 0.0), 1.0);
}

TEST(SyncModifierRules, LoopsThatBreakThePhase)
{
    struct Row
    {
        double start, end;
        bool active;
        double position;
        double unit;
        bool breaks;
    };
    const Row rows[] = {
        {8.0, 12.0, true, 9.0, 4.0, false},  // one whole bar
        {8.0, 11.0, true, 9.0, 4.0, true},   // three beats, inside
        {8.0, 11.0, true, 5.0, 4.0, true},   // three beats, 3 ahead
        {8.0, 11.0, true, 3.0, 4.0, false},  // 5 ahead: not yet
        {8.0, 11.0, true, 12.0, 4.0, false}, // behind
        {8.0, 11.0, false, 9.0, 4.0, false}, // not engaged
        {8.0, 11.0, true, 9.0, 1.0, false},  // whole beats in beat mode
        {8.0, 10.5, true, 9.0, 1.0, true},
        {8.0, 12.0, true, 9.0, 0.0, true}, // tempo only: any loop in reach
        {8.0, 12.0, true, 2.0, 0.0, false},
    };
    for (const Row& row : rows) {
        zulDj::LoopRegion loop;
        ASSERT_TRUE(loop.setStartEnd(row.start, row.end));
        loop.active = row.active;
        EXPECT_EQ(SyncModifier::loopBreaksPhaseAt(loop, row.position, 0, row.unit), row.breaks)
            << "[" << row.start << ", " << row.end << ") at " << row.position << " u " << row.unit;
    }
}

TEST_F(SyncFollower, PhaseErrorsAreLeftAloneCorrectedByTempoOrJumped)
{
    play();
    slave(4.0, 0.0); // in phase; the deck now was playing
    EXPECT_TRUE(sent.corrections.empty());

    // Exactly the tolerance: nothing.
    slave(4.0, 0.0002);
    EXPECT_TRUE(sent.corrections.empty());
    EXPECT_EQ(deck.stack->position(), 4.0);

    // Just over it: a tempo correction over 18 blocks of 256 frames.
    slave(4.0, 0.00021);
    ASSERT_EQ(sent.corrections.size(), 1u);
    const double samples = deck.grid->getSamplePositionForBeatPosition(4.00021) -
                           deck.grid->getSamplePositionForBeatPosition(4.0);
    EXPECT_NEAR(sent.corrections[0], (samples + 4608.0) / 4608.0, 1e-12);
    EXPECT_GT(sent.corrections[0], 1.0);
    EXPECT_EQ(deck.stack->position(), 4.0) << "tempo correction does not jump";
    EXPECT_DOUBLE_EQ(deck.stack->playbackModifier()->tempoCorrection(), sent.corrections[0]);

    // In phase again: the correction returns to 1.
    slave(4.0, 0.0);
    EXPECT_EQ(sent.corrections.back(), 1.0);

    // A deck 0.3 beats behind is pulled at most 10 % faster.
    slave(8.0, 0.3);
    EXPECT_DOUBLE_EQ(sent.corrections.back(), 1.1);

    // 0.6 beats: a jump into phase.
    slave(8.0, 0.6);
    EXPECT_NEAR(deck.stack->position(), 8.6, 1e-12);
    EXPECT_EQ(sent.corrections.back(), 1.0);
    EXPECT_FALSE(sync->isPhaseSyncLost());
}

TEST_F(SyncFollower, TheFirstBlockAfterStartJumpsAndAPausedDeckOnlyForgets)
{
    // Paused: nothing happens, not even the tempo.
    master->tempo = 125.0;
    slave(2.0, 1.0);
    EXPECT_EQ(deck.stack->position(), 2.0);
    EXPECT_TRUE(sent.tempos.empty());

    play();
    slave(2.0, 2.1); // a small error, but the deck was not playing yet: a jump
    EXPECT_NEAR(deck.stack->position(), 2.1, 1e-12);
    EXPECT_EQ(sent.tempos, (std::vector<double>{125.0}));
    EXPECT_EQ(tempo(), 125.0);
    EXPECT_EQ(sync->syncInfo()->tempo, 125.0);
    EXPECT_NEAR(sync->syncInfo()->currentBeat(), 2.1, 1e-12);
}

TEST_F(SyncFollower, TempoIsFollowedBeyondOneInAHundredThousand)
{
    send(PlaybackEvents::TempoChange(128.0));
    play();
    master->tempo = 128.0 * (1.0 + 1e-6);
    slave(4.0, 0.0);
    EXPECT_TRUE(sent.tempos.empty());
    EXPECT_EQ(tempo(), 128.0);
    master->tempo = 128.0 * (1.0 + 1e-4);
    slave(4.0, 0.0);
    ASSERT_EQ(sent.tempos.size(), 1u);
    EXPECT_DOUBLE_EQ(tempo(), 128.0 * (1.0 + 1e-4));
}

TEST_F(SyncFollower, TempoOnlyModeNeverJumps)
{
    play();
    master->tempo = 130.0;
    slave(4.0, 0.6, zul::SyncDefinitions::TempoSync);
    slave(4.0, 2.0, zul::SyncDefinitions::TempoSync);
    EXPECT_EQ(deck.stack->position(), 4.0);
    EXPECT_TRUE(sent.corrections.empty());
    EXPECT_EQ(tempo(), 130.0);
    EXPECT_FALSE(sync->isPhaseSyncLost());
    EXPECT_TRUE(sync->isTempoOnlyLastBlock());
    EXPECT_EQ(sync->phaseUnit(), 0.0);
}

TEST_F(SyncFollower, WhileSlipActsTheSlipPositionIsMovedInstead)
{
    play();
    slave(4.0, 0.0);
    send(SlipModeEvents::InActionChanged(true));
    slave(4.0, 0.25);
    EXPECT_EQ(deck.stack->position(), 4.0);
    ASSERT_EQ(sent.slipOffsets.size(), 1u);
    EXPECT_NEAR(sent.slipOffsets[0], 0.25, 1e-12);
    EXPECT_TRUE(sent.corrections.empty());
}

TEST_F(SyncFollower, ABeatModeFollowerLinesUpItsBeatNotItsBar)
{
    play();
    // The first block jumps: -0.3 beats, not +7.7.
    slave(6.0, 13.7, zul::SyncDefinitions::BeatSync);
    EXPECT_NEAR(deck.stack->position(), 5.7, 1e-12);
    EXPECT_EQ(sync->phaseUnit(), 1.0);
    // Later, no error in beat mode is over half a beat: corrected by tempo.
    slave(6.0, 13.6, zul::SyncDefinitions::BeatSync);
    EXPECT_EQ(deck.stack->position(), 6.0);
    EXPECT_DOUBLE_EQ(sent.corrections.back(), 0.9);
}

TEST_F(SyncFollower, MasterBlocksDropTheCorrectionAndTakeTheActivationMode)
{
    play();
    slave(4.0, 0.0);
    slave(4.0, 0.1);
    ASSERT_FALSE(sent.corrections.empty());
    ASSERT_NE(sent.corrections.back(), 1.0);
    auto* mode = new SyncEvents::SyncModeOnActivationChanged;
    mode->mode() = zul::SyncDefinitions::BeatSync;
    dispatch(mode);
    masterBlock();
    EXPECT_EQ(sent.corrections.back(), 1.0);
    EXPECT_TRUE(sync->isMasterBlock());
    EXPECT_EQ(sync->phaseUnit(), 1.0);
    // The master of a group with nobody else playing asks for the master phase on its next
    // block as follower.
    const int before = sent.masterPhaseResets;
    slave(4.0, 0.0);
    EXPECT_EQ(sent.masterPhaseResets, before + 1);
    EXPECT_FALSE(sync->isMasterBlock());
}

TEST_F(SyncFollower, MasterSyncInfoIsHandedToTheRequester)
{
    play();
    send(PlaybackEvents::TempoChange(126.0));
    deck.stack->setPosition(7.5);
    auto requester = zul::make_ref<zul::SyncInfo>();
    SyncEvents::RequestMasterSyncInfo request;
    request.syncInfo() = requester;
    send(request);
    EXPECT_EQ(requester->tempo, 126.0);
    EXPECT_EQ(requester->currentBeat(), 7.5);
    EXPECT_TRUE(sent.disableMaster.empty());

    // A stopped master phase leaves the requester's beat.
    requester->setCurrentBeat(1.0);
    request.masterPhaseStopped() = true;
    deck.stack->setPosition(9.0);
    send(request);
    EXPECT_EQ(requester->currentBeat(), 1.0);
    EXPECT_EQ(sync->syncInfo()->currentBeat(), 9.0);

    // At the end of the audio a deck that is no master asks to be no master.
    request.masterPhaseStopped() = false;
    deck.stack->setPosition(10000.0);
    send(request);
    EXPECT_EQ(sent.disableMaster, (std::vector<bool>{false}));
    EXPECT_EQ(requester->currentBeat(), 1.0);
}

TEST_F(SyncFollower, TransportRunsWithPlayCueAndSlipPause)
{
    dispatch(new PlaybackEvents::Play);
    EXPECT_EQ(sent.transport, (std::vector<bool>{true}));
    // Nobody else plays: the phase is reset to the next sample's beat.
    ASSERT_EQ(sent.phaseResets.size(), 1u);
    EXPECT_GE(sent.phaseResets[0], deck.stack->position());
    EXPECT_LE(sent.phaseResets[0], deck.stack->position() + 2.0 / DeckFixture::FramesPerBeat);
    dispatch(new PlaybackEvents::Play); // ignored while playing
    EXPECT_EQ(sent.transport.size(), 1u);
    EXPECT_EQ(sent.phaseResets.size(), 1u);

    send(CueEvents::StateChanged(true));
    dispatch(new PlaybackEvents::Stop);
    EXPECT_EQ(sent.transport, (std::vector<bool>{true})) << "cueing keeps it running";
    send(CueEvents::StateChanged(false));
    EXPECT_EQ(sent.transport, (std::vector<bool>{true, false}));
    EXPECT_TRUE(sent.disableMaster.empty());

    // A master that can have followers asks to resign when it stops.
    auto* can = new SyncEvents::CanHaveSlaves;
    can->canHaveSlaves() = true;
    dispatch(can);
    dispatch(new PlaybackEvents::Play);
    send(SlipModeEvents::SlipModePause(true));
    dispatch(new PlaybackEvents::StopImmediately);
    EXPECT_EQ(sent.transport, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(sent.disableMaster, (std::vector<bool>{true}));
    send(SlipModeEvents::SlipModePause(false));
    EXPECT_EQ(sent.transport, (std::vector<bool>{true, false, true, false}));
}

TEST_F(SyncFollower, ReversePlayMirrorsThePositionAndLosesThePhase)
{
    play();
    deck.stack->setPosition(5.5);
    send(PlaybackEvents::DirectionChange(1, false));
    EXPECT_DOUBLE_EQ(sync->deckBeatPosition(), 6.5);
    EXPECT_TRUE(sync->isPhaseSyncLost());
    EXPECT_EQ(sent.tempoSwitches, 1);
    EXPECT_TRUE(sync->isTempoSwitchRequested());
    // Only tempo is followed in reverse.
    master->tempo = 124.0;
    slave(5.5, 0.0);
    EXPECT_EQ(tempo(), 124.0);
    EXPECT_EQ(deck.stack->position(), 5.5);
    // Answered: the request is over.
    dispatch(new SyncEvents::TempoSyncAccepted);
    EXPECT_FALSE(sync->isTempoSwitchRequested());
}

TEST_F(SyncFollower, JumpsOfWholeBarsKeepThePhaseOthersResetOrLoseIt)
{
    play();
    slave(4.0, 0.0);
    const PositionModifierBase& jumper = *deck.stack->modifier(PositionModifierStack::JumpPlace);
    deck.stack->setPosition(8.0);
    deck.stack->jump(8.0, jumper);
    EXPECT_EQ(sent.masterPhaseResets, 0);
    deck.stack->jump(2.0, jumper); // alone: the master phase follows the deck
    EXPECT_EQ(sent.masterPhaseResets, 1);
    EXPECT_FALSE(sync->isPhaseSyncLost());

    // With another synced deck playing, 2 beats in bar mode lose the phase.
    auto* other = new SyncEvents::AnyOtherSyncedDeckPlaying;
    other->anyOtherDeckSynced() = true;
    dispatch(other);
    sent.clear();
    deck.stack->jump(2.0, jumper);
    EXPECT_EQ(sent.masterPhaseResets, 0);
    EXPECT_TRUE(sync->isPhaseSyncLost());
    EXPECT_EQ(sent.tempoSwitches, 1);
}

TEST_F(SyncFollower, ALoopOfThreeBeatsLosesThePhaseAndScratchingToo)
{
    play();
    auto* other = new SyncEvents::AnyOtherSyncedDeckPlaying;
    other->anyOtherDeckSynced() = true;
    dispatch(other);
    slave(4.0, 0.0);
    deck.stack->setPosition(9.0);
    zulDj::LoopRegion loop;
    ASSERT_TRUE(loop.setStartEnd(8.0, 12.0));
    loop.active = true;
    send(LoopEvents::LoopChanged(loop));
    EXPECT_FALSE(sync->loopBreaksPhase());
    EXPECT_FALSE(sync->isPhaseSyncLost());
    ASSERT_TRUE(loop.setStartEnd(8.0, 11.0));
    send(LoopEvents::LoopChanged(loop));
    EXPECT_TRUE(sync->loopBreaksPhase());
    EXPECT_TRUE(sync->isPhaseSyncLost());
    EXPECT_EQ(sent.tempoSwitches, 1);

    // The loop goes; a scratch loses the phase again (the request was answered).
    loop.active = false;
    send(LoopEvents::LoopChanged(loop));
    EXPECT_FALSE(sync->isPhaseSyncLost());
    dispatch(new SyncEvents::TempoSyncDiscarded);
    dispatch(new ScratchEvents::Start);
    EXPECT_TRUE(sync->isPhaseSyncLost());
    EXPECT_EQ(sent.tempoSwitches, 2);
    // A scratching follower follows the tempo but leaves the phase.
    slave(4.0, 0.3);
    EXPECT_EQ(deck.stack->position(), 4.0);
    dispatch(new ScratchEvents::Stop);
    EXPECT_FALSE(sync->isPhaseSyncLost());
}

TEST_F(SyncFollower, NudgingAMasterAsksForTempoSync)
{
    play();
    masterBlock();
    auto* can = new SyncEvents::CanHaveSlaves;
    can->canHaveSlaves() = true;
    dispatch(can);
    dispatch(new NudgeEvents::Start);
    EXPECT_TRUE(sync->isPhaseSyncLost());
    EXPECT_GE(sent.tempoSwitches, 1);
    // A tempo switch under way: neither tempo nor phase is followed.
    dispatch(new NudgeEvents::Stop);
    master->tempo = 100.0;
    slave(4.0, 0.7);
    EXPECT_EQ(deck.stack->position(), 4.0);
    EXPECT_EQ(tempo(), 120.0);
}
