// PlatterStateMachine: what the motorised platter of a deck is doing (standing, spinning up
// after a play, playing, nudged, scratched, slowing down after a stop, running without the motor
// or without the deck's layer), decided from eighteen boolean inputs that come from the platter
// model. The owner steps it with `evaluate` after an input change of its own events and with
// `update` periodically (every 32 frames at 44.1 kHz); a step answers whether the reported state
// number changed (0 stopped, 1 playing, 2 nudged, 3 motor ignored, 5 ramping down, 6 ramping up,
// 7 scratched). The model step and the inputs are computed here from the owner's model values.
// Audio thread only (one owner); no lock, no allocation.
#pragma once

#include <cstdint>

class PlatterStateMachine
{
public:
    enum StateId : uint8_t {
        Stopped,
        StoppedMotorOff,
        StopScratch,
        StopScratchMotorOff,
        StopNudge,
        StopNudgeMotorOff,
        RampUp,
        RampUpMotorIgnore,
        Play,
        PlayMotorOff,
        PlayScratch,
        PlayNudge,
        PlayNudgeMotorOff,
        RampDown,
        RampDownMotorOff,
        RampDownMotorIgnore,
        PlayLayerOff,
        StopLayerOff,
        StateCount
    };

    struct Inputs
    {
        bool playing = false; // play state 4
        bool state3 = false;  // cueing
        bool layerActive = false;
        bool state1 = false; // stopped at once
        bool state2 = false; // stopped in slip mode
        bool startedFrom2 = false;
        bool startedFrom3 = false;
        bool motorOn = false;
        bool atSpeed = false;
        bool farOffSpeed = false;
        bool nudging = false;
        bool platterMoving = false;
        bool platterStill = false;
        bool speedChanging = false;
        bool runningBackwards = false;
        bool speedSteady = false;
        bool movedWhileStopped = false;
        bool slowingDown = false;
    };

    // The platter model values the inputs come from (speeds in degrees per frame).
    struct Model
    {
        double playState[5] = {0, 0, 0, 0, 0}; // indicators of the play states 1 to 4
        double layerActive = 0.0;
        double motorOn = 0.0;
        double directionFactor = 1.0;
        double speedFactor = 1.0;
        double smoothedSpeed = 0.0;
        double smoothedAbsSpeed = 0.0;
        double speedChange = 0.0;
        double nominalSpeed = 200.0 / 44100.0;
        double referenceSpeed = 200.0 / 44100.0;
        double slowingDown = 0.0;
        double trackedLevel = 0.0;
        bool tempoAdjusting = false;
        bool largeTempoAdjusting = false;
        // The owner's target-hold flags that the tempo-adjusting flags follow.
        bool holdSmall = false;
        bool holdLarge = false;
        uint64_t adjustSteps = 0;
        bool highNudgeThreshold = false;
    };

    // The model step's own parts: takes the latest filtered speeds, follows a slowing platter
    // with the tracked level and times the tempo-adjusting flags out 150 steps after the hold.
    static void modelStep(Model& model, double filteredSpeed, double filteredAbsSpeed);
    // The inputs from the model, the inputs of the previous computation and the last reported
    // number.
    static Inputs computeInputs(const Model& model, const Inputs& previous, int lastReported);

    PlatterStateMachine() = default;

    // A step; true when the reported number changed.
    bool evaluate(const Inputs& inputs) { return step(inputs, false); }
    bool update(const Inputs& inputs) { return step(inputs, true); }

    StateId current() const { return m_current; }
    int number() const { return m_reported; }
    static int numberOf(StateId state);
    static const char* nameOf(StateId state);

    // Counters (for tests of the waits).
    uint64_t steps() const { return m_steps[m_current]; }

private:
    bool step(const Inputs& in, bool periodic);
    StateId evaluateIn(StateId s, const Inputs& in);
    StateId updateIn(StateId s, const Inputs& in);
    StateId updateRampUp(const Inputs& in);
    StateId updateRampDown(StateId s, const Inputs& in);
    // Counts the current state's steps to `limit`: true (and 0 again) once above it.
    bool countTo(uint64_t limit);
    void enter(StateId s);

    StateId m_current = Stopped;
    int m_reported = 0;
    uint64_t m_steps[StateCount] = {};
    uint32_t m_rampSteps = 0;
    uint32_t m_atSpeedSteps = 0;
    bool m_layerBack = false;
};
