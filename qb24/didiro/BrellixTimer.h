// BrellixTimer: the didiro clock. Keeps the didiro time (seconds of audio processed, with a
// 100 ms fallback clock while audio blocks are too coarse), calls its registered time receivers
// once per didiro idle tick, carries the two deferred-call stacks (to the idle thread and to the
// audio thread) and derives the button flash states of the decks and the master.
// accountBlock runs on the audio thread (or on the idle thread while the fallback clock runs);
// deliverTicks and publishFlashStates on the idle thread; registration and pushes on any thread.
#pragma once

#include "didiro/DeferredTaskStack.h"
#include "didiro/Relaxed.h"
#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"
#include "statemap/tree/Property.h"

#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class StateMap;

class BrellixTimer : public QObject, public Property::Observer, public zul::refcounted
{
    Q_OBJECT

public:
    // Something that hears the didiro time once per idle tick. It removes itself from its timer
    // when it is destroyed (while the timer still lives).
    class TimeReceiver
    {
    public:
        TimeReceiver() = default;
        explicit TimeReceiver(BrellixTimer* timer) : m_timer(timer) {}
        TimeReceiver(const TimeReceiver&) = delete;
        TimeReceiver& operator=(const TimeReceiver&) = delete;
        virtual ~TimeReceiver();
        // Idle thread, from deliverTicks: time is the didiro time, delta the didiro time since
        // the previous delivery (seconds).
        virtual void tick(BrellixTimer* timer, double time, double delta) = 0;

    protected:
        void setReceiverTimer(BrellixTimer* timer) { m_timer = zul::weakptr<BrellixTimer>(timer); }

    private:
        zul::weakptr<BrellixTimer> m_timer;
    };

    // Interval of the fallback clock and what each of its steps accounts (seconds).
    static constexpr float kFallbackStep = 0.1f;

    BrellixTimer(StateMap* stateMap, unsigned numberOfDecks);
    ~BrellixTimer() override;

    unsigned numberOfDecks() const { return m_numberOfDecks; }

    // Completes the set-up once "/Didiro" exists: observes the decks' tempo, play, analysed
    // properties and the master tempo and phase, creates the two global flash properties, resets
    // the clock. Idle thread.
    void attachToDidiro(QObject* didiro);

    // ---- Receivers ------------------------------------------------------------------------------
    // Any thread; null does nothing. While a delivery runs the request is queued and applied
    // before the next delivery, so a receiver may (de)register itself from its own tick.
    void addReceiver(TimeReceiver* receiver);
    void removeReceiver(TimeReceiver* receiver);
    int receiverCount() const;

    // ---- Deferred calls -------------------------------------------------------------------------
    // Any thread: queues a call for the idle thread (run by deliverTicks once the stacks are
    // enabled) or for the audio thread (run by the didiro audio block).
    void pushDeferredTask(std::function<void()> task) { m_idleTasks.push(std::move(task)); }
    void pushAudioTask(std::function<void()> task) { m_audioTasks.push(std::move(task)); }
    // Audio thread: runs the audio-task stack when the stacks are enabled.
    void runAudioTasks();
    void setTaskStacksEnabled(bool enabled) { m_taskStacksEnabled.store(enabled); }
    bool taskStacksEnabled() const { return m_taskStacksEnabled.load(); }
    // Older name of setTaskStacksEnabled, kept for the start-up sequence.
    void setEnabled(bool enabled) { setTaskStacksEnabled(enabled); }
    bool isEnabled() const { return taskStacksEnabled(); }

    // ---- Clock ----------------------------------------------------------------------------------
    // Accounts d seconds: didiro time, beat counters and flash bits. Takes no lock.
    void accountBlock(double seconds);
    // Idle thread, once per didiro idle tick: idle tasks, fallback clock switch, queued
    // registrations, then every receiver's tick.
    void deliverTicks();
    // Idle thread: writes the computed flash bits into the flash properties that differ.
    void publishFlashStates();
    // Index < N: deck; N: master; N + 1: fast master.
    bool isFlashOn(unsigned index) const;

    double didiroTime() const { return m_didiroTime.load(); }
    double lastUpdateWallTime() const { return m_lastUpdateWallTime.load(); }
    // The didiro time now: the time at the last accounting plus the wall time since (seconds).
    double interpolatedTime() const;
    // Monotonic clock, seconds.
    static double wallTime();

    // Written by the client before every audio block (nanoseconds of the device's block time).
    void setStreamTime(double nanoseconds) { m_streamTime.store(nanoseconds); }
    double streamTime() const { return m_streamTime.load(); }

    // Set by the audio block: whether the fallback clock is wanted; read by deliverTicks.
    void setFallbackRequested(bool requested) { m_fallbackRequested.store(requested); }
    bool fallbackRequested() const { return m_fallbackRequested.load(); }
    bool fallbackRunning() const { return m_fallbackRunning.load(); }

    void setIdleThreadId(std::thread::id id) { m_idleThread = id; }
    std::thread::id idleThreadId() const { return m_idleThread; }

    bool deckFlash(unsigned deck) const;
    bool globalFlash() const { return m_globalFlash.load(); }
    bool fastFlash() const { return m_fastFlash.load(); }

    // Property::Observer: tempo, playing, analysed, master tempo and phase.
    void stateChanged(Property* property) override;

public slots:
    // Accounts one fallback step; the fallback timer's timeout.
    void internalUpdateTime();

private:
    struct Request
    {
        TimeReceiver* receiver;
        int operation; // 0 add, 1 remove
    };
    void queueRequest(TimeReceiver* receiver, int operation);
    void applyRequest(const Request& request);
    void switchFallbackClock();

    zul::refptr<StateMap> m_stateMap;
    unsigned m_numberOfDecks;
    std::vector<zul::refptr<Property>> m_tempoProperties;
    std::vector<zul::refptr<Property>> m_playProperties;
    std::vector<zul::refptr<Property>> m_flashProperties;
    std::vector<zul::refptr<Property>> m_analysedProperties;
    zul::refptr<Property> m_masterTempoProperty;
    zul::refptr<Property> m_masterPhaseProperty;
    zul::refptr<Property> m_globalFlashProperty;
    zul::refptr<Property> m_fastFlashProperty;

    std::unique_ptr<zul::Relaxed<double>[]> m_deckTempo;
    std::unique_ptr<zul::Relaxed<bool>[]> m_deckPlaying;
    std::unique_ptr<zul::Relaxed<bool>[]> m_deckAnalysed;
    std::unique_ptr<zul::Relaxed<bool>[]> m_deckFlash;
    std::unique_ptr<zul::Relaxed<double>[]> m_beatCounters; // N + 1, the master last
    zul::Relaxed<double> m_masterTempo{0.0};
    zul::Relaxed<int> m_masterPhaseIndex{0};
    zul::Relaxed<bool> m_globalFlash{false};
    zul::Relaxed<bool> m_fastFlash{false};

    zul::Relaxed<double> m_didiroTime{0.0};
    double m_lastDeliveredTime = 0.0;
    zul::Relaxed<double> m_lastUpdateWallTime{0.0};
    zul::Relaxed<double> m_streamTime{0.0};

    mutable std::mutex m_receiverMutex;
    std::vector<TimeReceiver*> m_receivers;
    std::mutex m_pendingMutex;
    std::deque<Request> m_pending;

    zul::Relaxed<bool> m_taskStacksEnabled{false};
    DeferredTaskStack m_idleTasks;
    DeferredTaskStack m_audioTasks;

    QTimer m_fallbackTimer;
    zul::Relaxed<bool> m_fallbackRunning{false};
    zul::Relaxed<bool> m_fallbackRequested{false};
    std::thread::id m_idleThread;
    QObject* m_didiro = nullptr;
};

// Queues a call for the idle thread on the timer (any thread); nothing without a timer.
void pushDeferredTask(BrellixTimer* timer, std::function<void()> task);
