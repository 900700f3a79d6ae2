// PlaybackModifier: the modifier that makes a deck play. Once per frame it advances the position
// by the distance the deck travels at its tempo (beats per frame) and keeps the transport state:
// playing, running on through the stop fade, direction, tempo, tempo correction, nudge, held by
// a scratch or a platter ramp, and a play waiting for buffered audio. Runs on the audio thread;
// the motor and ramp-time notices arrive on the idle thread and are kept atomic.
#pragma once

#include "didiro/events/PositionModifierBase.h"

#include <atomic>
#include <cstdint>

class EventManager;
struct MotorStateChangeEvent;
namespace PlaybackEvents {
struct Play;
struct Stop;
struct StopImmediately;
struct DirectionChange;
struct TempoChange;
struct TempoCorrection;
} // namespace PlaybackEvents
namespace CueEvents {
struct TriggerQuickCue;
}
namespace ScratchEvents {
struct Start;
struct Stop;
struct RampUpStart;
struct RampUpStop;
struct RampDownStart;
struct RampDownStop;
} // namespace ScratchEvents
namespace RampDownEvents {
struct ChangeRampTime;
}
namespace NudgeEvents {
struct Start;
struct Stop;
struct Nudge;
} // namespace NudgeEvents
namespace MuteFadeOutEvents {
struct Stop;
}

class PlaybackModifier : public PositionModifierBase
{
public:
    explicit PlaybackModifier(PositionModifierStack* stack, uint32_t kind = PlaybackKind);
    ~PlaybackModifier() override;

    void process(const double& position) override;
    void reset() override;
    void sampleRateChanged() override;
    // After an absolute jump the frame at the target is played before the position moves on.
    void jumpedTo(const double& offset, double& target,
                  const PositionModifierBase& source) override;

    virtual bool isPlaying() const;
    virtual void onPlay(PlaybackEvents::Play& event);
    virtual void onTempoCorrection(PlaybackEvents::TempoCorrection& event);
    virtual void onMuteFadeOutStop(MuteFadeOutEvents::Stop& event);
    virtual void setPlaying(const bool& value);
    virtual void setHeld(const bool& value);
    virtual void updateIncrement();
    virtual void setDirection(const uint32_t& direction, const bool& momentary);

    double bpm() const { return m_bpm; }
    double tempoCorrection() const { return m_tempoCorrection; }
    bool runOn() const { return m_runOn; }
    // Any thread.
    uint32_t direction() const { return m_direction.load(std::memory_order_relaxed); }
    double increment() const { return m_increment; }
    bool skipNextAdvance() const { return m_skipNextAdvance; }
    bool isHeld() const { return m_held; }
    double nudgeFactor() const { return m_nudgeFactor; }
    bool isPlayPending() const { return m_playPending; }
    bool fadeOnStop() const { return m_fadeOnStop; }
    bool isMotorEngaged() const { return m_motorEngaged.load(std::memory_order_relaxed); }
    bool isRampTimeSet() const { return m_rampTimeSet.load(std::memory_order_relaxed); }

protected:
    // Beats per frame at the deck's tempo and corrections, or 0 when the sample rate is unusable.
    double speedPerFrame() const;
    EventManager& events() const;

    double m_bpm = 120.0;
    bool m_playing = false;
    bool m_runOn = false;
    std::atomic<uint32_t> m_direction{0};
    double m_increment = 0.0;
    bool m_held = false;
    double m_nudgeFactor = 1.0;
    bool m_fadeOnStop = true;
    std::atomic<bool> m_motorEngaged{false};
    std::atomic<bool> m_rampTimeSet{false};

    // Keeps m_frameNeedsChecks in step with the three states it stands for; called after each
    // change of one of them.
    void updateFrameChecks()
    {
        m_frameNeedsChecks = m_playPending || m_skipNextAdvance || m_tempoCorrection != 1.0;
    }

    double m_tempoCorrection = 1.0;
    bool m_skipNextAdvance = false;
    bool m_playPending = false;

private:
    // The frame's step: the position moves on by the increment, within the playable range.
    void advance(const double& position);
    // A frame with a play waiting for buffered audio (it starts once the audio at the position
    // is there), after a jump (the target frame is played before the position moves on) or
    // with a tempo correction (the increment follows it). Rare, so out of line.
    [[gnu::noinline]] void processWithChecks(const double& position);

    void onStop(PlaybackEvents::Stop& event);
    void onStopImmediately(PlaybackEvents::StopImmediately& event);
    void onTriggerQuickCue(CueEvents::TriggerQuickCue& event);
    void onDirectionChange(PlaybackEvents::DirectionChange& event);
    void onTempoChange(PlaybackEvents::TempoChange& event);
    void onScratchStart(ScratchEvents::Start& event);
    void onScratchStop(ScratchEvents::Stop& event);
    void onRampUpStart(ScratchEvents::RampUpStart& event);
    void onRampUpStop(ScratchEvents::RampUpStop& event);
    void onRampDownStart(ScratchEvents::RampDownStart& event);
    void onRampDownStop(ScratchEvents::RampDownStop& event);
    void onMotorStateChange(MotorStateChangeEvent& event);
    void onChangeRampTime(RampDownEvents::ChangeRampTime& event);
    void onNudgeStart(NudgeEvents::Start& event);
    void onNudgeStop(NudgeEvents::Stop& event);
    void onNudge(NudgeEvents::Nudge& event);

    // A play is pending, the next advance is skipped or a tempo correction applies: the frame
    // takes the checked path. One test per frame instead of three.
    bool m_frameNeedsChecks = false;
};
