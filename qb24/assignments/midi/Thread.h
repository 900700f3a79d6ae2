// zulAssignments::Midi::Thread ("Midi Thread (<device>)"): the script thread of one controller
// device. Owns a private QML engine that runs the device script ("<base>_Device.qml") and the
// assignment script ("<base>_Assignments.qml"), with the script root as "Brellix" and the MIDI
// output as "Midi". Incoming messages arrive queued on s_midi (counted in pendingMessages by the
// input side) and go to the device script first, then to the assignment script's root item. The
// object lives in its own thread: all slots run there, documents and scripts under one recursive
// mutex.
#pragma once

#include "assignments/serializer/Component.h"
#include "devices/zulMidiMessage.h"

#include <QMetaMethod>
#include <QMutex>
#include <QQmlEngine>
#include <QSharedPointer>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <memory>

namespace zulAssignments {
namespace Qml {
class Object;
}
namespace Midi {

class DeviceAdapter;
class DeviceItem;
class MidiAssignmentItem;
class QmlMidiDevice;
class ScriptRoot;

class Thread : public QThread
{
    Q_OBJECT

public:
    // Named after the adapter's device and moved to itself.
    explicit Thread(DeviceAdapter* adapter);
    ~Thread() override;

    // Messages queued to s_midi and not handled yet (incremented by the input side).
    std::atomic<int> pendingMessages{0};
    // The handle of s_midi(zulMidiMessage).
    QMetaMethod midiMethod() const { return m_midiMethod; }

    // Read on the thread (tests reach them through queued calls).
    MidiAssignmentItem* rootAssignment() const { return m_rootAssignment; }
    QObject* deviceObject() const { return m_deviceObject; }
    QSharedPointer<QQmlEngine> engine() const { return m_engine; }

signals:
    void assignmentObjectChanged();
    void deviceObjectChanged();
    void deviceInfoChanged(const QString& deviceInfo);

public slots:
    void s_midi(const zulMidiMessage& msg);
    bool loadQml(const QUrl& assignmentPath, const QUrl& devicePath);
    bool loadQml(const QString& deviceName, bool useUserAssignment);
    void saveQml(const QString& basePath);
    void sendMidiMessage(const zulMidiMessage& message);
    void s_updateAssignmentComponent(zulAssignments::Serializer::Component* component);
    void s_updateDeviceComponent(zulAssignments::Serializer::Component* component);

protected:
    void run() override;

private:
    void attachDeviceItem();

    DeviceAdapter* m_adapter;
    QSharedPointer<QQmlEngine> m_engine;
    std::unique_ptr<Qml::Object> m_deviceDocument;
    std::unique_ptr<Qml::Object> m_assignmentDocument;
    ScriptRoot* m_scriptRoot = nullptr;
    MidiAssignmentItem* m_rootAssignment = nullptr;
    QmlMidiDevice* m_midiDevice = nullptr;
    QObject* m_deviceObject = nullptr;
    std::unique_ptr<DeviceItem> m_deviceItem;
    QMutex m_mutex{QMutex::Recursive};
    QMetaMethod m_midiMethod;
};

} // namespace Midi
} // namespace zulAssignments

Q_DECLARE_METATYPE(zulAssignments::Serializer::Component*)
