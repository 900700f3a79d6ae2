// SyncEvents: tempo and phase sync of a deck: the per-block sync notices of the track deck, the
// sync side's settings and requests (posted), and the deck's requests to its sync participant.
#pragma once

#include "didiro/SyncInfo.h"
#include "didiro/events/Event.h"
#include "didiro/events/SyncDefinitions.h"
#include "didiro/events/TemplateAspect.h"
#include "statemap/base/refptr.h"

namespace SyncEvents {

struct TempoAspect : TemplateAspect<double>
{
    double& tempo() { return value; }
    double tempo() const { return value; }
};

struct NumSamplesAspect : TemplateAspect<unsigned int>
{
    unsigned int& numSamples() { return value; }
    unsigned int numSamples() const { return value; }
};

struct PhaseAspect : TemplateAspect<double>
{
    double& phase() { return value; }
    double phase() const { return value; }
};

// The sync source.
struct SyncInfoAspect : TemplateAspect<zul::refptr<zul::SyncInfo>>
{
    zul::refptr<zul::SyncInfo>& syncInfo() { return value; }
    const zul::refptr<zul::SyncInfo>& syncInfo() const { return value; }
};

struct SyncModeAspect : TemplateAspect<zul::SyncDefinitions::Mode>
{
    SyncModeAspect() { value = zul::SyncDefinitions::BarSync; }
    zul::SyncDefinitions::Mode& mode() { return value; }
    zul::SyncDefinitions::Mode mode() const { return value; }
};

struct MasterPhaseStoppedAspect : TemplateAspect<bool>
{
    bool& masterPhaseStopped() { return value; }
    bool masterPhaseStopped() const { return value; }
};

// Another synced deck is playing.
struct AnyOtherDeckSyncedAspect : TemplateAspect<bool>
{
    bool& anyOtherDeckSynced() { return value; }
    bool anyOtherDeckSynced() const { return value; }
};

struct CanHaveSlavesAspect : TemplateAspect<bool>
{
    bool& canHaveSlaves() { return value; }
    bool canHaveSlaves() const { return value; }
};

struct SyncAsMaster : Event, TempoAspect, NumSamplesAspect
{
};
struct SyncAsSlave : Event, SyncInfoAspect, SyncModeAspect, NumSamplesAspect
{
};
struct RequestMasterSyncInfo : Event, SyncInfoAspect, MasterPhaseStoppedAspect
{
};
struct ResetPhaseTo : Event, PhaseAspect
{
};
struct SyncModeOnActivationChanged : Event, SyncModeAspect
{
};
struct AnyOtherSyncedDeckPlaying : Event, AnyOtherDeckSyncedAspect
{
};
struct CanHaveSlaves : Event, CanHaveSlavesAspect
{
};
struct AnyOtherDeviceSyncedAndPlayingChanged : TemplateEvent<bool>
{
    using TemplateEvent<bool>::TemplateEvent;
};
struct GlobalTempoLock : TemplateEvent<bool>
{
    using TemplateEvent<bool>::TemplateEvent;
};
struct PhaseResetToNextPlaybackPosition : Event
{
};
struct TempoSyncAccepted : Event
{
};
struct TempoSyncDiscarded : Event
{
};
struct UpdateSyncInfo : Event
{
};
struct RequestSwitchToTempoSync : Event
{
};
struct RequestDisableMaster : TemplateEvent<bool>
{
    using TemplateEvent<bool>::TemplateEvent;
};
// Beat position.
struct RequestPhaseReset : TemplateEvent<double>
{
    using TemplateEvent<double>::TemplateEvent;
};
struct ResetMasterPhase : Event
{
};
struct TransportRunningChanged : TemplateEvent<bool>
{
    using TemplateEvent<bool>::TemplateEvent;
};
struct DeferredSyncEnable : Event
{
};

} // namespace SyncEvents
