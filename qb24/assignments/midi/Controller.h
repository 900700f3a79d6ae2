// zulAssignments::Controller ("/Client/Assignments"): watches the host's MIDI device list and
// keeps, for every identified device with at least one MIDI port, a DeviceAdapter node and its
// script thread; lists the served devices in "MidiDevices". Runs on the idle thread, where the
// device-list notifications arrive.
#pragma once

#include "devices/zulDeviceEvents.h"
#include "devices/zulIdentifiedDevice.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/StateNode.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zulAssignments {

namespace Midi {
class DeviceAdapter;
class MidiSync;
}

class Controller : public StateNode, public zulDeviceListObserver
{
public:
    // The identified devices in the identifier's order (the host's last identification).
    using DeviceSource = std::function<std::vector<zul::refptr<zulIdentifiedDevice>>()>;

    // Registers with `deviceList` (may be null) and serves the devices of `devices` at once.
    Controller(DeviceSource devices, zulDeviceListObservable* deviceList,
               std::vector<std::string> presetFolders, std::string userFolder, zul::INode* parent,
               const std::string& name, StateMap* map);
    ~Controller() override;

    void deviceListChanged(zulDeviceListObserverEventType type,
                           zulDeviceListObservable* observable) override;
    // Starts adapters and threads for new devices, shuts down those of devices that are gone.
    void updateDevices();
    // Closes the ports and shuts every adapter down (application shutdown).
    void shutdownAll();

    using AdapterMap =
        std::map<zul::refptr<zulIdentifiedDevice>, zul::refptr<Midi::DeviceAdapter>>;
    const AdapterMap& adapters() const { return m_adapters; }
    // The adapter serving the device of that name, or null.
    zul::refptr<Midi::DeviceAdapter> adapterNamed(const std::string& name) const;
    // The child node "MidiSync".
    zul::refptr<Midi::MidiSync> midiSync() const;

private:
    DeviceSource m_deviceSource;
    zulDeviceListObservable* m_deviceList;
    std::vector<std::string> m_presetFolders;
    std::string m_userFolder;
    zul::refptr<Midi::MidiSync> m_midiSync;
    zul::refptr<Property> m_midiDevices, m_enabledMidiDevices, m_listIsUpdating, m_queueStatus,
        m_sendState, m_receiveState;
    std::vector<zul::refptr<zulIdentifiedDevice>> m_devices;
    AdapterMap m_adapters;
};

} // namespace zulAssignments
