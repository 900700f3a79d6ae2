#include "assignments/midi/Controller.h"

#include "assignments/midi/DeviceAdapter.h"
#include "assignments/midi/MidiSync.h"
#include "assignments/midi/Thread.h"
#include "assignments/midi/ThreadAdapter.h"
#include "devices/zulMidiInDevice.h"
#include "devices/zulMidiOutDevice.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>

namespace zulAssignments {

Controller::Controller(DeviceSource devices, zulDeviceListObservable* deviceList,
                       std::vector<std::string> presetFolders, std::string userFolder,
                       zul::INode* parent, const std::string& name, StateMap* map)
    : StateNode(parent, name, map, AddToParent), m_deviceSource(std::move(devices)),
      m_deviceList(deviceList), m_presetFolders(std::move(presetFolders)),
      m_userFolder(std::move(userFolder))
{
    m_midiSync = zul::refptr<Midi::MidiSync>(new Midi::MidiSync(this, map));
    // The controller does not react to its own properties, so it observes none of them: an
    // observed property set while the node is being built would retain and release it.
    m_midiDevices = createProperty("MidiDevices", State::makeStringList(QStringList()), Force);
    m_enabledMidiDevices =
        createProperty("EnabledMidiDevices", State::makeStringList(QStringList()), Persistent);
    m_listIsUpdating = createProperty(
        "MidiListIsUpdating", State::makeTwoState(false, false, "NO", "YES", true), 0);
    uint8_t* writable = nullptr;
    m_queueStatus = createProperty(
        "MidiQueueStatus", State::makeNormalizedFloat("%f%%", 0, &writable, 0, 0, 0, 100, 0), Force);
    m_sendState = createProperty(
        "MidiSendState", State::makeTwoState(false, false, "InActive", "Active", true), Force);
    m_receiveState = createProperty(
        "MidiReceiveState", State::makeTwoState(false, false, "InActive", "Active", true), Force);
    if (m_deviceList)
        m_deviceList->addObserver(this);
    updateDevices();
}

Controller::~Controller()
{
    if (m_deviceList)
        m_deviceList->removeObserver(this);
    shutdownAll();
}

void Controller::deviceListChanged(zulDeviceListObserverEventType type, zulDeviceListObservable*)
{
    if (type == DevicesAboutToChange) {
        if (auto t = m_listIsUpdating->translatorAs<TwoStateTranslator>())
            t->setState(true);
    } else if (type == DevicesChanged) {
        updateDevices();
        if (auto t = m_listIsUpdating->translatorAs<TwoStateTranslator>())
            t->setState(false);
    }
}

zul::refptr<Midi::MidiSync> Controller::midiSync() const
{
    return m_midiSync;
}

zul::refptr<Midi::DeviceAdapter> Controller::adapterNamed(const std::string& name) const
{
    for (const auto& entry : m_adapters) {
        if (entry.first->name() == name)
            return entry.second;
    }
    return zul::refptr<Midi::DeviceAdapter>();
}

void Controller::updateDevices()
{
    std::vector<zul::refptr<zulIdentifiedDevice>> accepted;
    QStringList names;
    for (const auto& device : m_deviceSource ? m_deviceSource()
                                             : std::vector<zul::refptr<zulIdentifiedDevice>>()) {
        if (!device || (device->inPorts.empty() && device->outPorts.empty())
            || device->name().empty())
            continue;
        accepted.push_back(device);
        names << QString::fromStdString(device->name());
    }
    m_devices = accepted;
    m_midiDevices->setState(State::makeStringList(0, 0, names, true));

    std::vector<zul::refptr<zulIdentifiedDevice>> candidates = accepted;
    for (auto it = m_adapters.begin(); it != m_adapters.end();) {
        const auto match = std::find_if(candidates.begin(), candidates.end(), [&](const auto& d) {
            return d->name() == it->first->name();
        });
        if (match != candidates.end()) {
            candidates.erase(match);
            ++it;
            continue;
        }
        zul::refptr<Midi::DeviceAdapter> adapter = it->second;
        adapter->detachFromParent(true);
        removeChildNode(adapter.get());
        it = m_adapters.erase(it);
    }

    for (const auto& device : candidates) {
        if (m_adapters.count(device) || device->name().empty())
            continue;
        zul::refptr<Midi::DeviceAdapter> adapter(new Midi::DeviceAdapter(
            device, m_presetFolders, m_userFolder, this, device->name(), stateMap().get()));
        adapter->moveToThread(QCoreApplication::instance()->thread());
        m_adapters.emplace(device, adapter);
        auto* thread = new Midi::Thread(adapter.get());
        adapter->setThread(thread);
        // The thread adapter lives on this (idle) thread and receives the reports queued.
        QObject::connect(thread, &Midi::Thread::deviceInfoChanged, adapter->threadAdapter(),
                         &Midi::ThreadAdapter::onDeviceInfoChanged, Qt::QueuedConnection);
        thread->start(QThread::HighPriority);
        for (const auto& port : device->inPorts) {
            if (auto in = port->device.lock())
                in->close();
        }
        for (const auto& port : device->outPorts) {
            if (auto out = port->device.lock())
                out->close();
        }
        for (const auto& port : device->inPorts) {
            if (auto in = port->device.lock())
                in->open(adapter.get());
        }
        for (const auto& port : device->outPorts) {
            if (auto out = port->device.lock())
                out->open(nullptr);
        }
        QMetaObject::invokeMethod(thread, "loadQml", Qt::QueuedConnection,
                                  Q_ARG(QString, QString::fromStdString(device->name())),
                                  Q_ARG(bool, true));
    }
    std::vector<zul::refptr<zulIdentifiedDevice>> served;
    for (const auto& entry : m_adapters)
        served.push_back(entry.first);
    m_midiSync->setDevices(served);
    m_midiSync->reselectState();
}

void Controller::shutdownAll()
{
    for (auto& entry : m_adapters)
        entry.second->shutdown();
}

} // namespace zulAssignments
