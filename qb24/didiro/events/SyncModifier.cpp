#include "didiro/events/SyncModifier.h"

#include "didiro/events/BeatGridEvents.h"
#include "didiro/events/CueEvents.h"
#include "didiro/events/EventManager.h"
#include "didiro/events/LoopEvents.h"
#include "didiro/events/LoopModifier.h"
#include "didiro/events/NudgeEvents.h"
#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/PlaybackModifier.h"
#include "didiro/events/PositionModifierStack.h"
#include "didiro/events/ScratchEvents.h"
#include "didiro/events/SlipModeEvents.h"
#include "didiro/events/SlipModeModifier.h"
#include "didiro/events/SyncEvents.h"
#include "tables/LoggingCategories.h"

#include <QDebug>
#include <QLocale>
#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

constexpr double syncEpsilon = std::numeric_limits<double>::epsilon();

} // namespace

SyncModifier::SyncModifier(PositionModifierStack* stack, int numberOfDecks)
    : PositionModifierBase(stack, PositionModifierBase::SyncKind),
      OtherStackListener(stack->eventManager(), numberOfDecks),
      m_syncInfo(zul::make_ref<zul::SyncInfo>())
{
    // Acts through events only; nothing to do per frame.
    setStepped(false);
    EventManager& e = events();
    e.addHandler(this, &SyncModifier::onSyncAsSlave);
    e.addHandler(this, &SyncModifier::onSyncAsMaster);
    e.addHandler(this, &SyncModifier::onRequestMasterSyncInfo);
    e.addHandler(this, &SyncModifier::onUpdateSyncInfo);
    e.addHandler(this, &SyncModifier::onResetPhaseTo);
    e.addHandler(this, &SyncModifier::onPhaseResetToNextPlaybackPosition);
    e.addHandler(this, &SyncModifier::onSyncModeOnActivationChanged);
    e.addHandler(this, &SyncModifier::onCanHaveSlaves);
    e.addHandler(this, &SyncModifier::onGlobalTempoLock);
    e.addHandler(this, &SyncModifier::onAnyOtherSyncedDeckPlaying);
    e.addHandler(this, &SyncModifier::onAnyOtherDeviceSyncedAndPlaying);
    e.addHandler(this, &SyncModifier::onTempoSyncAccepted);
    e.addHandler(this, &SyncModifier::onTempoSyncDiscarded);
    e.addHandler(this, &SyncModifier::onPlay);
    e.addHandler(this, &SyncModifier::onStop);
    e.addHandler(this, &SyncModifier::onStopImmediately);
    e.addHandler(this, &SyncModifier::onCueStateChanged);
    e.addHandler(this, &SyncModifier::onSlipModePause);
    e.addHandler(this, &SyncModifier::onInActionChanged);
    e.addHandler(this, &SyncModifier::onDirectionChange);
    e.addHandler(this, &SyncModifier::onScratchStart);
    e.addHandler(this, &SyncModifier::onScratchStop);
    e.addHandler(this, &SyncModifier::onNudgeStart);
    e.addHandler(this, &SyncModifier::onNudgeStop);
    e.addHandler(this, &SyncModifier::onLoopChanged);
    e.addHandler(this, &SyncModifier::onLoopJump);
    e.addHandler(this, &SyncModifier::onBeatGridUpdated);
}

SyncModifier::~SyncModifier()
{
    EventManager& e = events();
    e.removeHandler(this, &SyncModifier::onSyncAsSlave);
    e.removeHandler(this, &SyncModifier::onSyncAsMaster);
    e.removeHandler(this, &SyncModifier::onRequestMasterSyncInfo);
    e.removeHandler(this, &SyncModifier::onUpdateSyncInfo);
    e.removeHandler(this, &SyncModifier::onResetPhaseTo);
    e.removeHandler(this, &SyncModifier::onPhaseResetToNextPlaybackPosition);
    e.removeHandler(this, &SyncModifier::onSyncModeOnActivationChanged);
    e.removeHandler(this, &SyncModifier::onCanHaveSlaves);
    e.removeHandler(this, &SyncModifier::onGlobalTempoLock);
    e.removeHandler(this, &SyncModifier::onAnyOtherSyncedDeckPlaying);
    e.removeHandler(this, &SyncModifier::onAnyOtherDeviceSyncedAndPlaying);
    e.removeHandler(this, &SyncModifier::onTempoSyncAccepted);
    e.removeHandler(this, &SyncModifier::onTempoSyncDiscarded);
    e.removeHandler(this, &SyncModifier::onPlay);
    e.removeHandler(this, &SyncModifier::onStop);
    e.removeHandler(this, &SyncModifier::onStopImmediately);
    e.removeHandler(this, &SyncModifier::onCueStateChanged);
    e.removeHandler(this, &SyncModifier::onSlipModePause);
    e.removeHandler(this, &SyncModifier::onInActionChanged);
    e.removeHandler(this, &SyncModifier::onDirectionChange);
    e.removeHandler(this, &SyncModifier::onScratchStart);
    e.removeHandler(this, &SyncModifier::onScratchStop);
    e.removeHandler(this, &SyncModifier::onNudgeStart);
    e.removeHandler(this, &SyncModifier::onNudgeStop);
    e.removeHandler(this, &SyncModifier::onLoopChanged);
    e.removeHandler(this, &SyncModifier::onLoopJump);
    e.removeHandler(this, &SyncModifier::onBeatGridUpdated);
}

PositionModifierSet::Factory SyncModifier::factory()
{
    return [](PositionModifierStack& stack, int numberOfDecks) {
        return std::unique_ptr<PositionModifierBase>(
            new SyncModifier(&stack, std::max(1, numberOfDecks)));
    };
}

EventManager& SyncModifier::events()
{
    return m_stack->eventManager();
}

void SyncModifier::reset()
{
    m_activationSyncMode = zul::SyncDefinitions::Off;
    m_tempoCorrection = 1.0;
    m_sentTempoCorrection = 1.0;
    setDirection(0);
    m_wasPlaying = false;
    m_playing = false;
    m_tempoOnlyLastBlock = false;
    m_isMaster = false;
    m_canHaveSlaves = false;
    m_inAction = false;
    m_anyOtherSyncedDeckPlaying = false;
    m_phaseSyncLost = false;
    m_loopBreaksPhase = false;
    m_scratching = false;
    m_nudging = false;
    m_beatGridUpdated = false;
    m_anyOtherDeviceSyncedAndPlaying = false;
    m_loopJumpPending = false;
    m_slipModePause = false;
    m_cueActive = false;
    m_transportRunning = false;
    m_tempoSwitchRequested = false;
}

void SyncModifier::startListening(EventManager& other)
{
    other.addHandler(this, &SyncModifier::onBeatGridUpdated);
}

void SyncModifier::stopListening(EventManager& other)
{
    other.removeHandler(this, &SyncModifier::onBeatGridUpdated);
}

// ---- Helpers ---------------------------------------------------------------------------------

double SyncModifier::reportedBeat(double beat, uint32_t direction)
{
    if (direction != 1)
        return beat;
    const double d = std::fmod(beat, 4.0);
    return beat - d + 4.0 - d;
}

double SyncModifier::phaseUnitOf(int mode)
{
    if (mode == zul::SyncDefinitions::BarSync)
        return 4.0;
    if (mode == zul::SyncDefinitions::BeatSync)
        return 1.0;
    return 0.0;
}

double SyncModifier::phaseError(double deckBeat, double masterBeat, double unit)
{
    if (unit == 0.0)
        return 0.0;
    double whole = 0.0;
    const double fd = std::modf(deckBeat / unit, &whole);
    const double fm = std::modf(masterBeat / unit, &whole);
    double e = unit * fm - unit * fd;
    if (e > unit / 2.0)
        e -= unit;
    else if (e < -unit / 2.0)
        e += unit;
    return e;
}

double SyncModifier::correctionWindow(uint32_t blockSamples, double rate)
{
    if (blockSamples == 0)
        return 0.0;
    const double n = double(blockSamples);
    return n * (std::trunc(rate * 0.1 / n) + 1.0);
}

double SyncModifier::correctionFactor(double s0, double s1, double window)
{
    if (!(window > 0.0))
        return 1.0;
    const double factor = (s1 - s0 + window) / window;
    if (!std::isfinite(factor))
        return 1.0;
    if (factor < 1.0 - MaxCorrection)
        return 1.0 - MaxCorrection;
    if (factor >= 1.0 + MaxCorrection)
        return 1.0 + MaxCorrection;
    return factor;
}

bool SyncModifier::loopBreaksPhaseAt(const zulDj::LoopRegion& loop, double position,
                                     uint32_t direction, double unit)
{
    if (!loop.active)
        return false;
    const double length = loop.isComplete() ? loop.end - loop.start : 0.0;
    const bool inside = loop.isInside(position, direction);
    const double ahead = loop.start - position;
    const bool inReach = inside || (ahead >= 0.0 && ahead <= 4.0);
    if (unit > 0.0) {
        const double q = std::fmod(length, unit);
        if (q == 0.0 || std::fabs(q) < syncEpsilon)
            return false;
    }
    return inReach;
}

const SlipModeModifier* SyncModifier::slipModifier() const
{
    return dynamic_cast<const SlipModeModifier*>(
        m_stack->modifier(PositionModifierStack::SlipModePlace));
}

const LoopModifier* SyncModifier::loopModifier() const
{
    return dynamic_cast<const LoopModifier*>(m_stack->modifier(PositionModifierStack::LoopPlace));
}

double SyncModifier::playbackTempo() const
{
    const PlaybackModifier* playback = m_stack->playbackModifier();
    return playback ? playback->bpm() : m_syncInfo->tempo;
}

double SyncModifier::deckBeatPosition() const
{
    // The slip-mode modifier answers its own position while it acts, else the stack's.
    const PositionModifierBase* slip = m_stack->modifier(PositionModifierStack::SlipModePlace);
    const double position = slip ? slip->shadowPosition() : m_stack->position();
    return reportedBeat(position, direction());
}

void SyncModifier::storeBeat(double beat)
{
    if (!std::isfinite(beat)) {
        // Refused here so that nothing on the audio thread throws; reported by idle().
        m_lastRejected.store(beat, std::memory_order_relaxed);
        m_rejected.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    m_syncInfo->setCurrentBeat(beat);
}

bool SyncModifier::currentLoopBreaksPhase() const
{
    const LoopModifier* loop = loopModifier();
    return loop && loopBreaksPhaseAt(loop->region(), m_stack->position(), direction(), m_phaseUnit);
}

void SyncModifier::takePhaseUnit(int mode)
{
    const double unit = phaseUnitOf(mode);
    if (unit == m_phaseUnit)
        return;
    m_phaseUnit = unit;
    m_loopBreaksPhase = currentLoopBreaksPhase();
}

void SyncModifier::sendTempoCorrection(double factor)
{
    m_sentTempoCorrection = factor;
    PlaybackEvents::TempoCorrection event(factor);
    events().dispatchEvent(event);
}

void SyncModifier::sendResetMasterPhase()
{
    SyncEvents::ResetMasterPhase event;
    events().dispatchEvent(event);
}

void SyncModifier::followMasterTempo(const zul::SyncInfo& master)
{
    const double t = master.tempo;
    const double c = playbackTempo();
    if (!std::isfinite(t) || !(t > 0.0))
        return;
    const double difference = std::fabs(c - t);
    if (difference < syncEpsilon)
        return;
    if (difference / std::max(std::fabs(c), std::fabs(t)) <= 1e-5)
        return;
    PlaybackEvents::TempoChange event(t);
    events().dispatchEvent(event);
    m_syncInfo->tempo = t;
}

void SyncModifier::correctPhase(const zul::SyncInfo& master, uint32_t blockSamples)
{
    const double u = m_phaseUnit;
    if (u == 0.0)
        return;
    const double d = deckBeatPosition();
    const double e = phaseError(d, master.currentBeat(), u);
    if (!std::isfinite(e) || std::fabs(e) <= PhaseTolerance)
        return;
    if (!m_wasPlaying && !m_inAction) {
        m_stack->relativeJump(e, *this);
    } else if (m_inAction) {
        SlipModeEvents::OffsetSlipModePosition event(e);
        events().dispatchEvent(event);
    } else if (std::fabs(e) <= 0.5) {
        const zul::refptr<BeatGrid>& grid =
            m_stack->beatGrid() ? m_stack->beatGrid() : m_stack->defaultBeatGrid();
        if (!grid)
            return;
        const double window = correctionWindow(blockSamples, m_stack->sampleRate());
        const double s0 = grid->getSamplePositionForBeatPosition(d);
        const double s1 = grid->getSamplePositionForBeatPosition(d + e);
        m_tempoCorrection = correctionFactor(s0, s1, window);
    } else {
        m_stack->relativeJump(e, *this);
    }
}

void SyncModifier::trackTransport()
{
    const bool running = m_playing || m_cueActive || m_slipModePause;
    if (running == m_transportRunning)
        return;
    m_transportRunning = running;
    SyncEvents::TransportRunningChanged event(running);
    events().dispatchEvent(event);
}

void SyncModifier::stopped()
{
    m_playing = false;
    trackTransport();
    if (m_canHaveSlaves) {
        SyncEvents::RequestDisableMaster event(true);
        events().dispatchEvent(event);
    }
}

void SyncModifier::requestPhaseReset()
{
    if (!m_stack->reader())
        return;
    const PlaybackModifier* playback = m_stack->playbackModifier();
    const double next = deckBeatPosition() + (playback ? playback->increment() : 0.0);
    if (!std::isfinite(next))
        return;
    SyncEvents::RequestPhaseReset event(next);
    events().dispatchEvent(event);
}

void SyncModifier::requestSwitchToTempoSync()
{
    if (m_isMaster && !m_canHaveSlaves) {
        m_phaseSyncLost = false;
        return;
    }
    m_tempoSwitchRequested = true;
    SyncEvents::RequestSwitchToTempoSync event;
    events().dispatchEvent(event);
}

void SyncModifier::phaseLost(bool wasLost)
{
    m_phaseSyncLost = true;
    if (!wasLost && !m_beatGridUpdated)
        requestSwitchToTempoSync();
}

void SyncModifier::phaseKept(bool wasLost)
{
    m_phaseSyncLost = false;
    if (wasLost && !m_anyOtherSyncedDeckPlaying && !m_anyOtherDeviceSyncedAndPlaying &&
        m_globalTempoLock)
        requestPhaseReset();
}

void SyncModifier::updatePhaseSyncState()
{
    const bool wasLost = m_phaseSyncLost;
    auto jump = [&] {
        if (m_loopJumpPending)
            phaseLost(wasLost);
        else
            phaseKept(wasLost);
    };
    auto check = [&] {
        if (m_beatGridUpdated)
            m_phaseSyncLost = true; // quietly
        else if (m_loopBreaksPhase)
            phaseLost(wasLost);
        else
            jump();
    };
    auto others = [&] {
        if (m_scratching && !m_inAction)
            phaseLost(wasLost);
        else
            check();
    };

    if (direction() == 1)
        phaseLost(wasLost);
    else if (!m_transportRunning)
        phaseKept(wasLost);
    else if (m_isMaster && (!m_anyOtherSyncedDeckPlaying || m_nudging))
        phaseLost(wasLost);
    else if (m_isMaster)
        others();
    else if (m_nudging && (m_anyOtherSyncedDeckPlaying || !m_anyOtherDeviceSyncedAndPlaying))
        phaseLost(wasLost);
    else if (m_nudging && !m_globalTempoLock)
        jump();
    else if (m_nudging)
        phaseLost(wasLost);
    else if (m_anyOtherSyncedDeckPlaying)
        others();
    else if (!m_globalTempoLock)
        jump();
    else if (m_anyOtherDeviceSyncedAndPlaying)
        others();
    else
        jump();
}

// ---- Blocks ----------------------------------------------------------------------------------

void SyncModifier::onSyncAsSlave(SyncEvents::SyncAsSlave& event)
{
    m_tempoCorrection = 1.0;
    if (!m_playing && !m_slipModePause) {
        m_wasPlaying = false;
        return;
    }
    const int mode = event.mode();
    takePhaseUnit(mode);
    if ((m_isMaster && !m_anyOtherSyncedDeckPlaying) ||
        (!m_isMaster && m_nudging && !m_anyOtherSyncedDeckPlaying &&
         !m_anyOtherDeviceSyncedAndPlaying))
        sendResetMasterPhase();
    const bool phaseMode =
        mode == zul::SyncDefinitions::BarSync || mode == zul::SyncDefinitions::BeatSync;
    if (phaseMode && m_beatGridUpdated && (m_tempoOnlyLastBlock || m_isMaster)) {
        m_beatGridUpdated = false;
        updatePhaseSyncState();
    }

    const zul::SyncInfo* master = event.syncInfo().get();
    if (mode >= zul::SyncDefinitions::TempoSync) {
        if (mode == zul::SyncDefinitions::TempoSync)
            m_phaseSyncLost = false;
        if (master)
            followMasterTempo(*master);
        m_tempoOnlyLastBlock = true;
    } else if (direction() != 0) {
        if (master)
            followMasterTempo(*master);
        m_tempoOnlyLastBlock = true;
    } else if (m_tempoSwitchRequested || m_canHaveSlaves) {
        m_tempoOnlyLastBlock = false;
    } else {
        if (master) {
            followMasterTempo(*master);
            if (!m_tempoOnlyLastBlock && !(m_isMaster && m_wasPlaying) && !m_scratching)
                correctPhase(*master, event.numSamples());
        }
        m_tempoOnlyLastBlock = false;
    }

    storeBeat(deckBeatPosition());
    m_syncInfo->tempo = playbackTempo();
    m_wasPlaying = m_playing;
    m_isMaster = false;
    if (m_tempoCorrection != m_sentTempoCorrection)
        sendTempoCorrection(m_tempoCorrection);
}

void SyncModifier::onSyncAsMaster(SyncEvents::SyncAsMaster&)
{
    m_tempoCorrection = 1.0;
    if (m_sentTempoCorrection != 1.0)
        sendTempoCorrection(1.0);
    takePhaseUnit(m_activationSyncMode);
    m_wasPlaying = m_playing;
    m_isMaster = true;
    m_tempoOnlyLastBlock = false;
    if (m_beatGridUpdated) {
        m_beatGridUpdated = false;
        updatePhaseSyncState();
    }
}

void SyncModifier::onRequestMasterSyncInfo(SyncEvents::RequestMasterSyncInfo& event)
{
    const double tempo = playbackTempo();
    m_syncInfo->tempo = tempo;
    zul::SyncInfo* requester = event.syncInfo().get();
    if (requester)
        requester->tempo = tempo;
    const double position = deckBeatPosition();
    const std::shared_ptr<BeatAudioReaderBase>& reader = m_stack->reader();
    const bool atEnd = !reader || reader->isAtOrAfterEnd(position);
    if (atEnd && (m_canHaveSlaves || !m_isMaster)) {
        SyncEvents::RequestDisableMaster disable(false);
        events().dispatchEvent(disable);
    }
    storeBeat(position);
    if (requester && !atEnd && !event.masterPhaseStopped() && std::isfinite(position))
        requester->setCurrentBeat(m_syncInfo->currentBeat());
}

void SyncModifier::onUpdateSyncInfo(SyncEvents::UpdateSyncInfo&)
{
    storeBeat(deckBeatPosition());
}

void SyncModifier::onResetPhaseTo(SyncEvents::ResetPhaseTo& event)
{
    storeBeat(event.phase());
}

void SyncModifier::onPhaseResetToNextPlaybackPosition(SyncEvents::PhaseResetToNextPlaybackPosition&)
{
    requestPhaseReset();
}

// ---- The sync side's settings ----------------------------------------------------------------

void SyncModifier::onSyncModeOnActivationChanged(SyncEvents::SyncModeOnActivationChanged& event)
{
    m_activationSyncMode = event.mode();
}

void SyncModifier::onCanHaveSlaves(SyncEvents::CanHaveSlaves& event)
{
    m_canHaveSlaves = event.canHaveSlaves();
}

void SyncModifier::onGlobalTempoLock(SyncEvents::GlobalTempoLock& event)
{
    m_globalTempoLock = event.value;
}

void SyncModifier::onAnyOtherSyncedDeckPlaying(SyncEvents::AnyOtherSyncedDeckPlaying& event)
{
    const bool value = event.anyOtherDeckSynced();
    if (value == m_anyOtherSyncedDeckPlaying)
        return;
    m_anyOtherSyncedDeckPlaying = value;
    if (!value && !m_globalTempoLock)
        requestPhaseReset();
    updatePhaseSyncState();
}

void SyncModifier::onAnyOtherDeviceSyncedAndPlaying(
    SyncEvents::AnyOtherDeviceSyncedAndPlayingChanged& event)
{
    m_anyOtherDeviceSyncedAndPlaying = event.value;
    updatePhaseSyncState();
}

void SyncModifier::onTempoSyncAccepted(SyncEvents::TempoSyncAccepted&)
{
    m_tempoSwitchRequested = false;
}

void SyncModifier::onTempoSyncDiscarded(SyncEvents::TempoSyncDiscarded&)
{
    m_tempoSwitchRequested = false;
}

// ---- The deck's transport and interventions ---------------------------------------------------

void SyncModifier::onPlay(PlaybackEvents::Play&)
{
    if (m_playing)
        return;
    m_playing = true;
    if (!m_transportRunning) {
        m_transportRunning = true;
        SyncEvents::TransportRunningChanged event(true);
        events().dispatchEvent(event);
    }
    if (!m_anyOtherSyncedDeckPlaying)
        requestPhaseReset();
}

void SyncModifier::onStop(PlaybackEvents::Stop&)
{
    stopped();
}

void SyncModifier::onStopImmediately(PlaybackEvents::StopImmediately&)
{
    stopped();
}

void SyncModifier::onCueStateChanged(CueEvents::StateChanged& event)
{
    m_cueActive = event.value;
    trackTransport();
}

void SyncModifier::onSlipModePause(SlipModeEvents::SlipModePause& event)
{
    m_slipModePause = event.value;
    trackTransport();
}

void SyncModifier::onInActionChanged(SlipModeEvents::InActionChanged& event)
{
    m_inAction = event.value;
}

void SyncModifier::onDirectionChange(PlaybackEvents::DirectionChange& event)
{
    if (event.momentary)
        return;
    setDirection(event.direction == 1 ? 1u : 0u);
    updatePhaseSyncState();
}

void SyncModifier::onScratchStart(ScratchEvents::Start&)
{
    m_scratching = true;
    const SlipModeModifier* slip = slipModifier();
    if (!(slip && slip->isSlipEnabled()))
        updatePhaseSyncState();
}

void SyncModifier::onScratchStop(ScratchEvents::Stop&)
{
    m_scratching = false;
    if (m_playing && !m_anyOtherDeviceSyncedAndPlaying && !m_anyOtherSyncedDeckPlaying)
        sendResetMasterPhase();
    updatePhaseSyncState();
}

void SyncModifier::onNudgeStart(NudgeEvents::Start&)
{
    m_nudging = true;
    updatePhaseSyncState();
    if (m_isMaster || m_anyOtherSyncedDeckPlaying)
        requestSwitchToTempoSync();
}

void SyncModifier::onNudgeStop(NudgeEvents::Stop&)
{
    m_nudging = false;
}

void SyncModifier::onLoopChanged(LoopEvents::LoopChanged& event)
{
    m_loopBreaksPhase =
        loopBreaksPhaseAt(event.region, m_stack->position(), direction(), m_phaseUnit);
    updatePhaseSyncState();
}

void SyncModifier::onLoopJump(SlipModeEvents::LoopJumpEvent& event)
{
    if (m_phaseUnit == 0.0 || std::fmod(event.distance, m_phaseUnit) == 0.0)
        return;
    if (!m_tempoOnlyLastBlock && !m_anyOtherSyncedDeckPlaying &&
        !m_anyOtherDeviceSyncedAndPlaying) {
        sendResetMasterPhase();
        return;
    }
    m_loopJumpPending = true;
    updatePhaseSyncState();
    m_loopJumpPending = false;
}

void SyncModifier::onBeatGridUpdated(BeatGridEvents::BeatGridUpdated& event)
{
    const bool affectsSync = (event.options & GridOptionAffectsSync) != 0;
    bool counts = false;
    if (event.deckIndex == m_stack->deckIndex())
        counts = affectsSync;
    else
        counts = isListeningTo(event.deckIndex) && affectsSync &&
                 (event.options & GridOptionNotForFollowers) == 0;
    if (!counts)
        return;
    m_beatGridUpdated = true;
    updatePhaseSyncState();
}

void SyncModifier::jumpCompleted(const double& offset, const PositionModifierBase& source)
{
    if (!m_playing || m_inAction)
        return;
    const bool fromSelf = &source == this;
    if (source.kind() == PositionModifierBase::LoopKind) {
        m_loopBreaksPhase = currentLoopBreaksPhase();
        if (m_loopBreaksPhase && !m_tempoOnlyLastBlock &&
            (m_anyOtherDeviceSyncedAndPlaying || m_anyOtherSyncedDeckPlaying))
            requestSwitchToTempoSync();
    }
    const double distance = std::fabs(offset);
    if (std::fmod(distance, 4.0) > 1e-12 && !fromSelf) {
        if (m_tempoOnlyLastBlock || m_anyOtherDeviceSyncedAndPlaying || m_anyOtherSyncedDeckPlaying)
            m_loopJumpPending = m_phaseUnit != 0.0 && std::fmod(distance, m_phaseUnit) > 1e-12;
        else
            sendResetMasterPhase();
    }
    if (source.kind() != PositionModifierBase::InstantDoubleKind)
        updatePhaseSyncState();
    m_loopJumpPending = false;
}

void SyncModifier::idle()
{
    const uint64_t rejected = m_rejected.load(std::memory_order_relaxed);
    if (rejected == m_reported)
        return;
    const double value = m_lastRejected.load(std::memory_order_relaxed);
    qCCritical(lcBrellixDidiro).noquote()
        << "!!! _currentBeat is broken !!! "
        << QStringLiteral("beatphase broken: %1")
               .arg(QString::number(value, 'g', QLocale::FloatingPointShortest))
        << "(" << (rejected - m_reported) << "times )";
    m_reported = rejected;
}
