// zulAssignments::Midi::DeviceAdapter: the hub of one controller device. It is the state node
// "/Client/Assignments/<device>" whose properties load, save and reset the device's scripts, log
// incoming MIDI, send test messages and report the device's self-description; the callback that
// the device's MIDI input ports call on their input threads (it queues every message to the
// device's script thread, bounded at 1001 pending); and the owner of that script thread.
// Lives on the idle thread: property changes, createProperty (marshalled there from scripts) and
// shutdown run there; midiReceived runs on the input threads and touches only atomics and the
// thread's queue.
#pragma once

#include "devices/zulDeviceCallback.h"
#include "devices/zulIdentifiedDevice.h"
#include "devices/zulMidiMessage.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/StateNode.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <functional>
#include <shared_mutex>
#include <memory>
#include <string>
#include <vector>

namespace zulAssignments {
namespace Midi {

class HighSpeedReceiver;
class MidiLog;
class RecordAndPlayback;
class Thread;
class ThreadAdapter;

class DeviceAdapter : public QObject, public StateNode, public zulDeviceCallback
{
    Q_OBJECT

public:
    // Creates the node under `parent` with its ten properties.
    DeviceAdapter(zul::refptr<zulIdentifiedDevice> device, std::vector<std::string> presetFolders,
                  std::string userFolder, zul::INode* parent, const std::string& name,
                  StateMap* map);
    ~DeviceAdapter() override;

    using StateNode::createProperty;

    // zulDeviceCallback
    void processAudio(zulDevice*, int, float* const*, int, float* const*, unsigned int) override {}
    void midiReceived(zulDevice* device, int count, const zulMidiMessage* messages) override;

    // Property::Observer
    void stateChanged(Property* property) override;
    // Shuts the device's ports and thread down first.
    void detachFromParent(bool deleteChildren) override;

    // Closes the device's ports, saves the scripts to the user folder (when there is one) and
    // ends the script thread. Only the first call does anything.
    void shutdown();

    // Takes the script thread (created by the controller) into the adapter's ownership.
    void setThread(Thread* thread);
    Thread* thread() const { return m_thread; }
    zul::refptr<zulIdentifiedDevice> device() const { return m_device; }
    MidiLog* midiLog() const { return m_midiLog.get(); }
    ThreadAdapter* threadAdapter() const { return m_threadAdapter.get(); }
    RecordAndPlayback* recorder() const { return m_recorder.get(); }
    // The recording file of every controller.
    static QString recordingPath();

    // The receivers served on the input threads before messages are queued. Registration and
    // changes the receivers' input side reads run under the exclusive side of the receiver lock.
    void addReceiver(HighSpeedReceiver* receiver);
    void removeReceiver(HighSpeedReceiver* receiver);
    void changeReceivers(const std::function<void()>& change);

    // Joins the MIDI log's lines, each ended by a line feed, into "MidiLog".
    void updateMidiLogProperty();

    // Script file lookup: the base name (the known device's "AssignmentFileName" or the device
    // name), the two files' URLs, and the newest of the candidates in the user and preset folders
    // (the built-in default resource without any).
    QString scriptBaseName() const;
    QUrl assignmentUrl(bool useUserAssignment) const;
    QUrl deviceUrl(bool useUserAssignment) const;
    QUrl findScriptFile(const QString& fileName, const QString& defaultName,
                        bool useUserAssignment) const;

    // The preset folders and the user folder (when set): where script files may be read and
    // written.
    QStringList scriptFolders() const;

    // Messages handed to the script thread and not handled yet, and the bound beyond which
    // messages no longer reach the scripts.
    static constexpr int kMaxPendingMessages = 1000;

public slots:
    // A property "<node>/Custom/<name>" with the default state of the translator type; null for a
    // name that is empty, ".", ".." or holds "/", for an existing property of another type and for
    // a type without default. Called from script threads: runs on the adapter's thread.
    zul::refptr<Property> createProperty(const QString& name, int type);

private:
    zul::refptr<Property> createPropertyHere(const QString& name, int type);
    // Asks the thread to load the two scripts; the result is logged when it arrives (the idle
    // thread never waits for a script that may itself call createProperty).
    void loadAsync(const QUrl& assignment, const QUrl& device, bool resetAfterwards);
    void loadFromPath(const QString& path);
    void saveToPath(const QString& path);
    void sendHexMessage(const QString& text);
    void selectRecorderState(int index);

    zul::refptr<zulIdentifiedDevice> m_device;
    std::unique_ptr<ThreadAdapter> m_threadAdapter;
    Thread* m_thread = nullptr;
    std::vector<std::string> m_presetFolders;
    std::string m_userFolder;
    std::unique_ptr<MidiLog> m_midiLog;
    std::unique_ptr<RecordAndPlayback> m_recorder;
    std::atomic<bool> m_midiLogEnabled{true};
    std::atomic<bool> m_shutDown{false};
    std::vector<HighSpeedReceiver*> m_receivers;
    std::shared_mutex m_receiverLock;

    zul::refptr<Property> m_reset, m_load, m_save, m_midiLogText, m_enableMidiLog, m_clearMidiLog,
        m_sendMessage, m_deviceName, m_deviceInfo, m_recordAndPlayback;

    friend class ThreadAdapter;
};

// Reads white-space separated hexadecimal numbers (an optional "0x"; at most FFFF, the low 8 bits
// count) into bytes; empty when a token is not such a number.
std::vector<unsigned char> bytesFromHexText(const std::string& text);

} // namespace Midi
} // namespace zulAssignments
