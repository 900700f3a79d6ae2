// TimeStretchingModifier: the position modifier that keeps a deck's time-stretching fader in step
// with the deck: once per frame the speed ratio (deck tempo over the track's own tempo at the
// position, times nudge and tempo correction) and the pitch, and on the deck's events the key
// lock, play, cue, scratch, direction and loop facts that decide between the plain and the
// stretched signal (through ElastiqueFaderControl). Audio thread. This is the part of the
// modifier the track deck needs to play with key lock; the rest of the class comes later.
// It also takes the deck's prebuffer requests (TimeStretchingEvents::CreatePreBufferAt, sent on
// the completion side from the idle or the audio thread): each is kept per purpose, wait-free,
// and handed to the reader by the audio thread at the start of the next block, so that the
// streaming threads decode the audio around the position before a jump lands there.
#pragma once

#include "didiro/events/PositionModifierBase.h"
#include "didiro/stream/ElastiqueFaderControl.h"

#include <atomic>
#include <cstdint>
#include <memory>

class ElastiqueFader;
class ElastiqueSampleProvider;
namespace PlaybackEvents {
struct PlayStateChanged;
struct DirectionChange;
} // namespace PlaybackEvents
namespace CueEvents {
struct StateChanged;
}
namespace ScratchEvents {
struct Start;
struct Stop;
struct StartMovePaused;
struct DirectionChange;
} // namespace ScratchEvents
namespace TimeStretchingEvents {
struct KeyLockActive;
struct PitchChanged;
struct CreatePreBufferAt;
} // namespace TimeStretchingEvents
namespace LoopEvents {
struct LoopChanged;
}

class TimeStretchingModifier : public PositionModifierBase
{
public:
    // Speed ratios below this are outside the stretcher's working range.
    static constexpr double MinimumRatio = 0.001;
    // Ratios above this come only from a corrupt grid (a segment of almost no beats); they are
    // held here so that the fader's positions stay finite.
    static constexpr double MaximumRatio = 1000.0;
    // Prebuffer purposes 0 .. PrebufferPurposes - 1 are kept; others are refused.
    static constexpr int PrebufferPurposes = 64;

    // provider: the deck's source face whose direction follows the deck (not owned; may be null).
    TimeStretchingModifier(PositionModifierStack* stack, ElastiqueSampleProvider* provider);
    ~TimeStretchingModifier() override;

    void process(const double& position) override;
    // A new track: transport facts back to stopped; the key lock stays.
    void reset() override;
    // Takes the fader of the stack's new reader.
    void readerChanged() override;
    // A jump of more than three frames at the applied speed restarts the fader there.
    void prepareJump(const double& target, const PositionModifierBase& source) override;

    // Drops the fader and the provider (the deck is going away).
    void detach();

    // Audio thread, once per block before the frames: hands the prebuffer requests received
    // since the last call to the stack's reader (the latest position per purpose). Without a
    // reader the requests are dropped. Never allocates, locks or waits.
    void applyPrebufferRequests();
    // Purposes with a request not yet handed to the reader (bit n: purpose n). Any thread.
    uint64_t pendingPrebufferPurposes() const { return m_prebufferPending.load(); }

    bool keyLockActive() const { return m_keyLockActive; }
    double targetRatio() const { return m_targetRatio; }
    double appliedRatio() const { return m_appliedRatio; }
    double appliedPitch() const { return m_appliedPitch; }
    bool belowSpeedThreshold() const { return m_belowSpeedThreshold; }
    const std::shared_ptr<ElastiqueFader>& fader() const { return m_fader; }
    const ElastiqueFaderControl& control() const { return m_control; }

private:
    void onKeyLockActive(TimeStretchingEvents::KeyLockActive& event);
    void onPitchChanged(TimeStretchingEvents::PitchChanged& event);
    void onPlayStateChanged(PlaybackEvents::PlayStateChanged& event);
    void onCueStateChanged(CueEvents::StateChanged& event);
    void onScratchStart(ScratchEvents::Start& event);
    void onScratchStop(ScratchEvents::Stop& event);
    void onStartMovePaused(ScratchEvents::StartMovePaused& event);
    void onScratchDirectionChange(ScratchEvents::DirectionChange& event);
    void onPlaybackDirectionChange(PlaybackEvents::DirectionChange& event);
    void onLoopChanged(LoopEvents::LoopChanged& event);
    // Completion side, on the sender's thread (idle or audio): keeps the request.
    void onCreatePreBufferAt(TimeStretchingEvents::CreatePreBufferAt& event);
    void applyPitch();

    ElastiqueSampleProvider* m_provider;
    std::shared_ptr<ElastiqueFader> m_fader;
    const BeatGrid* m_grid = nullptr;
    ElastiqueFaderControl m_control;
    double m_targetRatio = 1.0;
    double m_appliedRatio = 1.0;
    double m_pitch = 1.0;
    double m_appliedPitch = 1.0;
    bool m_keyLockActive = true;
    bool m_belowSpeedThreshold = false;
    // The prebuffer requests: the latest beat per purpose, and the purposes waiting.
    std::atomic<double> m_prebufferBeats[PrebufferPurposes] = {};
    std::atomic<uint64_t> m_prebufferPending{0};
};
