// MotorizedPlatterScratchControl: scratching with the motorised platter. The controller's platter
// records ("MotorizedPlatterMove": angle difference, time stamp, motor time-stamp difference) are
// queued on the MIDI input thread under the queue mutex; the audio thread takes them with a
// try-lock, places each at the frame its time stamp asks for, measures the platter's rate and
// renders it as the deck's per-frame movement. Every tick (32 frames at 44.1 kHz) the platter
// model (measured and target speed) steps the PlatterStateMachine; its code becomes the deck's
// scratch state: 7 scratches, 2 nudges at the measured-to-target ratio, 6 and 5 ramp the motor's
// start and stop. While the motor plays the platter, the motor's speed corrects the drift between
// the platter's angle and the audio's (at most 1.5 %). The motor counts as engaged while it runs,
// the deck's speed factor lies within 0.5..1.5 ("ExternalPlatterSpeedOutOfRange" otherwise) and no
// grid or loop edit mode of the user interface is on; the layer counts as active unless the unit
// reports a power failure. While the deck syncs ("SyncMode" above 0) a motor start does not ramp
// the audio, and beat sync widens the nudge band. The play state, the motor, the layer and the
// speed reach the audio thread through atomics (taken at the next tick); the properties the control
// writes ("MotorizedPlatterScratch", "PlatterUserAction", "ExternalPlatterMotorSpeed",
// "ExternalPlatterSpeedOutOfRange") are published from the idle step. The audio thread never
// blocks, allocates or sets a property.
#pragma once

#include "didiro/deckparts/PlatterStateMachine.h"
#include "didiro/deckparts/ScratchControlBase.h"
#include "statemap/tree/Property.h"

#include <array>
#include <atomic>
#include <initializer_list>
#include <mutex>
#include <string>

class MotorizedPlatterScratchControl : public ScratchControlBase, public Property::Observer
{
public:
    // 33 1/3 revolutions per minute.
    static constexpr double RevolutionsPerSecond = 5.0 / 9.0;
    static constexpr int kMaxBlockFrames = 2048;
    static constexpr uint32_t kQueueCapacity = 1024;

    MotorizedPlatterScratchControl(StateMap* map, zul::refptr<ScratchConnectionRegistry> registry);
    ~MotorizedPlatterScratchControl() override;

    // Idle thread, once: observes the deck's platter properties under `deckPath`.
    void observeDeck(const std::string& deckPath);

    // The platter was touched: the deck scratches (state 6).
    void startTouchScratch() { setState(Scratch); }
    // The motor runs or stops; the target movement per frame follows the motor's engagement.
    void setMotorRunning(bool running);
    // The motor runs and is engaged (speed in range, no edit mode on).
    bool motorRunning() const { return m_running.load(); }
    void setReverse(bool reverse);
    void setLayerActive(bool active);
    // The deck is the platter's active layer and the unit reports no power failure.
    bool layerActive() const { return m_layerActive.load(); }
    // The deck's speed: the platter's target follows it (a change while playing lets the target
    // follow the platter until it is reached); outside 0.5..1.5 the motor is not engaged.
    void setSpeedFactor(double factor) override;
    bool speedOutOfRange() const { return m_speedOutOfRange.load(); }
    // The control's factor on the platter movement (1 by default).
    void setMovementFactor(double factor);
    // Degrees of platter rotation per output frame the motor aims at: 5/9 turn per second over the
    // sample rate x 360 x direction (0 stopped, -1 reverse, 1 forward) x the factor.
    double targetMovementPerFrame() const { return m_target.load(std::memory_order_relaxed); }
    void setSampleRate(double rate) override;
    // The deck's transport state (0 stopped, 1 stopped at once, 2 slip stop, 3 cueing, 4 playing).
    void setTransportState(int state) override;

    // Any thread but the audio thread: a platter record (blocking lock); records with no movement
    // are not queued. False when the queue is full (dropped and counted).
    bool queuePlatterRecord(double diff, double timeStampMs, double motorGapMs);
    uint32_t droppedRecords() const { return m_droppedRecords.load(); }

    // ---- Audio thread -------------------------------------------------------------------------
    void processBlock(void* context, int frameCount, double beatPosition) override;
    const double* blockMovements(uint32_t& count) const override;

    // ---- Idle thread --------------------------------------------------------------------------
    // Publishes the platter's code and the motor speed to the deck's properties.
    void idle() override;

    // The platter code last reported by the machine (0, 1, 2, 3, 5, 6, 7).
    int platterCode() const { return m_code.load(); }
    double measuredRate() const { return m_measured; }
    double motorSpeedValue() const { return m_motorSpeed.load(); }

protected:
    void stateChanged(Property* property) override;
    // The raw monotonic clock in milliseconds, with the nanoseconds truncated to multiples of
    // 65536 (the controller stamps its records on the same clock).
    virtual double nowMs() const;

private:
    struct Record
    {
        double diff;
        double timeStampMs;
        double motorGapMs;
    };

    void updateTarget();
    // Engaged motor and active layer from the raw flags.
    void updateEngagement();
    // The target J with the ramp rule: while a speed ramp runs it follows the measured speed
    // towards the new target, never back, and the ramp ends where the target is reached.
    double rampedTarget(double target);
    void renderFrames(int from, int to);
    void tick();
    void takeEvents();
    // The motor's speed: the deck's speed corrected by the platter's drift while the motor plays
    // it (within 1.5 %), held while the platter is scratched or nudged.
    void updateMotorSpeed();
    // One model step and one step of the machine (periodic: update, else evaluate).
    void stepMachine(bool periodic);
    void platterStateChanged(int code);

    StateMap* m_stateMap;
    zul::refptr<Property> m_move, m_motorOnProperty, m_layerProperty, m_directionProperty,
        m_corruptData, m_scratchProperty, m_userAction, m_showUserAction, m_motorSpeedProperty,
        m_ignoreNextRampProperty, m_platterModeProperty, m_stopImmediatelyProperty,
        m_speedOutOfRangeProperty, m_syncModeProperty, m_powerFailProperty;
    std::array<zul::refptr<Property>, 3> m_editModes; // grid, loop-in, loop-out
    // Raw flags of the observers; the engagement is derived from them.
    std::atomic<bool> m_motorOn{false};
    std::atomic<bool> m_layerOn{false};
    std::atomic<bool> m_powerFail{false};
    std::atomic<bool> m_editing{false};
    std::atomic<bool> m_speedOutOfRange{false};
    // The deck syncs: no ramp on a motor start; beat sync: the high nudge threshold.
    std::atomic<bool> m_syncOn{false};
    std::atomic<bool> m_highNudge{false};
    std::atomic<double> m_speedFactor{1.0};
    bool m_publishedOutOfRange = false;
    // The next motor start does not ramp the audio; the platter mode "Instant" never does.
    std::atomic<bool> m_ignoreNextRamp{false};
    std::atomic<bool> m_instantMode{false};
    // The deck stopped at once (play state 1): "ExternalPlatterStopImmediately" is triggered
    // from the idle step.
    std::atomic<bool> m_stopImmediatelyPending{false};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_reverse{false};
    std::atomic<bool> m_layerActive{false};
    std::atomic<int> m_transportState{0};
    std::atomic<double> m_factor{1.0};
    std::atomic<double> m_target{0.0};

    // Record queue (producer locks, audio thread try-locks).
    mutable std::mutex m_queueMutex;
    std::array<Record, kQueueCapacity> m_queue{};
    uint32_t m_queueHead = 0;
    uint32_t m_queueTail = 0;
    std::atomic<uint32_t> m_droppedRecords{0};

    // Audio thread.
    PlatterStateMachine m_machine;
    PlatterStateMachine::Model m_model;
    PlatterStateMachine::Inputs m_inputs;
    std::array<double, kMaxBlockFrames> m_increments{};
    int m_renderedFrames = 0;
    bool m_movesDeck = false;
    double m_nominal = 200.0 / 44100.0;
    double m_filter = 0.0;
    int m_recordTimeout = 1499;
    int m_tickLength = 32;
    int m_tickCounter = 0;
    int m_framesSinceRecord = 0;
    double m_pendingRate = 0.0;
    double m_smoothedRate = 0.0;
    double m_lastRecordRate = 0.0;
    double m_receivedTotal = 0.0;
    double m_outputAngle = 0.0;
    double m_measured = 0.0;    // I
    double m_measuredAbs = 0.0; // |I|
    double m_nudgeRatio = 1.0;
    int m_appliedTransport = 0;
    bool m_appliedMotor = false;
    bool m_appliedLayer = false;
    bool m_appliedReverse = false;
    double m_appliedSpeed = 1.0;
    // Drift following while the motor plays the platter: the integrated output and measured
    // angles, their filtered difference and the speed the motor is given.
    bool m_following = false;
    double m_outputTotal = 0.0;
    double m_measuredTotal = 0.0;
    double m_drift = 0.0;
    double m_speedOutput = 1.0;
    std::atomic<double> m_motorValue{1.0};
    bool m_wantConnection = false;

    // Published from the idle step.
    std::atomic<int> m_code{0};
    std::atomic<double> m_motorSpeed{0.5};
    int m_publishedCode = -1;
    double m_publishedMotorSpeed = -1.0;
};
