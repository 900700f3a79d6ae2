#include "didiro/deckparts/PlatterStateMachine.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr uint64_t kSettle = 150;
constexpr uint64_t kLong = 450;
} // namespace

int PlatterStateMachine::numberOf(StateId state)
{
    static const int kNumbers[StateCount] = {0, 0, 7, 7, 2, 2, 6, 3, 1, 1, 7, 2, 2, 5, 3, 3, 1, 0};
    return state < StateCount ? kNumbers[state] : 0;
}

const char* PlatterStateMachine::nameOf(StateId state)
{
    static const char* const kNames[StateCount] = {"Stopped",
                                                   "StoppedMotorOff",
                                                   "StopScratch",
                                                   "StopScratchMotorOff",
                                                   "StopNudge",
                                                   "StopNudgeMotorOff",
                                                   "RampUp",
                                                   "RampUpMotorIgnore",
                                                   "Play",
                                                   "PlayMotorOff",
                                                   "PlayScratch",
                                                   "PlayNudge",
                                                   "PlayNudgeMotorOff",
                                                   "RampDown",
                                                   "RampDownMotorOff",
                                                   "RampDownMotorIgnore",
                                                   "PlayLayerOff",
                                                   "StopLayerOff"};
    return state < StateCount ? kNames[state] : "";
}

void PlatterStateMachine::modelStep(Model& m, double filteredSpeed, double filteredAbsSpeed)
{
    m.speedChange = filteredSpeed - m.smoothedSpeed;
    m.smoothedSpeed = filteredSpeed;
    m.smoothedAbsSpeed = filteredAbsSpeed;
    if (m.smoothedSpeed < m.trackedLevel) {
        m.slowingDown = 1.0;
        m.trackedLevel = std::max(m.trackedLevel + m.speedChange, 1.07 * m.smoothedSpeed);
    } else {
        m.slowingDown = 0.0;
    }
    if (m.tempoAdjusting != m.holdSmall || m.largeTempoAdjusting != m.holdLarge) {
        if (m.adjustSteps + 1 > kSettle) {
            m.tempoAdjusting = false;
            m.largeTempoAdjusting = false;
            m.adjustSteps = 0;
        } else {
            ++m.adjustSteps;
        }
    }
}

PlatterStateMachine::Inputs
PlatterStateMachine::computeInputs(const Model& m, const Inputs& previous, int lastReported)
{
    Inputs in;
    in.playing = m.playState[4] > 0.5;
    in.state3 = m.playState[3] > 0.5;
    in.layerActive = m.layerActive > 0.5;
    in.state1 = m.playState[1] > 0.5;
    in.state2 = m.playState[2] > 0.5;
    in.startedFrom2 = in.playing && previous.state2;
    in.startedFrom3 = in.playing && previous.state3;
    in.motorOn = m.motorOn > 0.5;

    const bool running = m.playState[4] * m.layerActive * m.motorOn > 0.5;
    const double deviation =
        m.referenceSpeed != 0.0 ? std::fabs(1.0 - m.smoothedSpeed / m.referenceSpeed) : INFINITY;
    const double f = m.speedFactor < 1.0 ? 4.0 - (4.0 * m.speedFactor - 1.0) : 1.0;
    const double a = m.largeTempoAdjusting ? f * 100.0 : m.tempoAdjusting ? f * 6.0 : f * 2.0;
    const double b = m.largeTempoAdjusting  ? f * 100.0
                     : m.tempoAdjusting     ? f * 6.0
                     : m.highNudgeThreshold ? f * 2.0
                                            : f;
    const double c = m.largeTempoAdjusting ? f * 100.0 : lastReported == 2 ? 80.0 : f * 10.0;
    in.atSpeed = running && deviation < a / 100.0;
    in.farOffSpeed = running && deviation >= c / 100.0;
    in.nudging = in.playing && (!running || (deviation >= b / 100.0 && !in.farOffSpeed));
    in.platterMoving = in.playing && std::fabs(m.smoothedAbsSpeed) >= 0.15 * m.nominalSpeed;
    in.platterStill = m.smoothedAbsSpeed < 0.015 * m.nominalSpeed;
    in.speedChanging = std::fabs(m.speedChange) >= 5.15e-7;
    in.runningBackwards = m.smoothedSpeed * m.directionFactor < -0.001 * m.nominalSpeed;
    in.speedSteady = std::fabs(m.speedChange) < 1e-8;
    in.movedWhileStopped = !in.playing && !in.platterStill;
    in.slowingDown = m.slowingDown > 0.5;
    return in;
}

bool PlatterStateMachine::countTo(uint64_t limit)
{
    uint64_t& steps = m_steps[m_current];
    if (++steps > limit) {
        steps = 0;
        return true;
    }
    return false;
}

void PlatterStateMachine::enter(StateId s)
{
    if (s == RampUp || s == RampUpMotorIgnore) {
        m_rampSteps = 0;
        m_atSpeedSteps = 0;
    } else if (s == PlayLayerOff) {
        m_layerBack = false;
    }
}

bool PlatterStateMachine::step(const Inputs& in, bool periodic)
{
    const StateId next = periodic ? updateIn(m_current, in) : evaluateIn(m_current, in);
    if (next != m_current) {
        enter(next);
        m_current = next;
    }
    const int number = numberOf(m_current);
    if (number == m_reported)
        return false;
    m_reported = number;
    return true;
}

PlatterStateMachine::StateId PlatterStateMachine::evaluateIn(StateId s, const Inputs& in)
{
    switch (s) {
    case Stopped:
        if (!in.motorOn)
            return StoppedMotorOff;
        if (in.startedFrom2 || in.startedFrom3)
            return RampUpMotorIgnore;
        if (in.playing)
            return RampUp;
        if (!in.layerActive)
            return StopLayerOff;
        return s;
    case StoppedMotorOff:
        if (in.motorOn)
            return Stopped;
        if (in.playing)
            return PlayMotorOff;
        if (!in.layerActive)
            return StopLayerOff;
        return s;
    case StopScratch:
    case StopScratchMotorOff:
        if (in.playing)
            return in.motorOn ? PlayScratch : PlayNudgeMotorOff;
        if (in.state3)
            return s == StopScratch ? StopNudge : StopNudgeMotorOff;
        if (!in.layerActive)
            return StopLayerOff;
        return s;
    case StopNudge:
        if (!in.motorOn)
            return StopNudgeMotorOff;
        if (!in.layerActive)
            return RampDownMotorIgnore;
        if (in.playing)
            return PlayScratch;
        if (!in.state3)
            return StopScratch;
        return s;
    case StopNudgeMotorOff:
        if (in.motorOn)
            return StopNudge;
        if (!in.layerActive)
            return RampDownMotorIgnore;
        if (in.playing)
            return PlayNudgeMotorOff;
        if (!in.state3)
            return StopScratchMotorOff;
        return s;
    case RampUp:
    case RampUpMotorIgnore:
        if (!in.motorOn)
            return RampDownMotorOff;
        if (in.state1)
            return RampDownMotorIgnore;
        if (in.playing || in.state3)
            return in.layerActive ? s : PlayLayerOff;
        return RampDown;
    case Play:
        if (!in.motorOn)
            return RampDownMotorOff;
        if (in.state1)
            return RampDownMotorIgnore;
        if (!in.layerActive)
            return PlayLayerOff;
        if (!in.playing)
            return RampDown;
        return s;
    case PlayMotorOff:
        if (in.motorOn)
            return RampUpMotorIgnore;
        if (!in.playing)
            return StoppedMotorOff;
        if (!in.layerActive)
            return PlayLayerOff;
        return s;
    case PlayScratch:
        if (!in.motorOn)
            return PlayNudgeMotorOff;
        if (!in.playing)
            return StopScratch;
        if (!in.layerActive)
            return PlayLayerOff;
        return s;
    case PlayNudge:
        if (!in.motorOn)
            return PlayNudgeMotorOff;
        if (!in.playing)
            return RampDown;
        if (!in.layerActive)
            return PlayLayerOff;
        return s;
    case PlayNudgeMotorOff:
        if (in.motorOn)
            return PlayScratch;
        if (!in.playing)
            return StopScratchMotorOff;
        if (!in.layerActive)
            return PlayLayerOff;
        return s;
    case RampDown:
        if (!in.motorOn)
            return StopScratchMotorOff;
        if (in.state1 || in.state3)
            return RampDownMotorIgnore;
        if (in.startedFrom2)
            return RampUpMotorIgnore;
        if (in.playing)
            return RampUp;
        if (!in.layerActive)
            return StopLayerOff;
        return s;
    case RampDownMotorOff:
        if (in.motorOn)
            return RampUpMotorIgnore;
        if (!in.layerActive)
            return StopLayerOff;
        return s;
    case RampDownMotorIgnore:
        if (in.playing)
            return RampUpMotorIgnore;
        if (!in.layerActive)
            return StopLayerOff;
        return s;
    case PlayLayerOff:
        if (in.layerActive) {
            m_layerBack = true;
            return s;
        }
        if (!in.playing)
            return StopLayerOff;
        return s;
    case StopLayerOff:
        if (in.layerActive)
            return RampDownMotorIgnore;
        if (in.playing)
            return PlayLayerOff;
        return s;
    default: return s;
    }
}

PlatterStateMachine::StateId PlatterStateMachine::updateIn(StateId s, const Inputs& in)
{
    switch (s) {
    case Stopped:
        if (in.movedWhileStopped)
            return in.state3 ? StopNudge : StopScratch;
        return s;
    case StoppedMotorOff:
        if (in.platterStill)
            return s;
        return in.state3 ? StopNudgeMotorOff : StopScratchMotorOff;
    case StopScratch:
        if (!in.motorOn)
            return StopScratchMotorOff;
        return in.movedWhileStopped ? s : Stopped;
    case StopScratchMotorOff:
        if (in.motorOn)
            return StopScratch;
        return in.movedWhileStopped ? s : StoppedMotorOff;
    case StopNudge: return in.platterStill ? Stopped : s;
    case StopNudgeMotorOff: return in.platterStill ? StoppedMotorOff : s;
    case RampUp:
    case RampUpMotorIgnore: return updateRampUp(in);
    case Play:
        if (in.farOffSpeed)
            return PlayScratch;
        if (in.nudging)
            return countTo(kSettle) ? PlayNudge : s;
        if (in.atSpeed)
            m_steps[s] = 0;
        return s;
    case PlayMotorOff: return in.platterMoving ? PlayNudgeMotorOff : s;
    case PlayScratch:
        if (in.farOffSpeed) {
            m_steps[s] = 0;
            return s;
        }
        if (in.atSpeed)
            return countTo(kSettle) ? Play : s;
        if (in.movedWhileStopped)
            return StopScratch;
        return s;
    case PlayNudge:
        if (in.farOffSpeed) {
            m_steps[s] = 0;
            return PlayScratch;
        }
        if (in.atSpeed && !in.nudging) {
            m_steps[s] = 0;
            return Play;
        }
        if (in.atSpeed && in.nudging)
            return countTo(kSettle) ? Play : s;
        if (!in.atSpeed && in.nudging)
            m_steps[s] = 0;
        return s;
    case PlayNudgeMotorOff: return in.platterStill ? PlayMotorOff : s;
    case RampDown:
    case RampDownMotorIgnore:
    case RampDownMotorOff: return updateRampDown(s, in);
    case PlayLayerOff:
        if (m_layerBack && countTo(kLong)) {
            m_layerBack = false;
            if (in.layerActive)
                return in.motorOn ? RampUpMotorIgnore : PlayMotorOff;
        }
        return s;
    case StopLayerOff: return s;
    default: return s;
    }
}

PlatterStateMachine::StateId PlatterStateMachine::updateRampUp(const Inputs& in)
{
    const StateId s = m_current;
    if (in.farOffSpeed && in.runningBackwards && m_rampSteps > kLong) {
        m_steps[s] = 0;
        return PlayScratch;
    }
    if (in.atSpeed) {
        if (++m_atSpeedSteps > kSettle) {
            m_steps[s] = 0;
            return Play;
        }
    } else {
        m_atSpeedSteps = 0;
    }
    if (in.speedChanging) {
        ++m_rampSteps;
        return s;
    }
    if (countTo(kLong))
        return PlayScratch;
    ++m_rampSteps;
    return s;
}

PlatterStateMachine::StateId PlatterStateMachine::updateRampDown(StateId s, const Inputs& in)
{
    const bool motorOff = s == RampDownMotorOff;
    if (!in.slowingDown) {
        if (motorOff)
            return in.playing ? PlayNudgeMotorOff : StopScratchMotorOff;
        return in.state3 ? StopNudge : StopScratch;
    }
    if (in.speedSteady) {
        if (!countTo(kSettle))
            return s;
        if (motorOff)
            return in.playing ? PlayMotorOff : StoppedMotorOff;
        return in.motorOn ? Stopped : StoppedMotorOff;
    }
    m_steps[s] = 0;
    return s;
}
