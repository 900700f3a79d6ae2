#include "didiro/mixer/RecordingViewStateController.h"

#include "didiro/mixer/ChannelRecorder.h"
#include "didiro/mixer/RecorderControl.h"

#include <QMutexLocker>
#include <QThreadPool>

#include <chrono>

RecordingViewStateController::RecordingViewStateController(RecorderControl* recorder,
                                                           QObject* parent)
    : QObject(parent), m_recorder(recorder)
{
    if (m_recorder) {
        // Direct: processEvent only queues, so it may run on whichever thread emits.
        connect(
            m_recorder.get(), &RecorderControl::recordingFailed, this,
            [this] { processEvent(RecordingFailed); }, Qt::DirectConnection);
        connect(
            m_recorder.get(), &RecorderControl::recordingDevicesChanged, this,
            [this] { processEvent(RecordingDevicesChanged); }, Qt::DirectConnection);
    }
}

RecordingViewStateController::~RecordingViewStateController()
{
    if (m_recorder)
        disconnect(m_recorder.get(), nullptr, this, nullptr);
    std::unique_lock<std::mutex> lock(m_queueMutex);
    m_closing = true;
    m_queue.clear();
    m_drained.wait(lock, [this] { return !m_draining; });
}

int RecordingViewStateController::pendingEventCount() const
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return int(m_queue.size());
}

bool RecordingViewStateController::waitForIdle(int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_queueMutex);
    return m_drained.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [this] { return !m_draining; });
}

QString RecordingViewStateController::errorMessage() const
{
    std::lock_guard<std::mutex> lock(m_messageMutex);
    return m_errorMessage;
}

void RecordingViewStateController::processEvent(RecordingViewStateController::Event e)
{
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        if (m_closing)
            return;
        m_queue.push_back(e);
        if (m_draining)
            return;
        m_draining = true;
    }
    QThreadPool::globalInstance()->start([this] { drain(); });
}

void RecordingViewStateController::drain()
{
    for (;;) {
        Event e;
        {
            std::lock_guard<std::mutex> lock(m_queueMutex);
            if (m_queue.empty() || m_closing) {
                m_draining = false;
                m_drained.notify_all();
                return;
            }
            e = m_queue.front();
            m_queue.pop_front();
        }
        handle(e);
    }
}

void RecordingViewStateController::setProcessing(bool processing)
{
    if (m_isProcessingEvent.exchange(processing) != processing)
        emit isProcessingEventChanged();
}

void RecordingViewStateController::handle(Event e)
{
    QMutexLocker locker(&m_processMutex);
    setProcessing(true);

    const State before = state();
    if (before == Result && (e == Back || e == Close || e == OK)) {
        std::lock_guard<std::mutex> lock(m_messageMutex);
        m_errorMessage.clear();
    }
    State after = transition(before, e);

    // The recorder's message of a failure becomes the view's unless the view already shows one.
    bool failed = false;
    {
        const QString taken = m_recorder ? m_recorder->takeErrorMessage() : QString();
        std::lock_guard<std::mutex> lock(m_messageMutex);
        if (m_errorMessage.isEmpty() && !taken.isEmpty())
            m_errorMessage = taken;
        failed = !m_errorMessage.isEmpty();
    }
    const bool hasDestination = m_recorder && m_recorder->isRecordingDeviceChosen();
    if (after == Ready && !hasDestination)
        after = DriveSelect;
    if (failed) {
        if (hasDestination)
            m_recorder->resetDestination();
        after = Result;
    }
    if (after != before) {
        m_state.store(after);
        emit stateChanged();
    }
    setProcessing(false);
}

RecordingViewStateController::State RecordingViewStateController::transition(State before, Event e)
{
    RecorderControl* recorder = m_recorder.get();
    ChannelRecorder* channel = recorder ? recorder->recorder() : nullptr;
    const auto recorderState = [channel] {
        return channel ? channel->state() : int(ChannelRecorder::Stopped);
    };
    const auto hasDestination = [recorder] {
        return recorder && recorder->isRecordingDeviceChosen();
    };
    const auto pickOnlyDestination = [recorder] {
        return recorder && recorder->selectSingleRecordingDevice();
    };

    switch (e) {
    case Back:
        switch (before) {
        case DriveSelect:
        case Recording:
        case Paused:
        case Stopped:
        case Result: emit backShouldClose(); return before;
        case Ready:
            if (recorder && recorder->recordingDeviceCount() == 2) {
                emit backShouldClose();
                return before;
            }
            return DriveSelect;
        case ClearPrompt:
        case FilenamePrompt: return Stopped;
        default: return before;
        }
    case Cancel: return before == ClearPrompt || before == FilenamePrompt ? Stopped : before;
    case Clear: return before == Stopped ? ClearPrompt : before;
    case Close: return before == Result ? Ready : before;
    case OK:
        switch (before) {
        case FilenamePrompt:
            if (recorder)
                recorder->saveRecording();
            return Result;
        case Result: return Ready;
        case ClearPrompt:
            if (recorder)
                recorder->discardRecording(true);
            return Ready;
        default: return before;
        }
    case Open:
        if (before == DriveSelect || before == Ready) {
            const bool picked = pickOnlyDestination();
            if (!picked && hasDestination())
                recorder->resetDestination();
            return picked ? Ready : DriveSelect;
        }
        return before;
    case Pause:
        if (before != Recording)
            return before;
        if (recorderState() == ChannelRecorder::Recording) {
            channel->pause();
            recorder->updateActive();
        }
        return Paused;
    case Resume:
        if (before != Paused)
            return before;
        if (recorderState() == ChannelRecorder::Paused) {
            channel->resume();
            recorder->updateActive();
        }
        return Recording;
    case Stop:
        if (before != Recording && before != Paused)
            return before;
        if (recorderState() != ChannelRecorder::Stopped)
            recorder->stopRecorderGuarded();
        return Stopped;
    case Save: return before == Stopped ? FilenamePrompt : before;
    case Start:
        if (before != Ready)
            return before;
        if (recorder)
            recorder->startRecording();
        return Recording;
    case RecordingDevicesChanged:
        switch (before) {
        case Recording:
        case Paused:
        case Stopped:
        case ClearPrompt:
        case FilenamePrompt:
            if (hasDestination())
                return before;
            // The drive is gone: a recorder still writing there is stopped before the
            // recording is forgotten (its files are left as they are).
            if (recorder) {
                if (recorderState() != ChannelRecorder::Stopped)
                    recorder->stopRecorderGuarded();
                recorder->resetRecording();
            }
            return Result;
        case DriveSelect:
        case Ready: {
            const bool picked = pickOnlyDestination();
            return picked || hasDestination() ? Ready : DriveSelect;
        }
        default: return before;
        }
    case RecordingFailed: emit recordingFailed(); return DriveSelect;
    }
    return before;
}
