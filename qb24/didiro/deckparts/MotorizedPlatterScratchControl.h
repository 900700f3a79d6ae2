// MotorizedPlatterScratchControl: scratching with the motorised platter. This class holds the
// touch that starts a scratch and the motor's target movement; the platter tracker and its
// parameter sets come later. Runs on the controller's MIDI thread or the idle thread; the target
// movement is read on the audio thread.
#pragma once

#include "didiro/deckparts/ScratchControlBase.h"

#include <atomic>

class MotorizedPlatterScratchControl : public ScratchControlBase
{
public:
    // 33 1/3 revolutions per minute.
    static constexpr double RevolutionsPerSecond = 5.0 / 9.0;

    using ScratchControlBase::ScratchControlBase;

    // The platter was touched: the deck scratches (state 6).
    void startTouchScratch() { setState(Scratch); }
    // The motor runs or stops; the target movement per frame follows.
    void setMotorRunning(bool running);
    bool motorRunning() const { return m_running; }
    void setReverse(bool reverse);
    // The control's factor on the platter movement (1 by default).
    void setMovementFactor(double factor);
    // Degrees of platter rotation per output frame the motor aims at: 5/9 turn per second over the
    // sample rate x 360 x direction (0 stopped, -1 reverse, 1 forward) x the factor.
    double targetMovementPerFrame() const { return m_target.load(std::memory_order_relaxed); }
    void setSampleRate(double rate) override;

private:
    void updateTarget();

    bool m_running = false;
    bool m_reverse = false;
    double m_factor = 1.0;
    std::atomic<double> m_target{0.0};
};
