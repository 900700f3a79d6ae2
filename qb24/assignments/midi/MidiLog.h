// zulAssignments::Midi::MidiLog: the last 50 incoming messages of one controller as readable
// lines ("Note-On:\t0\t60\t127"), for the user interface. Lives on the adapter's (idle) thread;
// messages arrive queued from the input threads.
#pragma once

#include "devices/zulMidiMessage.h"

#include <QObject>
#include <QStringList>

namespace zulAssignments {
namespace Midi {

class DeviceAdapter;

class MidiLog : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxLines = 50;

    explicit MidiLog(DeviceAdapter* adapter) : m_adapter(adapter) {}
    const QStringList& lines() const { return m_lines; }
    void clear() { m_lines.clear(); }
    // The log line of one message.
    static QString lineFor(const zulMidiMessage& message);

public slots:
    // Appends the message's line (dropping the oldest beyond 50) and updates the adapter.
    void midi(const zulMidiMessage& message);

private:
    DeviceAdapter* m_adapter;
    QStringList m_lines;
};

} // namespace Midi
} // namespace zulAssignments
