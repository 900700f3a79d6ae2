#include "assignments/midi/MidiSync.h"

#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/StateMap.h"

#include <cmath>

namespace zulAssignments {
namespace Midi {

namespace {
const QString kNone = QStringLiteral("NONE");

bool sameNumber(double a, double b)
{
    return std::min(std::fabs(a), std::fabs(b)) >= std::fabs(a - b) * 1e12;
}
} // namespace

MidiSync::MidiSync(zul::INode* parent, StateMap* map)
    : StateNode(parent, "MidiSync", map, AddToParent)
{
    // The properties report their state while they are observed here: the node holds itself
    // meanwhile, so that no report drops its last reference.
    incrementRefCount();
    m_ports = createProperty("Ports", State::makeStringList(1, 1, QStringList(), false), Observe);
    m_devices = createProperty("Devices", State::makeStringList(1, 1, QStringList(), false), Observe);
    m_stateProperty = createProperty(
        "State", State::makeStringList(0, 0, {QStringLiteral("OFF"), QStringLiteral("MASTER")}, false),
        Observe);
    m_start = createProperty("Start", State::makeActionTrigger("OFF", "ON"), Observe);
    m_restart = createProperty("Restart", State::makeActionTrigger("OFF", "ON"), Observe);
    m_active = createProperty("Active", State::makeTwoState(false, false, "OFF", "ON", true), Observe);
    m_waiting = createProperty("WaitingForDownBeat",
                               State::makeTwoState(false, false, "OFF", "ON", true), 0);
    const auto observed = [this, map](const char* path) {
        zul::refptr<Property> property(map->getProperty(path));
        property->addObserver(this);
        return property;
    };
    m_masterTempoLock = observed("/Didiro/Master/MasterTempoLock");
    m_bufferCompensationProperty = createProperty(
        "BufferLatencyCompensationEnabled",
        State::makeStringList(0, 0, {QStringLiteral("Enabled"), QStringLiteral("Disabled")}, false),
        Observe);
    m_sampleRates = observed("/Host/AudioDeviceSampleRates");
    m_bufferSizes = observed("/Host/AudioDeviceBufferSizes");
    m_outputCompensationProperty = observed("/Client/Preferences/MBCOutputCompensation");
    m_bufferDuration.store(m_bufferSize.load() / m_sampleRate.load());
    decrementRefCount();
}

MidiSync::~MidiSync()
{
    for (const auto& property : {m_masterTempoLock, m_sampleRates, m_bufferSizes,
                                 m_outputCompensationProperty})
        if (property)
            property->removeObserver(this);
    stopClock();
}

void MidiSync::setDevices(const std::vector<zul::refptr<zulIdentifiedDevice>>& devices)
{
    std::lock_guard<std::mutex> lock(m_selectionMutex);
    m_deviceList = devices;
}

void MidiSync::reselectState()
{
    if (auto list = m_stateProperty->translatorAs<StringListTranslator>())
        stateChanged(m_stateProperty.get());
}

void MidiSync::setWaitingForDownBeat(bool waiting)
{
    m_waitingForDownBeat.store(waiting);
    setOn(m_waiting, waiting);
}

std::string MidiSync::selectedPort() const
{
    std::lock_guard<std::mutex> lock(m_selectionMutex);
    return m_selectedPort;
}

void MidiSync::setEntries(const zul::refptr<Property>& property, const QStringList& entries)
{
    property->setState(State::makeStringList(0, 0, entries, false));
}

void MidiSync::setOn(const zul::refptr<Property>& property, bool on)
{
    if (auto state = property->translatorAs<TwoStateTranslator>())
        state->setState(on);
}

QString MidiSync::selectedText(Property* property) const
{
    const auto list = property->translatorAs<StringListTranslator>();
    if (!list)
        return QString();
    const QStringList entries = list->entries();
    const int index = list->index();
    return index >= 0 && index < entries.size() ? entries[index] : QString();
}

int MidiSync::selectedIndex(Property* property) const
{
    const auto list = property->translatorAs<StringListTranslator>();
    return list ? list->index() : -1;
}

bool MidiSync::isOn(Property* property) const
{
    const auto state = property->translatorAs<TwoStateTranslator>();
    return state && state->state();
}

void MidiSync::stopClock()
{
    // The program's output ports run no clock of their own: starting, stopping and the tempo are
    // no-ops for them, so ending the selection is all there is to stop.
}

void MidiSync::stateChanged(Property* property)
{
    if (isDetached())
        return;
    if (property == m_stateProperty.get()) {
        m_state.store(std::max(0, selectedIndex(property)));
        QStringList devices{kNone};
        {
            std::lock_guard<std::mutex> lock(m_selectionMutex);
            if (m_state.load() == 1) {
                for (const auto& device : m_deviceList) {
                    if (!device->outPorts.empty())
                        devices << QString::fromStdString(device->name());
                }
            }
        }
        setEntries(m_ports, {kNone});
        setEntries(m_devices, devices);
    } else if (property == m_devices.get()) {
        QStringList ports{kNone};
        if (m_state.load() != 0 && selectedIndex(property) > 0) {
            const std::string name = selectedText(property).toStdString();
            std::lock_guard<std::mutex> lock(m_selectionMutex);
            for (const auto& device : m_deviceList) {
                if (device->name() != name)
                    continue;
                m_selectedDevice = device;
                for (const auto& port : device->outPorts)
                    ports << QString::fromStdString(port->name);
            }
        }
        if (ports.size() == 2)
            ports.removeFirst();
        setEntries(m_ports, ports);
    } else if (property == m_ports.get()) {
        const QString text = selectedText(property);
        std::lock_guard<std::mutex> lock(m_selectionMutex);
        if (m_state.load() == 0 || text == kNone) {
            m_selectedPort.clear();
        } else if (m_state.load() == 1 && m_selectedDevice) {
            for (const auto& port : m_selectedDevice->outPorts) {
                if (QString::fromStdString(port->name) == text) {
                    m_selectedPort = port->name;
                    m_latencyDirty.store(true);
                }
            }
        }
    } else if (property == m_start.get()) {
        if (!isOn(property))
            return;
        if (isOn(m_active.get())) {
            if (m_waitingForDownBeat.load())
                setWaitingForDownBeat(false);
            stopClock();
            setOff(m_active);
        } else {
            setOn(m_masterTempoLock, true);
            m_lastPhase.store(0.0);
            setWaitingForDownBeat(true);
            setOn(m_active, true);
        }
        setOff(m_start);
    } else if (property == m_restart.get()) {
        if (!isOn(property))
            return;
        setOn(m_masterTempoLock, true);
        m_lastPhase.store(0.0);
        setWaitingForDownBeat(true);
        setOn(m_active, true);
        setOff(m_restart);
    } else if (property == m_masterTempoLock.get()) {
        if (isOn(m_active.get())) {
            if (m_waitingForDownBeat.load())
                setWaitingForDownBeat(false);
            stopClock();
            setOff(m_active);
        }
    } else if (property == m_sampleRates.get() || property == m_bufferSizes.get()) {
        bool ok = false;
        const double value = selectedText(property).toDouble(&ok);
        if (!ok || value <= 0)
            return;
        std::atomic<double>& field = property == m_sampleRates.get() ? m_sampleRate : m_bufferSize;
        if (sameNumber(field.load(), value))
            return;
        field.store(value);
        m_latencyDirty.store(true);
        m_bufferDuration.store(m_bufferSize.load() / m_sampleRate.load());
    } else if (property == m_bufferCompensationProperty.get()) {
        m_bufferCompensation.store(selectedIndex(property) == 0);
    } else if (property == m_outputCompensationProperty.get()) {
        const auto value = property->translatorAs<NormalizedFloatTranslator>();
        if (!value)
            return;
        m_outputCompensation.store(value->unnormalized() / 1000.0);
        m_latencyDirty.store(true);
    }
}

} // namespace Midi
} // namespace zulAssignments
