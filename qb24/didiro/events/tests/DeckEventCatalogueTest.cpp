// The deck event catalogue: every event class is its own handler key (exact-type dispatch across
// the whole family), payloads travel back to the completion, and references carried by events
// are released when the completed event is deleted.
#include "didiro/events/BeatGridEvents.h"
#include "didiro/events/ChannelDJFxEvents.h"
#include "didiro/events/CueEvents.h"
#include "didiro/events/JumpEvents.h"
#include "didiro/events/LoopEvents.h"
#include "didiro/events/LoopRollEvents.h"
#include "didiro/events/MuteFadeOutEvents.h"
#include "didiro/events/NudgeEvents.h"
#include "didiro/events/PlatterEvents.h"
#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/PlaybackModifier.h"
#include "didiro/events/PlayerEvents.h"
#include "didiro/events/PositionModifierStack.h"
#include "didiro/events/RampDownEvents.h"
#include "didiro/events/ScratchEvents.h"
#include "didiro/events/SeekEvents.h"
#include "didiro/events/SlicerEvents.h"
#include "didiro/events/SlipModeEvents.h"
#include "didiro/events/StackEvents.h"
#include "didiro/events/SyncEvents.h"
#include "didiro/events/TimeStretchingEvents.h"
#include "didiro/events/TrackDeckEvents.h"
#include "didiro/events/tests/DeckEventsTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <typeindex>

namespace {

template <class... E>
struct TypeList
{
};

using Catalogue = TypeList<
    PlaybackEvents::Play, PlaybackEvents::Stop, PlaybackEvents::StopImmediately,
    PlaybackEvents::PlayStateChanged, PlaybackEvents::TempoChange, PlaybackEvents::TempoCorrection,
    PlaybackEvents::DirectionChange, CueEvents::RequestCue, CueEvents::RequestQuickCue,
    CueEvents::TriggerCue, CueEvents::TriggerQuickCue, CueEvents::ReleaseCue,
    CueEvents::ReleaseQuickCue, CueEvents::PlayStutter, CueEvents::StateChanged, LoopEvents::Enable,
    LoopEvents::EnableClosest, LoopEvents::Disable, LoopEvents::Delete, LoopEvents::DeleteLoopOut,
    LoopEvents::Reloop, LoopEvents::SetLoopIn, LoopEvents::SetLoopOut, LoopEvents::HalveLoop,
    LoopEvents::DoubleLoop, LoopEvents::ShiftLeft, LoopEvents::ShiftRight,
    LoopEvents::CreateAutoLoop, LoopEvents::ChangeAutoLoopLength,
    LoopEvents::ChangeAutoLoopLengthDeferred, LoopEvents::HalveAutoLoop, LoopEvents::DoubleAutoLoop,
    LoopEvents::HalveLoopDeferred, LoopEvents::HalveAutoLoopDeferred, LoopEvents::ChangeAutoLoop,
    LoopEvents::CreateLoopAt, LoopEvents::LoopChanged, LoopEvents::ActiveChangedEvent,
    LoopRollEvents::ActiveChanged, LoopRollEvents::DividerChange, SlicerEvents::Activate,
    SlicerEvents::Deactivate, SlicerEvents::Double, SlicerEvents::Halve, SlicerEvents::StopSlicing,
    SlicerEvents::Fixed, SlicerEvents::ForceToFixed, SlicerEvents::PlaySlice,
    SlicerEvents::ActiveSliceChanged, SlicerEvents::LoopChanged,
    SlicerEvents::ActiveSliceLoopChanged, SlipModeEvents::ActiveChangeEvent,
    SlipModeEvents::InActionChanged, SlipModeEvents::SlipModePause, SlipModeEvents::SlipModeEnd,
    SlipModeEvents::BeatChanged, SlipModeEvents::OffsetSlipModePosition,
    SlipModeEvents::LoopJumpEvent, ScratchEvents::Start, ScratchEvents::Stop,
    ScratchEvents::StartMovePaused, ScratchEvents::StopMovePaused, ScratchEvents::RampUpStart,
    ScratchEvents::RampUpStop, ScratchEvents::RampDownStart, ScratchEvents::RampDownStop,
    ScratchEvents::DirectionChange, SeekEvents::ForwardStart, SeekEvents::ForwardStop,
    SeekEvents::BackwardStart, SeekEvents::BackwardStop, SeekEvents::SeekStart,
    SeekEvents::SeekStop, NudgeEvents::Start, NudgeEvents::Stop, NudgeEvents::Nudge,
    RampDownEvents::ChangeRampTime, RampDownEvents::InRampDown, MuteFadeOutEvents::Stop,
    JumpEvents::Jump, JumpEvents::JumpByBeats, InstantDoubleEvents::Jump, StackEvents::Start,
    StackEvents::Stop, StackEvents::Jump, StackEvents::BeatChanged, StackEvents::ReachedEndEvent,
    StackEvents::SetDeckIndex, StackEvents::StartListeningToOtherDeck,
    StackEvents::StopListeningToOtherDeck, TrackDeckEvents::Load, TrackDeckEvents::UnLoad,
    BeatGridEvents::BeatGridUpdated, BeatGridEvents::Analyzed,
    BeatGridEvents::BeatGridDiscontinuity, BeatGridEvents::InsertAnchorAtPlayPosition,
    BeatGridEvents::DeleteAnchorAtPlayPosition, TimeStretchingEvents::CreatePreBufferAt,
    TimeStretchingEvents::KeyLockActive, TimeStretchingEvents::PitchChanged,
    TimeStretchingEvents::BelowSpeedThresholdChanged, TimeStretchingEvents::KeySync,
    TimeStretchingEvents::KeyInfoChanged, SyncEvents::SyncAsMaster, SyncEvents::SyncAsSlave,
    SyncEvents::RequestMasterSyncInfo, SyncEvents::ResetPhaseTo,
    SyncEvents::SyncModeOnActivationChanged, SyncEvents::AnyOtherSyncedDeckPlaying,
    SyncEvents::CanHaveSlaves, SyncEvents::AnyOtherDeviceSyncedAndPlayingChanged,
    SyncEvents::GlobalTempoLock, SyncEvents::PhaseResetToNextPlaybackPosition,
    SyncEvents::TempoSyncAccepted, SyncEvents::TempoSyncDiscarded, SyncEvents::UpdateSyncInfo,
    SyncEvents::RequestSwitchToTempoSync, SyncEvents::RequestDisableMaster,
    SyncEvents::RequestPhaseReset, SyncEvents::ResetMasterPhase,
    SyncEvents::TransportRunningChanged, SyncEvents::DeferredSyncEnable, PlayerEvents::PlayState,
    PlayerEvents::PlayPause, PlayerEvents::Deactivate, PlayerEvents::Load, PlayerEvents::UnLoad,
    PlayerEvents::TrackEnded, ZonePlayerEvents::TriggerCrossfade, ZonePlayerEvents::LoadIdleTrack,
    ZonePlayerEvents::LoadTrackToFade, ZonePlayerEvents::TrackEnded, ChannelDJFxEvents::TurnOn,
    ChannelDJFxEvents::TurnOff, ChannelDJFxEvents::EffectChange, ChannelDJFxEvents::AmountChange,
    ChannelDJFxEvents::MixChange, ChannelDJFxEvents::RateChange, PlayStateChangeEvent,
    MotorStateChangeEvent, HighNudgeThresholdEvent, LayerActiveChangeEvent>;

// Counts, per registered class, the events that reach its handlers.
struct CountingReceiver
{
    std::map<std::type_index, int> dispatched;
    std::map<std::type_index, int> completed;

    template <class E>
    void onDispatch(E& event)
    {
        ++dispatched[std::type_index(typeid(E))];
        EXPECT_EQ(std::type_index(typeid(event)), std::type_index(typeid(E)));
    }
    template <class E>
    void onComplete(E&)
    {
        ++completed[std::type_index(typeid(E))];
    }
};

template <class... E>
void registerAll(EventManager& events, CountingReceiver& r, TypeList<E...>)
{
    (events.addHandler(&r, &CountingReceiver::onDispatch<E>), ...);
    (events.addCompletionHandler(&r, &CountingReceiver::onComplete<E>), ...);
}

template <class... E>
void postAll(EventManager& events, TypeList<E...>)
{
    (events.postEvent(new E()), ...);
}

template <class... E>
size_t countOf(TypeList<E...>)
{
    return sizeof...(E);
}

TEST(DeckEventCatalogue, EveryClassReachesOnlyItsOwnHandlers)
{
    EventManager events;
    CountingReceiver receiver;
    registerAll(events, receiver, Catalogue{});
    postAll(events, Catalogue{});
    events.tryProcessEvents();
    events.processEvents();
    EXPECT_EQ(events.queuedEventCount(), 0);
    const size_t classes = countOf(Catalogue{});
    ASSERT_EQ(receiver.dispatched.size(), classes);
    ASSERT_EQ(receiver.completed.size(), classes);
    for (const auto& entry : receiver.dispatched)
        EXPECT_EQ(entry.second, 1) << entry.first.name();
    for (const auto& entry : receiver.completed)
        EXPECT_EQ(entry.second, 1) << entry.first.name();
}

// A handler reads the same aspect from several event classes.
TEST(DeckEventCatalogue, AspectsAreSharedAcrossClasses)
{
    zulDj::LoopRegion region;
    region.start = 2.0;
    region.end = 4.0;
    region.startSet = region.endSet = true;
    LoopEvents::CreateAutoLoop create;
    create.region = region;
    create.index() = 7;
    create.fromStart() = true;
    SlicerEvents::LoopChanged slicer;
    slicer.region = region;
    for (LoopEvents::LoopAspect* aspect : {static_cast<LoopEvents::LoopAspect*>(&create),
                                           static_cast<LoopEvents::LoopAspect*>(&slicer)}) {
        EXPECT_TRUE(aspect->region.isComplete());
        EXPECT_DOUBLE_EQ(aspect->region.length(), 2.0);
    }
    EXPECT_EQ(static_cast<LoopEvents::IndexAspect&>(create).value, 7);
    EXPECT_FALSE(create.accepted);

    SyncEvents::SyncAsSlave slave;
    slave.syncInfo() = zul::make_ref<zul::SyncInfo>();
    slave.mode() = zul::SyncDefinitions::TempoSync;
    slave.numSamples() = 256;
    EXPECT_DOUBLE_EQ(slave.syncInfo()->tempo, 120.0);
    EXPECT_EQ(static_cast<SyncEvents::NumSamplesAspect&>(slave).value, 256u);
}

// A request that no dispatch handler accepts comes back unaccepted and unchanged; an event
// without dispatch handlers does its work entirely in its completion.
TEST(DeckEventCatalogue, UnhandledRequestsCompleteUnaccepted)
{
    zul::refptr<PositionModifierStack> stack = zul::make_ref<PositionModifierStack>(0, 2);
    EventManager& events = stack->eventManager();
    struct LoopControlStandIn
    {
        bool accepted = true;
        double start = -1.0;
        int halveDeferred = 0;
        void onEnable(LoopEvents::Enable& e)
        {
            accepted = e.accepted;
            start = e.region.start;
        }
        void onHalveDeferred(LoopEvents::HalveLoopDeferred&) { ++halveDeferred; }
    } control;
    events.addCompletionHandler(&control, &LoopControlStandIn::onEnable);
    events.addCompletionHandler(&control, &LoopControlStandIn::onHalveDeferred);

    auto* enable = new LoopEvents::Enable;
    enable->region.start = 8.0;
    events.postEvent(enable);
    events.postEvent(new LoopEvents::HalveLoopDeferred);
    stack->idle(); // not dispatched yet: nothing completes
    EXPECT_EQ(control.halveDeferred, 0);
    events.tryProcessEvents();
    stack->idle();
    EXPECT_FALSE(control.accepted);
    EXPECT_DOUBLE_EQ(control.start, 8.0);
    EXPECT_EQ(control.halveDeferred, 1);
    events.removeCompletionHandler(&control, &LoopControlStandIn::onEnable);
    events.removeCompletionHandler(&control, &LoopControlStandIn::onHalveDeferred);
}

// What a load event carries back is released when the completed event is deleted on the
// completing thread, not when the audio side swaps it out.
TEST(DeckEventCatalogue, CarriedReferencesAreReleasedWithTheEvent)
{
    EventManager events;
    auto reader = std::make_shared<deckevents_test::ScriptedBeatReader>(44100.0);
    zul::refptr<BeatGrid> grid = deckevents_test::makeGrid(120.0, 44100.0, 44100.0);
    struct DeckStandIn
    {
        std::shared_ptr<BeatAudioReaderBase> reader;
        zul::refptr<BeatGrid> grid;
        void onLoad(TrackDeckEvents::Load& e)
        {
            std::swap(reader, e.reader);
            std::swap(grid, e.beatGrid);
            e.done = true;
        }
    } deck;
    deck.reader = reader;
    deck.grid = grid;
    events.addHandler(&deck, &DeckStandIn::onLoad);

    auto* load = new TrackDeckEvents::Load;
    load->reader = std::make_shared<deckevents_test::ScriptedBeatReader>(88200.0);
    events.postEvent(load);
    events.tryProcessEvents();
    // The old reader and grid ride in the event until it is completed.
    EXPECT_EQ(reader.use_count(), 2);
    EXPECT_EQ(grid->refCount(), 2);
    events.processEvents();
    EXPECT_EQ(reader.use_count(), 1);
    EXPECT_EQ(grid->refCount(), 1);
    EXPECT_DOUBLE_EQ(deck.reader->lengthInSamples(), 88200.0);
}

} // namespace
