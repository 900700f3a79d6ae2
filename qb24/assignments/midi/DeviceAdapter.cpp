#include "assignments/midi/DeviceAdapter.h"

#include "assignments/items/HighSpeedReceiver.h"
#include "assignments/midi/MidiLog.h"
#include "assignments/midi/RecordAndPlayback.h"
#include "platform/PlatformPaths.h"
#include "assignments/midi/Thread.h"
#include "assignments/midi/ThreadAdapter.h"
#include "devices/zulMidiInDevice.h"
#include "devices/zulMidiOutDevice.h"
#include "statemap/tree/StateMap.h"
#include "statemap/tree/TranslatorFactory.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <cstdlib>
#include <sstream>

Q_LOGGING_CATEGORY(lcDeviceAdapter, "zul.assignments.deviceadapter", QtWarningMsg)

namespace zulAssignments {
namespace Midi {

namespace {
constexpr const char* kAssignmentsSuffix = "_Assignments.qml";
constexpr const char* kDeviceSuffix = "_Device.qml";

bool hasScriptSuffix(const QString& name)
{
    return name.endsWith(QLatin1String(kAssignmentsSuffix), Qt::CaseInsensitive)
        || name.endsWith(QLatin1String(kDeviceSuffix), Qt::CaseInsensitive);
}

bool isOn(Property* property)
{
    const auto state = property->translatorAs<TwoStateTranslator>();
    return state && state->state();
}

void setOff(const zul::refptr<Property>& property)
{
    if (auto state = property->translatorAs<TwoStateTranslator>())
        state->setState(false);
}

QString textOf(Property* property)
{
    const auto text = property->translatorAs<StringTranslator>();
    return text ? text->string() : QString();
}
} // namespace

std::vector<unsigned char> bytesFromHexText(const std::string& text)
{
    std::vector<unsigned char> bytes;
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        std::string digits = token;
        if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
            digits = digits.substr(2);
        if (digits.empty() || digits.size() > 4
            || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return {};
        bytes.push_back(static_cast<unsigned char>(std::strtoul(digits.c_str(), nullptr, 16) & 0xFF));
    }
    return bytes;
}

DeviceAdapter::DeviceAdapter(zul::refptr<zulIdentifiedDevice> device,
                             std::vector<std::string> presetFolders, std::string userFolder,
                             zul::INode* parent, const std::string& name, StateMap* map)
    : QObject(nullptr), StateNode(parent, name, map, AddToParent), m_device(std::move(device)),
      m_threadAdapter(new ThreadAdapter(this)), m_presetFolders(std::move(presetFolders)),
      m_userFolder(std::move(userFolder)), m_midiLog(new MidiLog(this)),
      m_recorder(new RecordAndPlayback(this, recordingPath()))
{
    // Playback that ends by itself (a damaged file) shows "Stopped" again.
    connect(m_recorder.get(), &QThread::finished, this, [this] {
        if (m_recorder->state() == RecordAndPlayback::Stopped && m_recordAndPlayback) {
            if (auto list = m_recordAndPlayback->translatorAs<StringListTranslator>())
                list->setIndex(0);
        }
    }, Qt::QueuedConnection);
    m_reset = createProperty("Reset", State::makeActionTrigger("", ""), Observe);
    m_load = createProperty("Load", State::createEmptyString(), Observe);
    m_save = createProperty("Save", State::createEmptyString(), Observe);
    m_midiLogText = createProperty("MidiLog", State::createEmptyString(), 0);
    // Observed so that the input threads read a plain atomic copy of it.
    m_enableMidiLog =
        createProperty("EnableMidiLog", State::makeTwoState(true, true, "OFF", "ON", true), Observe);
    m_clearMidiLog = createProperty("ClearMidiLog", State::makeActionTrigger("OFF", "ON"), Observe);
    m_sendMessage = createProperty("SendMessage", State::createEmptyString(), Observe);
    m_deviceName = createProperty("DeviceName", State::makeString(name), Force);
    m_deviceInfo = createProperty("DeviceInfo", State::createEmptyString(), Force);
    m_recordAndPlayback = createProperty(
        "RecordAndPlayback",
        State::makeStringList(0, 0, {QStringLiteral("Stopped"), QStringLiteral("Record"),
                                     QStringLiteral("Play")},
                              false),
        Observe);
}

DeviceAdapter::~DeviceAdapter()
{
    shutdown();
    m_recorder->stop();
}

QString DeviceAdapter::recordingPath()
{
    return platform::PlatformPaths::map(QStringLiteral("/media/wm55-internal/midi.rec"));
}

void DeviceAdapter::selectRecorderState(int index)
{
    switch (index) {
    case RecordAndPlayback::Record:
        m_recorder->startRecording();
        break;
    case RecordAndPlayback::Play:
        m_recorder->startPlayback();
        break;
    case RecordAndPlayback::Stopped:
        m_recorder->stop();
        break;
    default:
        break;
    }
}

QStringList DeviceAdapter::scriptFolders() const
{
    QStringList folders;
    for (const std::string& folder : m_presetFolders)
        folders << QString::fromStdString(folder);
    if (!m_userFolder.empty())
        folders << QString::fromStdString(m_userFolder);
    return folders;
}

void DeviceAdapter::setThread(Thread* thread)
{
    m_thread = thread;
}

void DeviceAdapter::midiReceived(zulDevice* device, int count, const zulMidiMessage* messages)
{
    Thread* thread = m_thread;
    if (!thread || m_shutDown.load())
        return;
    m_recorder->record(count, messages);
    const bool log = m_midiLogEnabled.load();
    {
        std::shared_lock<std::shared_mutex> lock(m_receiverLock);
        for (HighSpeedReceiver* receiver : m_receivers)
            receiver->processMessages(device, count, messages);
    }
    for (int i = 0; i < count; ++i) {
        if (thread->pendingMessages.fetch_add(1) <= kMaxPendingMessages) {
            thread->midiMethod().invoke(thread, Qt::QueuedConnection,
                                        Q_ARG(zulMidiMessage, messages[i]));
        } else {
            thread->pendingMessages.fetch_sub(1);
        }
        if (log)
            QMetaObject::invokeMethod(m_midiLog.get(), "midi", Qt::QueuedConnection,
                                      Q_ARG(zulMidiMessage, messages[i]));
    }
}

void DeviceAdapter::addReceiver(HighSpeedReceiver* receiver)
{
    std::unique_lock<std::shared_mutex> lock(m_receiverLock);
    m_receivers.push_back(receiver);
}

void DeviceAdapter::removeReceiver(HighSpeedReceiver* receiver)
{
    std::unique_lock<std::shared_mutex> lock(m_receiverLock);
    m_receivers.erase(std::remove(m_receivers.begin(), m_receivers.end(), receiver),
                      m_receivers.end());
}

void DeviceAdapter::changeReceivers(const std::function<void()>& change)
{
    std::unique_lock<std::shared_mutex> lock(m_receiverLock);
    change();
}

void DeviceAdapter::updateMidiLogProperty()
{
    QString text;
    for (const QString& line : m_midiLog->lines())
        text += line + QLatin1Char('\n');
    if (auto log = m_midiLogText->translatorAs<StringTranslator>())
        log->setString(text);
}

void DeviceAdapter::stateChanged(Property* property)
{
    if (isDetached() || m_shutDown.load())
        return;
    if (property == m_enableMidiLog.get()) {
        m_midiLogEnabled.store(isOn(property));
    } else if (property == m_load.get()) {
        loadFromPath(textOf(property));
    } else if (property == m_save.get()) {
        saveToPath(textOf(property));
    } else if (property == m_reset.get()) {
        if (isOn(property))
            loadAsync(assignmentUrl(false), deviceUrl(false), true);
    } else if (property == m_clearMidiLog.get()) {
        if (isOn(property)) {
            m_midiLog->clear();
            updateMidiLogProperty();
            setOff(m_clearMidiLog);
        }
    } else if (property == m_sendMessage.get()) {
        sendHexMessage(textOf(property));
    } else if (property == m_recordAndPlayback.get()) {
        if (auto list = property->translatorAs<StringListTranslator>())
            selectRecorderState(list->index());
    }
}

void DeviceAdapter::loadAsync(const QUrl& assignment, const QUrl& device, bool resetAfterwards)
{
    Thread* thread = m_thread;
    if (!thread)
        return;
    QPointer<QObject> self(this);
    QMetaObject::invokeMethod(
        thread,
        [thread, self, assignment, device, resetAfterwards] {
            const bool ok = thread->loadQml(assignment, device);
            if (!self)
                return;
            QMetaObject::invokeMethod(
                self.data(),
                [self, ok, resetAfterwards] {
                    auto* adapter = static_cast<DeviceAdapter*>(self.data());
                    if (!adapter)
                        return;
                    qCInfo(lcDeviceAdapter) << "Loading result:" << ok;
                    if (resetAfterwards)
                        setOff(adapter->m_reset);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void DeviceAdapter::loadFromPath(const QString& path)
{
    const QFileInfo info(path);
    if (!hasScriptSuffix(info.fileName()))
        return;
    const QString base = path.left(path.lastIndexOf(QLatin1Char('_')));
    qCInfo(lcDeviceAdapter) << "Loading assignment from:" << base;
    const QString assignmentPath = base + QLatin1String(kAssignmentsSuffix);
    const QString devicePath = base + QLatin1String(kDeviceSuffix);
    qCInfo(lcDeviceAdapter) << "assignmentPathString:" << assignmentPath;
    qCInfo(lcDeviceAdapter) << "devicePathString:" << devicePath;
    QUrl assignment = assignmentUrl(true);
    QUrl device = deviceUrl(true);
    // Only the scripts' own folders: a remote peer or the UI cannot make the scripts run a file
    // from anywhere else.
    const QStringList folders = scriptFolders();
    auto allowed = [&folders](const QString& file) {
        const QString folder = QDir::cleanPath(QFileInfo(file).absolutePath());
        for (const QString& f : folders) {
            if (QDir::cleanPath(QFileInfo(f).absoluteFilePath()) == folder)
                return true;
        }
        return false;
    };
    if (QFileInfo::exists(assignmentPath) && allowed(assignmentPath))
        assignment = QUrl::fromLocalFile(assignmentPath);
    if (QFileInfo::exists(devicePath) && allowed(devicePath))
        device = QUrl::fromLocalFile(devicePath);
    qCDebug(lcDeviceAdapter) << "Assignment URL:" << assignment;
    qCDebug(lcDeviceAdapter) << "Device URL:" << device;
    loadAsync(assignment, device, false);
}

void DeviceAdapter::saveToPath(const QString& path)
{
    if (path.isEmpty() || !m_thread)
        return;
    const QFileInfo info(path);
    QString name = info.fileName();
    name = hasScriptSuffix(name) ? name.left(name.lastIndexOf(QLatin1Char('_')))
                                 : name.left(name.lastIndexOf(QLatin1Char('.')));
    const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')));
    const QString base = folder + QLatin1Char('/') + name;
    bool allowed = false;
    for (const QString& f : scriptFolders())
        allowed = allowed
            || QDir::cleanPath(QFileInfo(f).absoluteFilePath())
                == QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (!allowed) {
        qCWarning(lcDeviceAdapter) << "Not saving outside the assignment folders:" << base;
        return;
    }
    qCInfo(lcDeviceAdapter) << "Saving device:" << name << "at" << base;
    QMetaObject::invokeMethod(m_thread, "saveQml", Qt::QueuedConnection, Q_ARG(QString, base));
}

void DeviceAdapter::sendHexMessage(const QString& text)
{
    if (text.isEmpty() || !m_thread)
        return;
    const std::vector<unsigned char> bytes = bytesFromHexText(text.toUtf8().toStdString());
    if (bytes.empty())
        return;
    QMetaObject::invokeMethod(m_thread, "sendMidiMessage", Qt::QueuedConnection,
                              Q_ARG(zulMidiMessage, zulMidiMessage(bytes.data(), bytes.size())));
}

zul::refptr<Property> DeviceAdapter::createProperty(const QString& name, int type)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/')))
        return zul::refptr<Property>();
    if (QThread::currentThread() == QObject::thread())
        return createPropertyHere(name, type);
    zul::refptr<Property> result;
    QMetaObject::invokeMethod(
        this, [&] { result = createPropertyHere(name, type); }, Qt::BlockingQueuedConnection);
    return result;
}

zul::refptr<Property> DeviceAdapter::createPropertyHere(const QString& name, int type)
{
    const zul::refptr<StateMap> map = stateMap();
    if (!map)
        return zul::refptr<Property>();
    const std::string path = getPath() + "/Custom/" + name.toStdString();
    zul::refptr<Property> property(map->getProperty(path));
    const int current = property->getType();
    if (current != -1 && current != type)
        return zul::refptr<Property>();
    const State initial = map->translatorFactory()->createDefaultState(type);
    if (initial.isValid())
        property->setState(initial);
    return property->getType() == type ? property : zul::refptr<Property>();
}

void DeviceAdapter::detachFromParent(bool deleteChildren)
{
    shutdown();
    StateNode::detachFromParent(deleteChildren);
}

void DeviceAdapter::shutdown()
{
    if (m_shutDown.exchange(true))
        return;
    if (m_device) {
        for (const auto& port : m_device->inPorts) {
            if (auto device = port->device.lock())
                device->close();
        }
        for (const auto& port : m_device->outPorts) {
            if (auto device = port->device.lock())
                device->close();
        }
    }
    Thread* thread = m_thread;
    if (!thread)
        return;
    if (!m_userFolder.empty()) {
        const QString base = QDir(QString::fromStdString(m_userFolder))
                                 .absoluteFilePath(QString::fromStdString(getName())
                                                       .replace(QLatin1Char(' '), QLatin1Char('_')));
        QMetaObject::invokeMethod(thread, "saveQml", Qt::QueuedConnection, Q_ARG(QString, base));
    }
    // Queued behind the save, so that the scripts are written before the loop ends.
    QMetaObject::invokeMethod(thread, [thread] { thread->exit(0); }, Qt::QueuedConnection);
    if (thread->wait(10000)) {
        delete thread;
    } else {
        // A script stuck in a loop: deleting a running thread would crash the program; it is
        // left running, detached from this adapter.
        qCWarning(lcDeviceAdapter) << "The script thread of" << QString::fromStdString(getName())
                                   << "did not end within 10 s; it is left running";
    }
    m_thread = nullptr;
}

QString DeviceAdapter::scriptBaseName() const
{
    if (m_device) {
        const auto midi = m_device->classProperties.find(zulIdentifiedDevice::MidiClass);
        if (midi != m_device->classProperties.end()) {
            const auto name = midi->second.find("AssignmentFileName");
            if (name != midi->second.end())
                return QString::fromStdString(name->second);
        }
    }
    return QString::fromStdString(getName());
}

QUrl DeviceAdapter::assignmentUrl(bool useUserAssignment) const
{
    QString file = scriptBaseName() + QLatin1String(kAssignmentsSuffix);
    file.replace(QLatin1Char(' '), QLatin1Char('_'));
    return findScriptFile(file, QStringLiteral("DefaultAssignment.qml"), useUserAssignment);
}

QUrl DeviceAdapter::deviceUrl(bool useUserAssignment) const
{
    QString file = scriptBaseName() + QLatin1String(kDeviceSuffix);
    file.replace(QLatin1Char(' '), QLatin1Char('_'));
    return findScriptFile(file, QStringLiteral("DefaultDevice.qml"), useUserAssignment);
}

QUrl DeviceAdapter::findScriptFile(const QString& fileName, const QString& defaultName,
                                   bool useUserAssignment) const
{
    QStringList candidates;
    if (useUserAssignment && !m_userFolder.empty()) {
        const QString file = QDir(QString::fromStdString(m_userFolder)).filePath(fileName);
        qCDebug(lcDeviceAdapter) << "\tUserAssignmentPath:" << file;
        if (QFileInfo::exists(file))
            candidates << file;
    }
    for (const std::string& folder : m_presetFolders) {
        const QString file = QDir(QString::fromStdString(folder)).filePath(fileName);
        qCDebug(lcDeviceAdapter) << "\tPreset path:" << file;
        if (QFileInfo::exists(file))
            candidates << file;
        else
            qCWarning(lcDeviceAdapter) << "Could not find file:" << file;
    }
    if (candidates.isEmpty()) {
        // The program's own preset of a known surface, then the generic default.
        if (QFileInfo::exists(QStringLiteral(":/zulAssignments/Presets/%1").arg(fileName)))
            return QUrl(QStringLiteral("qrc:/zulAssignments/Presets/%1").arg(fileName));
        return QUrl(QStringLiteral("qrc:/zulAssignments/%1").arg(defaultName));
    }
    QString newest = candidates.first();
    QDateTime newestTime = QFileInfo(newest).lastModified();
    for (const QString& candidate : candidates) {
        const QDateTime time = QFileInfo(candidate).lastModified();
        if (time > newestTime) {
            newest = candidate;
            newestTime = time;
        }
    }
    return QUrl::fromLocalFile(newest);
}

} // namespace Midi
} // namespace zulAssignments
