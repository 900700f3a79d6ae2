// zulAssignments::Midi::MidiSync ("/Client/Assignments/MidiSync"): the MIDI clock settings that
// the master tempo sync reads: whether the unit is clock master, on which device and output port,
// start/restart requests armed for the next down beat, and the latency figures (sample rate,
// buffer size, output compensation). Property handlers run on the thread that changed the
// property; the fields the audio thread reads are atomics.
#pragma once

#include "devices/zulIdentifiedDevice.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/StateNode.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zulAssignments {
namespace Midi {

class DeviceAdapter;

class MidiSync : public StateNode
{
public:
    MidiSync(zul::INode* parent, StateMap* map);
    ~MidiSync() override;

    // The controller's devices (name -> device), after each update of its list.
    void setDevices(const std::vector<zul::refptr<zulIdentifiedDevice>>& devices);
    // Selects the present "State" entry again (rebuilds the device and port lists).
    void reselectState();
    void setWaitingForDownBeat(bool waiting);

    void stateChanged(Property* property) override;

    int state() const { return m_state.load(); }
    bool waitingForDownBeat() const { return m_waitingForDownBeat.load(); }
    double sampleRate() const { return m_sampleRate.load(); }
    double bufferSize() const { return m_bufferSize.load(); }
    double bufferDuration() const { return m_bufferDuration.load(); }
    bool bufferCompensation() const { return m_bufferCompensation.load(); }
    double outputCompensation() const { return m_outputCompensation.load(); }
    bool latencyDirty() const { return m_latencyDirty.load(); }
    // The selected output port's name; empty without one.
    std::string selectedPort() const;

private:
    void setEntries(const zul::refptr<Property>& property, const QStringList& entries);
    void setOn(const zul::refptr<Property>& property, bool on);
    void setOff(const zul::refptr<Property>& property) { setOn(property, false); }
    QString selectedText(Property* property) const;
    int selectedIndex(Property* property) const;
    bool isOn(Property* property) const;
    void stopClock();

    zul::refptr<Property> m_ports, m_devices, m_stateProperty, m_start, m_restart, m_active,
        m_waiting, m_masterTempoLock, m_bufferCompensationProperty, m_sampleRates, m_bufferSizes,
        m_outputCompensationProperty;
    std::atomic<int> m_state{0};
    std::atomic<bool> m_waitingForDownBeat{false};
    std::atomic<bool> m_latencyDirty{true};
    std::atomic<double> m_sampleRate{44100.0};
    std::atomic<double> m_bufferSize{512.0};
    std::atomic<double> m_bufferDuration{512.0 / 44100.0};
    std::atomic<bool> m_bufferCompensation{true};
    std::atomic<double> m_outputCompensation{0.0};
    std::atomic<double> m_lastPhase{0.0};
    mutable std::mutex m_selectionMutex;
    std::vector<zul::refptr<zulIdentifiedDevice>> m_deviceList;
    zul::refptr<zulIdentifiedDevice> m_selectedDevice;
    std::string m_selectedPort;
};

} // namespace Midi
} // namespace zulAssignments
