// SlipModeModifier: keeps a deck's shadow position, where the track would be had the performer
// not intervened. While an intervention is in action (a scratch or platter hold, a held cue, a
// pause, a loop roll, an active slice loop, a slipping reverse) the shadow runs on at the deck's
// tempo and direction; when it ends, the stack jumps the play position to the shadow, so playback
// continues as if nothing had happened. Loop rolls, slice loops and a slipping reverse use the
// shadow even with slip mode off. A second playback modifier of the stack that advances its own
// position instead of the stack's. Audio thread; `idle` (the reports to the controls) on the idle
// thread, which reads the shadow and the action flag through atomics.
#pragma once

#include "didiro/events/LoopRegion.h"
#include "didiro/events/PlaybackModifier.h"

#include <atomic>

namespace SlipModeEvents {
struct ActiveChangeEvent;
struct SlipModeEnd;
struct OffsetSlipModePosition;
} // namespace SlipModeEvents
namespace CueEvents {
struct ReleaseCue;
struct StateChanged;
} // namespace CueEvents
namespace LoopRollEvents {
struct ActiveChanged;
}
namespace SlicerEvents {
struct ActiveSliceLoopChanged;
struct Deactivate;
struct LoopChanged;
struct Fixed;
} // namespace SlicerEvents
namespace LoopEvents {
struct LoopChanged;
}

class SlipModeModifier : public PlaybackModifier
{
public:
    explicit SlipModeModifier(PositionModifierStack* stack);
    ~SlipModeModifier() override;

    void process(const double& position) override;
    void idle() override;
    void reset() override;
    // The shadow while an intervention is in action, else the stack's position (which the shadow
    // follows).
    double shadowPosition() const override;
    void jumpedTo(const double& offset, double& target,
                  const PositionModifierBase& source) override;
    void positionJumped(const double& offset, double& target,
                        const PositionModifierBase& source) override;

    void setPlaying(const bool& value) override;
    void setHeld(const bool& value) override;
    void updateIncrement() override;
    void setDirection(const uint32_t& direction, const bool& momentary) override;

    // Audio thread.
    bool isInAction() const { return m_inAction; }
    bool isSlipEnabled() const { return m_slipEnabled; }
    bool isShadowRunning() const { return m_shadowRunning; }
    double slipPosition() const { return m_slipPosition; }
    const zulDj::LoopRegion& loopRegion() const { return m_loopRegion; }
    // Any thread: the shadow and the action flag as the last frame or jump left them.
    double publishedShadow() const { return m_shadowForIdle.load(std::memory_order_relaxed); }
    bool publishedInAction() const { return m_inActionForIdle.load(std::memory_order_relaxed); }

private:
    void updateInAction();
    void stopShadow();
    void trackPause();
    void storeShadow(double position)
    {
        m_slipPosition = position;
        m_shadowForIdle.store(position, std::memory_order_relaxed);
    }
    void resetRegions();

    void onActiveChange(SlipModeEvents::ActiveChangeEvent& event);
    void onSlipModeEnd(SlipModeEvents::SlipModeEnd& event);
    void onReleaseCue(CueEvents::ReleaseCue& event);
    void onCueStateChanged(CueEvents::StateChanged& event);
    void onLoopRollActiveChanged(LoopRollEvents::ActiveChanged& event);
    void onActiveSliceLoopChanged(SlicerEvents::ActiveSliceLoopChanged& event);
    void onSlicerDeactivate(SlicerEvents::Deactivate& event);
    void onLoopChanged(LoopEvents::LoopChanged& event);
    void onSlicerLoopChanged(SlicerEvents::LoopChanged& event);
    void onSlicerFixed(SlicerEvents::Fixed& event);
    void onOffsetSlipModePosition(SlipModeEvents::OffsetSlipModePosition& event);

    bool m_slipEnabled = false;
    double m_slipPosition = 0.0;
    double m_publishedSlipPosition = 0.0;
    bool m_inAction = false;
    bool m_publishedInAction = false;
    bool m_loopRollActive = false;
    bool m_sliceLoopActive = false;
    bool m_cueActive = false;
    bool m_slipReverse = false;
    zulDj::LoopRegion m_loopRegion;
    zulDj::LoopRegion m_slicerLoopRegion;
    bool m_shadowRunning = false;
    bool m_pauseSent = false;
    bool m_slicerFixed = true;

    std::atomic<double> m_shadowForIdle{0.0};
    std::atomic<bool> m_inActionForIdle{false};
};
