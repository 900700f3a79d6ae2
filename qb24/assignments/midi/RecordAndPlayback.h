// zulAssignments::Midi::RecordAndPlayback: records a controller's incoming MIDI to a file and plays
// it back in a loop through the adapter's input callback, as if the controller sent it again.
// File: records of (milliseconds since start as qint64, byte count as quint32, bytes), big-endian.
// State changes run on the idle thread; recording runs on the MIDI input threads; playback on this
// thread. A file that holds no complete record, or a record that cannot be one (a byte count
// beyond a System Exclusive message or the end of the file), ends playback with a warning.
#pragma once

#include "devices/zulMidiMessage.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

class zulDeviceCallback;

namespace zulAssignments {
namespace Midi {

class RecordAndPlayback : public QThread
{
    Q_OBJECT

public:
    enum State { Stopped = 0, Record = 1, Play = 2 };
    // The longest message a record may hold.
    static constexpr quint32 kMaxRecordBytes = 64 * 1024;

    RecordAndPlayback(zulDeviceCallback* callback, const QString& path);
    ~RecordAndPlayback() override;

    int state() const { return m_state.load(); }
    // Truncates the file and records from now on; false when it cannot be opened.
    bool startRecording();
    // Plays the file in a loop on this thread; false when it cannot be opened.
    bool startPlayback();
    // Stops recording or playback and closes the file.
    void stop();
    // Appends the messages while recording (input threads).
    void record(int count, const zulMidiMessage* messages);

protected:
    void run() override;

private:
    zulDeviceCallback* m_callback;
    std::atomic<int> m_state{Stopped};
    QFile m_file;
    QElapsedTimer m_timer;
    QMutex m_mutex;
    QWaitCondition m_wake;
};

} // namespace Midi
} // namespace zulAssignments
