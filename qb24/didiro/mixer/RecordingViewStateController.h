// RecordingViewStateController: the state machine behind the recording screen (choose a drive,
// record, pause, stop, clear, name and save the mix recording, show the outcome). QML hands it
// user events through processEvent; the recorder control's recordingFailed and
// recordingDevicesChanged signals become events of the same names. Every event is handled on a
// worker of Qt's global thread pool, never on the caller's thread: the events wait in a serial
// queue and run one at a time, in the order they arrived, so Stop, Save and OK are never
// reordered. The signals are emitted on that worker (QML receives them queued); state() and
// isProcessingEvent() may be read on any thread. Created and destroyed on the GUI thread; the
// destructor drops the events still waiting and waits for the one being handled.
#pragma once

#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"

#include <QObject>
#include <QRecursiveMutex>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

class RecorderControl;

class RecordingViewStateController : public QObject, public zul::refcounted
{
    Q_OBJECT
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool isProcessingEvent READ isProcessingEvent NOTIFY isProcessingEventChanged)

public:
    enum State {
        DriveSelect = 1,
        Ready = 2,
        Recording = 3,
        Paused = 4,
        Stopped = 5,
        ClearPrompt = 6,
        FilenamePrompt = 7,
        Result = 8,
        Blocked = 9,
    };
    Q_ENUM(State)

    enum Event {
        Back = 1,
        Cancel = 2,
        Clear = 3,
        Close = 4,
        OK = 5,
        Open = 6,
        Pause = 7,
        RecordingDevicesChanged = 8,
        RecordingFailed = 9,
        Resume = 10,
        Save = 11,
        Start = 12,
        Stop = 13,
    };
    Q_ENUM(Event)

    // `recorder`: the mix recorder of the main mixer channel (may be null: every event then
    // only moves through the states that need no recorder).
    explicit RecordingViewStateController(RecorderControl* recorder, QObject* parent = nullptr);
    ~RecordingViewStateController() override;

    State state() const { return State(m_state.load()); }
    bool isProcessingEvent() const { return m_isProcessingEvent.load(); }
    // Events queued and not yet handled (the one being handled not counted).
    int pendingEventCount() const;
    // Waits until every queued event has been handled; false when `timeoutMs` passed first.
    bool waitForIdle(int timeoutMs) const;

    // A copy of the current error message.
    Q_INVOKABLE QString errorMessage() const;

public slots:
    // Queues the event for a pool worker and returns at once.
    void processEvent(RecordingViewStateController::Event e);

signals:
    void stateChanged();
    void isProcessingEventChanged();
    // The view should close itself (the state stays).
    void backShouldClose();
    void recordingFailed();

private:
    void drain();
    void handle(Event e);
    // The transition of the table; returns the state after it.
    State transition(State before, Event e);
    void setProcessing(bool processing);

    zul::refptr<RecorderControl> m_recorder;
    std::atomic<int> m_state{DriveSelect};
    mutable std::mutex m_messageMutex;
    QString m_errorMessage;
    // Serialises the handling of events (a pool worker holds it while it handles one).
    QRecursiveMutex m_processMutex;
    std::atomic<bool> m_isProcessingEvent{false};

    // The serial queue.
    mutable std::mutex m_queueMutex;
    mutable std::condition_variable m_drained;
    std::deque<Event> m_queue;
    bool m_draining = false;
    bool m_closing = false;
};
