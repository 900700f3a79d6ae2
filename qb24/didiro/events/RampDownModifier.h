// RampDownModifier: the brake of a deck. While the deck plays (or is scratched or cued) it measures
// the speed of the position; when the deck stops with a brake time set, it keeps moving the
// position and lowers the speed linearly to zero over the brake time, following tempo and
// direction changes; a jump by another modifier than slip mode, slicer, loop roll and loop ends the
// ramp. It reports whether a ramp-down is in progress (RampDownEvents::InRampDown).
// Audio thread; the brake time arrives on the idle thread (RampDownEvents::ChangeRampTime in the
// completion registry) as a value that the audio thread takes up at its next frame.
#pragma once

#include "didiro/events/PositionModifierBase.h"

#include <atomic>
#include <cstdint>

namespace PlaybackEvents {
struct PlayStateChanged;
struct TempoChange;
struct DirectionChange;
} // namespace PlaybackEvents
namespace ScratchEvents {
struct Start;
struct Stop;
struct RampDownStart;
struct RampDownStop;
} // namespace ScratchEvents
namespace SeekEvents {
struct SeekStop;
}
namespace CueEvents {
struct TriggerCue;
struct StateChanged;
} // namespace CueEvents
namespace RampDownEvents {
struct ChangeRampTime;
}

class RampDownModifier : public PositionModifierBase
{
public:
    explicit RampDownModifier(PositionModifierStack* stack);
    ~RampDownModifier() override;

    void process(const double& position) override;
    void reset() override;
    // Any jump of the stack: the target is the last position; jumps by others than slip mode,
    // slicer, loop roll and loop end the ramp.
    void positionJumped(const double& offset, double& target,
                        const PositionModifierBase& source) override;

    // Audio thread (tests read between blocks).
    double speed() const { return m_speed; }
    double deceleration() const { return m_deceleration; }
    double rampTime() const { return m_rampTime; }
    bool inRampDownSent() const { return m_inRampDownSent; }
    bool isRamping() const { return m_deceleration != 0.0 && m_speed != 0.0; }

private:
    void takePendingRampTime();
    void applyRampTime(double seconds);
    // The deceleration of the measured speed over the brake time (0 without one).
    double decelerationFor(double speed) const;
    void resynchronise();
    void sendInRampDown(bool value);

    void onChangeRampTime(RampDownEvents::ChangeRampTime& event);
    void onSeekStop(SeekEvents::SeekStop& event);
    void onScratchStart(ScratchEvents::Start& event);
    void onScratchStop(ScratchEvents::Stop& event);
    void onPlayStateChanged(PlaybackEvents::PlayStateChanged& event);
    void onTriggerCue(CueEvents::TriggerCue& event);
    void onTempoChange(PlaybackEvents::TempoChange& event);
    void onDirectionChange(PlaybackEvents::DirectionChange& event);
    void onCueStateChanged(CueEvents::StateChanged& event);
    void onRampDownStart(ScratchEvents::RampDownStart& event);
    void onRampDownStop(ScratchEvents::RampDownStop& event);

    double m_lastPosition = 0.0;
    double m_speed = 0.0;
    double m_deceleration = 0.0;
    double m_rampTime = 0.0;
    bool m_scratching = false;
    bool m_playing = false;
    double m_bpm = 120.0;
    uint32_t m_direction = 0;
    bool m_inRampDownSent = false;
    bool m_cueHeld = false;
    bool m_rampDownRequested = false;

    // The brake time handed over by the idle thread, and a count of hand-overs; the audio thread
    // takes a new time when the count moved.
    std::atomic<double> m_pendingRampTime{0.0};
    std::atomic<uint32_t> m_rampTimeSerial{0};
    uint32_t m_takenRampTimeSerial = 0;
};
