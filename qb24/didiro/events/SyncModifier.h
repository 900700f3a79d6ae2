// SyncModifier: the sync position modifier of a deck's position-modifier stack. Once per audio
// block the deck tells it whether the deck leads its sync group (SyncAsMaster) or follows
// (SyncAsSlave with the master's clock and the sync mode). As a follower it takes the master's
// tempo and removes the phase error inside a bar or a beat: by a jump, by a temporary tempo
// correction of at most 10 %, or, while slip mode holds a shadow position, by moving the slip
// position. It watches transport, loops, jumps, scratching, nudging, direction and beat-grid
// changes, decides when phase sync is lost (the deck falls back to tempo sync) and when the phase
// must be re-established, and reports these as deck events. It never moves the position in its
// per-frame step. It also keeps the deck's own sync information (tempo, current beat, phase).
//
// Handlers and the jump hook run on the audio thread and never throw, lock or allocate: a beat
// that is not finite is not stored, only counted, and reported from the idle step.
#pragma once

#include "didiro/SyncInfo.h"
#include "didiro/events/OtherStackListener.h"
#include "didiro/events/PositionModifierBase.h"
#include "didiro/events/PositionModifierSet.h"
#include "didiro/events/SyncDefinitions.h"
#include "statemap/base/refptr.h"

#include <atomic>
#include <cstdint>

class EventManager;
class LoopModifier;
class SlipModeModifier;
namespace zulDj {
class LoopRegion;
}
namespace PlaybackEvents {
struct DirectionChange;
struct Play;
struct Stop;
struct StopImmediately;
} // namespace PlaybackEvents
namespace SyncEvents {
struct AnyOtherDeviceSyncedAndPlayingChanged;
struct AnyOtherSyncedDeckPlaying;
struct CanHaveSlaves;
struct GlobalTempoLock;
struct PhaseResetToNextPlaybackPosition;
struct RequestMasterSyncInfo;
struct ResetPhaseTo;
struct SyncAsMaster;
struct SyncAsSlave;
struct SyncModeOnActivationChanged;
struct TempoSyncAccepted;
struct TempoSyncDiscarded;
struct UpdateSyncInfo;
} // namespace SyncEvents
namespace CueEvents {
struct StateChanged;
}
namespace SlipModeEvents {
struct InActionChanged;
struct LoopJumpEvent;
struct SlipModePause;
} // namespace SlipModeEvents
namespace ScratchEvents {
struct Start;
struct Stop;
} // namespace ScratchEvents
namespace NudgeEvents {
struct Start;
struct Stop;
} // namespace NudgeEvents
namespace LoopEvents {
struct LoopChanged;
}
namespace BeatGridEvents {
struct BeatGridUpdated;
}

class SyncModifier : public PositionModifierBase, public OtherStackListener
{
public:
    // A beat-grid update with this option bit concerns sync (the deck re-evaluates its phase).
    static constexpr uint32_t GridOptionAffectsSync = 1;
    // Decks that follow another deck ignore an update with this bit.
    static constexpr uint32_t GridOptionNotForFollowers = 4;
    // Phase errors up to this many beats are left alone.
    static constexpr double PhaseTolerance = 0.0002;
    // Tempo corrections stay inside [1 - MaxCorrection, 1 + MaxCorrection].
    static constexpr double MaxCorrection = 0.1;

    explicit SyncModifier(PositionModifierStack* stack, int numberOfDecks = 1);
    ~SyncModifier() override;

    // The factory for the stack's sync place (PositionModifierSet::set(SyncPlace, ...)).
    static PositionModifierSet::Factory factory();

    // Back to the state before any activation; the global tempo lock, the phase cell and the
    // sync information stay.
    void reset() override;
    // Idle thread: logs the beats refused since the last idle step.
    void idle() override;
    // After a jump of the stack (offset in beats, the modifier that made it).
    void jumpCompleted(const double& offset, const PositionModifierBase& source) override;
    // Follow another deck's beat-grid updates.
    void startListening(EventManager& other) override;
    void stopListening(EventManager& other) override;

    // The beat position sync uses: the slip position while slip mode acts, else the stack's
    // position; mirrored within its bar while the deck plays in reverse.
    double deckBeatPosition() const;

    const zul::refptr<zul::SyncInfo>& syncInfo() const { return m_syncInfo; }
    // 1 while the deck plays in reverse, else 0.
    uint32_t direction() const { return m_direction.load(std::memory_order_relaxed); }
    void setDirection(uint32_t direction)
    {
        m_direction.store(direction, std::memory_order_relaxed);
    }
    // Beats refused because they were not finite (since construction).
    uint64_t rejectedBeatCount() const { return m_rejected.load(std::memory_order_relaxed); }

    // State for the deck and tests (audio thread, or while no block runs).
    bool isPlaying() const { return m_playing; }
    bool isMasterBlock() const { return m_isMaster; }
    bool isPhaseSyncLost() const { return m_phaseSyncLost; }
    bool loopBreaksPhase() const { return m_loopBreaksPhase; }
    bool isTempoOnlyLastBlock() const { return m_tempoOnlyLastBlock; }
    bool isTransportRunning() const { return m_transportRunning; }
    bool isTempoSwitchRequested() const { return m_tempoSwitchRequested; }
    bool canHaveSlaves() const { return m_canHaveSlaves; }
    bool isGlobalTempoLock() const { return m_globalTempoLock; }
    bool anyOtherSyncedDeckPlaying() const { return m_anyOtherSyncedDeckPlaying; }
    double phaseUnit() const { return m_phaseUnit; }
    double tempoCorrection() const { return m_tempoCorrection; }
    double sentTempoCorrection() const { return m_sentTempoCorrection; }
    zul::SyncDefinitions::Mode activationSyncMode() const { return m_activationSyncMode; }

    // The beat reported for position `beat` and direction `direction` (1 mirrors the phase within
    // the four-beat bar: b - 2 fmod(b, 4) + 4).
    static double reportedBeat(double beat, uint32_t direction);
    // The phase cell of a sync mode: 4 beats for bar sync, 1 for beat sync, 0 (tempo only) else.
    static double phaseUnitOf(int mode);
    // The phase error (beats) between a deck at d and a master at m for the phase cell u, folded
    // into [-u/2, u/2]; 0 when u is 0.
    static double phaseError(double deckBeat, double masterBeat, double unit);
    // The tempo correction factor for an error of s1 - s0 samples over a window of w samples,
    // clamped to [0.9, 1.1].
    static double correctionFactor(double s0, double s1, double window);
    // The correction window: the whole number of blocks of n samples that first exceeds a tenth
    // of a second at rate r.
    static double correctionWindow(uint32_t blockSamples, double rate);
    // Whether the loop breaks the phase at p for the phase cell u (loop rule).
    static bool loopBreaksPhaseAt(const zulDj::LoopRegion& loop, double position,
                                  uint32_t direction, double unit);

    // Handlers (audio thread).
    void onSyncAsSlave(SyncEvents::SyncAsSlave& event);
    void onSyncAsMaster(SyncEvents::SyncAsMaster& event);
    void onRequestMasterSyncInfo(SyncEvents::RequestMasterSyncInfo& event);
    // The current beat of the sync information := deckBeatPosition.
    void onUpdateSyncInfo(SyncEvents::UpdateSyncInfo& event);
    // The current beat of the sync information := the event's value.
    void onResetPhaseTo(SyncEvents::ResetPhaseTo& event);
    void onPhaseResetToNextPlaybackPosition(SyncEvents::PhaseResetToNextPlaybackPosition& event);
    void onSyncModeOnActivationChanged(SyncEvents::SyncModeOnActivationChanged& event);
    void onCanHaveSlaves(SyncEvents::CanHaveSlaves& event);
    void onGlobalTempoLock(SyncEvents::GlobalTempoLock& event);
    void onAnyOtherSyncedDeckPlaying(SyncEvents::AnyOtherSyncedDeckPlaying& event);
    void onAnyOtherDeviceSyncedAndPlaying(SyncEvents::AnyOtherDeviceSyncedAndPlayingChanged& event);
    void onTempoSyncAccepted(SyncEvents::TempoSyncAccepted& event);
    void onTempoSyncDiscarded(SyncEvents::TempoSyncDiscarded& event);
    void onPlay(PlaybackEvents::Play& event);
    void onStop(PlaybackEvents::Stop& event);
    void onStopImmediately(PlaybackEvents::StopImmediately& event);
    void onCueStateChanged(CueEvents::StateChanged& event);
    void onSlipModePause(SlipModeEvents::SlipModePause& event);
    void onInActionChanged(SlipModeEvents::InActionChanged& event);
    void onDirectionChange(PlaybackEvents::DirectionChange& event);
    void onScratchStart(ScratchEvents::Start& event);
    void onScratchStop(ScratchEvents::Stop& event);
    void onNudgeStart(NudgeEvents::Start& event);
    void onNudgeStop(NudgeEvents::Stop& event);
    void onLoopChanged(LoopEvents::LoopChanged& event);
    void onLoopJump(SlipModeEvents::LoopJumpEvent& event);
    void onBeatGridUpdated(BeatGridEvents::BeatGridUpdated& event);

private:
    EventManager& events();
    void storeBeat(double beat);
    const SlipModeModifier* slipModifier() const;
    const LoopModifier* loopModifier() const;
    double playbackTempo() const;
    // The phase cell of the mode; a change recomputes loopBreaksPhase for the current loop.
    void takePhaseUnit(int mode);
    bool currentLoopBreaksPhase() const;
    void followMasterTempo(const zul::SyncInfo& master);
    void correctPhase(const zul::SyncInfo& master, uint32_t blockSamples);
    void sendTempoCorrection(double factor);
    void trackTransport();
    void stopped();
    void requestPhaseReset();
    void requestSwitchToTempoSync();
    void sendResetMasterPhase();
    void updatePhaseSyncState();
    void phaseLost(bool wasLost);
    void phaseKept(bool wasLost);

    zul::refptr<zul::SyncInfo> m_syncInfo;
    bool m_wasPlaying = false;
    bool m_playing = false;
    bool m_tempoOnlyLastBlock = false;
    bool m_isMaster = false;
    bool m_canHaveSlaves = false;
    bool m_globalTempoLock = false;
    zul::SyncDefinitions::Mode m_activationSyncMode = zul::SyncDefinitions::Off;
    double m_phaseUnit = 4.0;
    bool m_inAction = false;
    double m_tempoCorrection = 1.0;
    double m_sentTempoCorrection = 1.0;
    bool m_anyOtherSyncedDeckPlaying = false;
    bool m_phaseSyncLost = false;
    bool m_loopBreaksPhase = false;
    bool m_scratching = false;
    bool m_nudging = false;
    bool m_beatGridUpdated = false;
    bool m_anyOtherDeviceSyncedAndPlaying = false;
    bool m_loopJumpPending = false;
    bool m_slipModePause = false;
    bool m_cueActive = false;
    bool m_transportRunning = false;
    bool m_tempoSwitchRequested = false;

    std::atomic<uint32_t> m_direction{0};
    std::atomic<uint64_t> m_rejected{0};
    std::atomic<double> m_lastRejected{0.0};
    uint64_t m_reported = 0;
};
