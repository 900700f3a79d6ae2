// ScratchModifier: the position modifier that moves a deck's play position by the platter's
// measured movement while a scratch, a platter ramp or a paused touch move is in force (one
// revolution is 1.8 s of music at the grid's average tempo), and reports every reversal of the
// position's movement as ScratchEvents::DirectionChange. The scratch control in charge hands it
// the block's movements (degrees per frame) once per block. Audio thread.
#pragma once

#include "didiro/events/PositionModifierBase.h"

#include <cstdint>

namespace ScratchEvents {
struct Start;
struct Stop;
struct StartMovePaused;
struct StopMovePaused;
struct RampUpStart;
struct RampUpStop;
struct RampDownStart;
struct RampDownStop;
} // namespace ScratchEvents
namespace RampDownEvents {
struct InRampDown;
}

class ScratchModifier : public PositionModifierBase
{
public:
    explicit ScratchModifier(PositionModifierStack* stack);
    ~ScratchModifier() override;

    void process(const double& position) override;
    void reset() override;
    // Both jumps: the target becomes the previous position, so a jump is never a reversal.
    void prepareJump(const double& target, const PositionModifierBase& source) override;

    // The block's movement per frame in degrees of platter rotation (owned by the scratch
    // control, read during this block only); the index starts again at 0.
    void setMovements(const double* values, uint32_t count);

    bool isActive() const { return m_active; }
    bool isMovePaused() const { return m_movePaused; }
    uint32_t movementDirection() const { return m_movementDirection; }
    double previousPosition() const { return m_previousPosition; }
    // Beats per degree at the grid's average tempo.
    double beatsPerDegree() const;

private:
    using Detector = void (ScratchModifier::*)(double previous, double current);
    void detectForward(double previous, double current);
    void detectBackward(double previous, double current);
    void sendDirection(uint32_t direction);

    void onStart(ScratchEvents::Start& event);
    void onStop(ScratchEvents::Stop& event);
    void onStartMovePaused(ScratchEvents::StartMovePaused& event);
    void onStopMovePaused(ScratchEvents::StopMovePaused& event);
    void onInRampDown(RampDownEvents::InRampDown& event);
    void onRampUpStart(ScratchEvents::RampUpStart& event);
    void onRampUpStop(ScratchEvents::RampUpStop& event);
    void onRampDownStart(ScratchEvents::RampDownStart& event);
    void onRampDownStop(ScratchEvents::RampDownStop& event);

    Detector m_directionDetector = &ScratchModifier::detectForward;
    bool m_active = false;
    bool m_movePaused = false;
    uint32_t m_movementIndex = 0;
    const double* m_movementValues = nullptr;
    uint32_t m_movementCount = 0;
    uint32_t m_movementDirection = 0;
    bool m_inRampDown = false;
    double m_previousPosition = 0.0;
};
