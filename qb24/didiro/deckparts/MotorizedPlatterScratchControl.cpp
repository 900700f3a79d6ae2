#include "didiro/deckparts/MotorizedPlatterScratchControl.h"

#include <cmath>

void MotorizedPlatterScratchControl::setMotorRunning(bool running)
{
    m_running = running;
    updateTarget();
}

void MotorizedPlatterScratchControl::setReverse(bool reverse)
{
    m_reverse = reverse;
    updateTarget();
}

void MotorizedPlatterScratchControl::setMovementFactor(double factor)
{
    if (!std::isfinite(factor))
        return;
    m_factor = factor;
    updateTarget();
}

void MotorizedPlatterScratchControl::setSampleRate(double rate)
{
    ScratchControlBase::setSampleRate(rate);
    updateTarget();
}

void MotorizedPlatterScratchControl::updateTarget()
{
    const double direction = !m_running ? 0.0 : (m_reverse ? -1.0 : 1.0);
    m_target.store(RevolutionsPerSecond / sampleRate() * 360.0 * direction * m_factor,
                   std::memory_order_relaxed);
}
