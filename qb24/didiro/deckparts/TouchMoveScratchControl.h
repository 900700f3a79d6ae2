// TouchMoveScratchControl: the common part of the scratch controls driven by position messages
// (the jog wheel and the mouse). Input threads queue movement and touch records in a fixed ring
// under the queue mutex; the audio thread takes them with a try-lock only (a busy queue delays
// them to the next block), plays each back at the frame its time stamp asks for through a
// TouchMoveGlide, and derives the scratch states from the records, the touch, the wheel's speed
// and the deck's play flag: a touch scratches, a release spins on until the wheel slows down, a
// move of a paused deck moves it, a playing deck's move is the kind's own (the jog wheel nudges).
// The deck's "Play" and "Track/Direction" and the spin preferences are observed on their
// setters' threads and only stored. The audio thread never allocates, locks or sets a property.
#pragma once

#include "didiro/deckparts/ScratchControlBase.h"
#include "didiro/deckparts/TouchMoveGlide.h"
#include "statemap/tree/Property.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>

class TouchMoveScratchControl : public ScratchControlBase, public Property::Observer
{
public:
    // Record kinds.
    enum Kind : uint16_t { Move = 1, PhaseMove = 2, LoopInMove = 3, LoopOutMove = 4, Touch = 5 };
    // The touch byte of a movement the control made up itself (the mouse's inertia): it moves
    // a spinning deck and is dropped once the spin has ended.
    static constexpr uint8_t kSynthetic = 2;
    // The longest audio block the control renders movements for.
    static constexpr int kMaxBlockFrames = 2048;
    static constexpr uint32_t kQueueCapacity = 1024;

    TouchMoveScratchControl(StateMap* map, zul::refptr<ScratchConnectionRegistry> registry,
                            int responseFactor, int baseSmoothingFrames);
    ~TouchMoveScratchControl() override;

    // Idle thread, once after construction: observes the deck's "Play" and "Track/Direction"
    // under `deckPath` ("/Didiro/Deck1"), the spin preferences and the kind's own properties.
    virtual void observeDeck(const std::string& deckPath);

    // ---- Input (any thread but the audio thread) ----------------------------------------------
    // Queues a record (blocking lock); false when the queue is full (the record is dropped and
    // counted).
    bool queueRecord(Kind kind, float delta, double time, bool touch = false);
    uint32_t droppedRecords() const { return m_droppedRecords.load(); }

    // ---- Audio thread -------------------------------------------------------------------------
    void processBlock(void* context, int frameCount, double beatPosition) override;
    const double* blockMovements(uint32_t& count) const override;

    // ---- ScratchControlBase -------------------------------------------------------------------
    void setSampleRate(double rate) override;
    void reinitialise() override;

    // Observed values (stored for the audio thread).
    void setPlaying(bool playing) { m_playing.store(playing, std::memory_order_release); }
    void setReverse(bool reverse) { m_reverse.store(reverse, std::memory_order_relaxed); }

    // The audio side's view (for tests and the kinds).
    double angle() const { return m_glide.position(); }
    double speedRpm() const { return m_speed; }
    bool touched() const { return m_touched; }
    const TouchMoveGlide& glide() const { return m_glide; }

protected:
    struct Record
    {
        double time;
        float delta;
        uint16_t kind;
        uint8_t touch;
    };

    void stateChanged(Property* property) override;
    bool hasPendingInput() const override;
    // Going idle in the middle of a block resets the control once the block is rendered.
    void reinitialiseFromAudio() override { m_resetPending = true; }

    // ---- Kind hooks (audio thread) ------------------------------------------------------------
    // A move of a playing deck outside the states it already drives.
    virtual void nudgeWait(double time) { (void)time; }
    // Entering the scratch on a touch.
    virtual void beginScratch() { setStateFromAudio(Scratch); }
    virtual void checkSpinForward();
    virtual void checkSpinBackward();
    // After the block is rendered: the kind's timeouts and outputs.
    virtual void finishBlock(int frames) { (void)frames; }

    // Milliseconds of audio since the last input that restarts the count.
    double idleMs() const { return m_idleMs; }
    // Asks the audio thread to restart the idle count at its next block.
    void restartIdleCount() { m_idleRestart.store(true, std::memory_order_release); }
    // Milliseconds of audio processed since the control was made (never restarts).
    double audioMs() const { return m_audioMs.load(std::memory_order_acquire); }
    bool playing() const { return m_appliedPlaying; }
    // The deck's play flag as last observed (any thread).
    bool deckPlaying() const { return m_playing.load(std::memory_order_acquire); }
    // The angle at the start of the block being processed.
    double blockStartAngle() const { return m_previousAngle; }
    // The delta (payload float), time stamp and change type of a delta action's last change.
    static void readDeltaAction(Property* property, float& delta, double& time, int& changeType);

    bool reverse() const { return m_reverse.load(std::memory_order_relaxed); }
    // Audio thread: queues a record with a try-lock; false when the queue is busy or full.
    bool tryQueueRecord(Kind kind, float delta, double time);
    // Observes the properties; while registering (each reports its current value at once)
    // registering() is true and the kinds take values but start no gesture.
    void observe(std::initializer_list<zul::refptr<Property>> properties);
    bool registering() const { return m_registering; }

    std::atomic<double> m_turnsPerMinuteToStopSpin{1.09};
    std::atomic<double> m_spinStopSpeedWhenPlaying{5.0};
    zul::refptr<Property> m_playProperty;
    zul::refptr<Property> m_directionProperty;
    zul::refptr<Property> m_spinStopProperty;
    zul::refptr<Property> m_turnsToStopProperty;

private:
    void renderBlock(int frames);
    void handleKind(const Record& record);
    void touchChange(bool touched);
    void applyPlaying();
    // Queue access with the queue mutex held.
    bool queueEmpty() const { return m_queueHead == m_queueTail; }
    const Record& queueFront() const { return m_queue[m_queueHead % kQueueCapacity]; }
    void queuePop() { ++m_queueHead; }
    bool pushLocked(const Record& record);
    void consumeUntilTouch();

    TouchMoveGlide m_glide;
    std::array<double, kMaxBlockFrames> m_increments{};
    int m_renderedFrames = 0;
    bool m_movesDeck = false;
    double m_previousAngle = 0.0;
    double m_speed = 0.0;
    double m_idleMs = 0.0;
    std::atomic<double> m_audioMs{0.0};
    std::atomic<bool> m_idleRestart{false};
    bool m_touched = false;
    bool m_firstRecord = true;
    bool m_resetPending = false;
    bool m_registering = false;
    std::atomic<bool> m_playing{false};
    bool m_appliedPlaying = false;
    std::atomic<bool> m_reverse{false};

    mutable std::mutex m_queueMutex;
    std::array<Record, kQueueCapacity> m_queue{};
    uint32_t m_queueHead = 0;
    uint32_t m_queueTail = 0;
    std::atomic<uint32_t> m_droppedRecords{0};
};
