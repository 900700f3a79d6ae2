// DeferredJumpAspect: the armed jump shared by the loop and quick-cue modifiers. While the deck
// plays, a jump into a loop or to a cue can wait for the slip position to reach the point of the
// quantise grid at which the jump keeps the beat phase; this mixin keeps that armed jump and the
// transport facts that decide whether to arm (playing, scratching, slip pause, direction), and
// drops the armed jump when the deck stops, a scratch starts, the slip mode pauses or the
// direction changes. Audio thread.
#pragma once

#include <cstdint>

class PositionModifierStack;
namespace PlaybackEvents {
struct Play;
struct Stop;
struct StopImmediately;
struct DirectionChange;
} // namespace PlaybackEvents
namespace ScratchEvents {
struct Start;
struct Stop;
} // namespace ScratchEvents
namespace SlipModeEvents {
struct SlipModePause;
}

class DeferredJumpAspect
{
public:
    explicit DeferredJumpAspect(PositionModifierStack* stack);
    DeferredJumpAspect(const DeferredJumpAspect&) = delete;
    DeferredJumpAspect& operator=(const DeferredJumpAspect&) = delete;
    virtual ~DeferredJumpAspect();

    // May a jump be done at once instead of being armed while the deck is stopped.
    virtual bool jumpAtOnce(double position, uint32_t direction) = 0;
    // Called whenever an armed jump is dropped.
    virtual void cancelDeferredJump() {}

    // Arms the jump: it goes to destination once the slip position reaches trigger.
    void schedule(double destination, double trigger);
    // Drops an armed jump (cancelDeferredJump first).
    void dropDeferredJump();

    // The tolerance divisor for the deck's quantise value (1, 2, 4, 8 or 32 eighths of a beat):
    // the value / 8 in whole numbers, at least 2 (2 up to one beat, 4 for one bar).
    static double divisorForQuantizeValue(double value);

    bool isPending() const { return m_pending; }
    double trigger() const { return m_trigger; }
    double destination() const { return m_destination; }
    uint32_t deferredDirection() const { return m_direction; }
    bool isDeckPlaying() const { return m_deckPlaying; }
    bool isDeckScratching() const { return m_deckScratching; }
    bool isSlipPaused() const { return m_slipPaused; }
    double divisor() const { return m_divisor; }

protected:
    PositionModifierStack* m_aspectStack; // not owned
    uint32_t m_direction = 0;
    double m_trigger = 0.0;
    double m_destination = 0.0;
    bool m_pending = false;
    bool m_deckScratching = false;
    bool m_slipPaused = false;
    bool m_deckPlaying = false;
    double m_divisor = 2.0;

private:
    void onPlay(PlaybackEvents::Play& event);
    void onStop(PlaybackEvents::Stop& event);
    void onStopImmediately(PlaybackEvents::StopImmediately& event);
    void onScratchStart(ScratchEvents::Start& event);
    void onScratchStop(ScratchEvents::Stop& event);
    void onSlipModePause(SlipModeEvents::SlipModePause& event);
    void onDirectionChange(PlaybackEvents::DirectionChange& event);
};
