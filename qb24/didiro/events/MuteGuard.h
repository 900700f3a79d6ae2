// MuteGuard: derives the deck's mute state from the play, cue, scratch and ramp-down notices and
// from whether the position moves, and tells the reader to fade out or in. A guard of the
// position-modifier stack; runs on the audio thread.
#pragma once

#include "didiro/events/BeatAudioReaderBase.h"

#include <algorithm>
#include <cmath>
#include <memory>

class PositionModifierStack;
namespace PlaybackEvents {
struct PlayStateChanged;
}
namespace ScratchEvents {
struct Start;
struct Stop;
} // namespace ScratchEvents
namespace CueEvents {
struct StateChanged;
}
namespace RampDownEvents {
struct InRampDown;
}
namespace TimeStretchingEvents {
struct BelowSpeedThresholdChanged;
}

class MuteGuard
{
public:
    explicit MuteGuard(PositionModifierStack* stack);
    MuteGuard(const MuteGuard&) = delete;
    MuteGuard& operator=(const MuteGuard&) = delete;
    virtual ~MuteGuard();

    // Takes the reader (and a shared reference) and tells it the current mute state.
    void setReader(std::shared_ptr<BeatAudioReaderBase> reader);
    // The state of a newly started track: muted, nothing playing, not moving (the reader is not
    // told again).
    void resetForStart();
    // After every frame: whether the position moved by more than a relative 1e-12.
    void updatePosition(double position)
    {
        const double last = m_lastPosition;
        m_lastPosition = position;
        const bool moving =
            std::fabs(position - last) * 1e12 > std::min(std::fabs(position), std::fabs(last));
        if (moving != m_moving)
            movingChanged(moving);
    }

    bool isMuted() const { return m_muted; }
    bool isMoving() const { return m_moving; }

private:
    void onPlayStateChanged(PlaybackEvents::PlayStateChanged& event);
    void onScratchStart(ScratchEvents::Start& event);
    void onScratchStop(ScratchEvents::Stop& event);
    void onCueStateChanged(CueEvents::StateChanged& event);
    void onInRampDown(RampDownEvents::InRampDown& event);
    void onBelowSpeedThresholdChanged(TimeStretchingEvents::BelowSpeedThresholdChanged& event);
    // Rare: out of line, so that the per-frame check stays small.
    [[gnu::noinline]] void movingChanged(bool moving);
    void evaluate();
    void apply(bool wanted);

    std::shared_ptr<BeatAudioReaderBase> m_reader;
    PositionModifierStack* m_stack;
    bool m_muted = true;
    bool m_playing = false;
    bool m_cueing = false;
    bool m_scratching = false;
    bool m_inRampDown = false;
    double m_lastPosition = 0.0;
    bool m_moving = false;
    bool m_belowSpeedThreshold = false;
};
