// LoopRollModifier: plays a loop roll, a short piece of the track (4 / divider beats) repeated
// while the performer holds a roll pad; the slip-mode modifier keeps the shadow running below, so
// that playback continues where the track would have been when the roll ends. Its request is
// LoopRollEvents::DividerChange (non-zero starts or resizes the roll, 0 ends it). Audio thread.
#pragma once

#include "didiro/events/LoopRegion.h"
#include "didiro/events/PositionModifierBase.h"

#include <cstdint>

namespace LoopRollEvents {
struct DividerChange;
}
namespace PlaybackEvents {
struct DirectionChange;
}
namespace ScratchEvents {
struct DirectionChange;
struct Start;
struct Stop;
} // namespace ScratchEvents

class LoopRollModifier : public PositionModifierBase
{
public:
    explicit LoopRollModifier(PositionModifierStack* stack);
    ~LoopRollModifier() override;

    void process(const double& position) override;
    void reset() override;
    // An absolute jump of the stack: the roll's machine restarts at the target; a cue or
    // quick-cue jump during a roll carries the roll along with its length.
    void jumpedTo(const double& offset, double& target,
                  const PositionModifierBase& source) override;

    int32_t divider() const { return m_divider; }
    const zulDj::LoopRollRegion& region() const { return m_region; }

private:
    void setActive(bool value);
    uint32_t effectiveDirection() const
    {
        return m_scratching ? m_scratchDirection : m_playDirection;
    }

    void onDividerChange(LoopRollEvents::DividerChange& event);
    void onDirectionChange(PlaybackEvents::DirectionChange& event);
    void onScratchDirectionChange(ScratchEvents::DirectionChange& event);
    void onScratchStart(ScratchEvents::Start& event);
    void onScratchStop(ScratchEvents::Stop& event);

    int32_t m_divider = 0;
    zulDj::LoopRollRegion m_region;
    uint32_t m_playDirection = 0;
    uint32_t m_rollDirection = 0;
    uint32_t m_scratchDirection = 0;
    bool m_scratching = false;
};
