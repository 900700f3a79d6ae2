// zulAssignments::Midi::DeviceItem: wraps the device script's root object on the script thread.
// Offers each incoming message to the script's own handlers (note, cc, pitchBend, sysEx) before
// the assignment script sees it, and reports the script's "deviceInfo".
#pragma once

#include "devices/zulMidiMessage.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QObject>

namespace zulAssignments {
namespace Midi {

class DeviceItem : public QObject
{
    Q_OBJECT

public:
    explicit DeviceItem(QObject* deviceObject);
    // Calls at most one handler of the device script; its result (false without one).
    bool handleMidi(const zulMidiMessage& message);

signals:
    void deviceInfoChanged(const QString& deviceInfo);

public slots:
    void onDeviceInfoChanged();

private:
    QObject* m_device;
    QMetaMethod m_note, m_cc, m_pitchBend, m_sysEx;
    QMetaProperty m_deviceInfo;
};

} // namespace Midi
} // namespace zulAssignments
