#include "assignments/midi/RecordAndPlayback.h"

#include "devices/zulDeviceCallback.h"

#include <QDataStream>
#include <QDebug>

namespace zulAssignments {
namespace Midi {

RecordAndPlayback::RecordAndPlayback(zulDeviceCallback* callback, const QString& path)
    : m_callback(callback), m_file(path)
{
    setObjectName(QStringLiteral("RecordAndPlayback"));
}

RecordAndPlayback::~RecordAndPlayback()
{
    stop();
}

bool RecordAndPlayback::startRecording()
{
    if (m_state.load() != Stopped)
        return false;
    stop();
    QMutexLocker lock(&m_mutex);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    qInfo() << "Starting midi recording";
    m_timer.restart();
    m_state.store(Record);
    return true;
}

bool RecordAndPlayback::startPlayback()
{
    if (m_state.load() != Stopped)
        return false;
    stop();
    QMutexLocker lock(&m_mutex);
    if (!m_file.open(QIODevice::ReadOnly))
        return false;
    m_state.store(Play);
    start(QThread::InheritPriority);
    return true;
}

void RecordAndPlayback::stop()
{
    {
        QMutexLocker lock(&m_mutex);
        m_state.store(Stopped);
        m_wake.wakeAll();
    }
    wait();
    QMutexLocker lock(&m_mutex);
    m_file.close();
}

void RecordAndPlayback::record(int count, const zulMidiMessage* messages)
{
    if (m_state.load() != Record)
        return;
    QMutexLocker lock(&m_mutex);
    if (m_state.load() != Record || !m_file.isOpen())
        return;
    QDataStream out(&m_file);
    for (int i = 0; i < count; ++i) {
        out << static_cast<qint64>(m_timer.elapsed());
        out.writeBytes(reinterpret_cast<const char*>(messages[i].bytes.data()),
                       static_cast<uint>(messages[i].bytes.size()));
    }
}

void RecordAndPlayback::run()
{
    qDebug() << "Starting playback";
    QMutexLocker lock(&m_mutex);
    QDataStream in(&m_file);
    QElapsedTimer timer;
    timer.start();
    bool waiting = false;
    bool anyRecord = false;
    qint64 recordTime = 0;
    std::vector<unsigned char> bytes;
    while (m_state.load() == Play) {
        if (!waiting && m_file.atEnd()) {
            if (!anyRecord) {
                qWarning() << "MIDI recording" << m_file.fileName() << "holds no message";
                break;
            }
            timer.restart();
            m_file.seek(0);
            in.resetStatus();
        }
        if (!waiting) {
            quint32 length = 0;
            in >> recordTime >> length;
            if (in.status() != QDataStream::Ok || length > kMaxRecordBytes
                || length > static_cast<quint64>(m_file.bytesAvailable())) {
                qWarning() << "MIDI recording" << m_file.fileName()
                           << "is damaged; playback ends";
                break;
            }
            bytes.resize(length);
            if (length > 0
                && in.readRawData(reinterpret_cast<char*>(bytes.data()), static_cast<int>(length))
                    != static_cast<int>(length)) {
                qWarning() << "MIDI recording" << m_file.fileName() << "is damaged; playback ends";
                break;
            }
            if (length == 0)
                continue;
            anyRecord = true;
            waiting = true;
        }
        const qint64 due = recordTime - timer.elapsed();
        if (due > 0) {
            // Woken early by stop().
            m_wake.wait(&m_mutex, static_cast<unsigned long>(due));
            continue;
        }
        const zulMidiMessage message(bytes.data(), bytes.size());
        lock.unlock();
        if (m_callback)
            m_callback->midiReceived(nullptr, 1, &message);
        lock.relock();
        waiting = false;
    }
    m_state.store(Stopped);
    qDebug() << "Playback done";
}

} // namespace Midi
} // namespace zulAssignments
