#include "devices/MidiDeviceEnumerator.h"

#include "devices/AlsaSequencerClient.h"
#include "devices/midiInDevice.h"
#include "devices/midiOutDevice.h"
#include "devices/zulDeviceHotPlugger.h"
#include "tables/LoggingCategories.h"

#include <alsa/asoundlib.h>

#include <map>
#include <string>
#include <tuple>

namespace {

const std::string kDevicePrefix = "Midi::";
const std::string kInputPrefix = kDevicePrefix + "In::";
const std::string kOutputPrefix = kDevicePrefix + "Out::";
constexpr unsigned int kListedPortTypes = SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_SYNTH;
constexpr unsigned int kReadableCaps = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
constexpr unsigned int kWritableCaps = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
constexpr int kNoClient = 255;

} // namespace

class MidiDeviceEnumerator::Implementation
{
public:
    enum DeviceType { Input = 0, Output = 1 };
    // Side, ALSA client and port, the client the device opened for itself, the device.
    using Entry = std::tuple<DeviceType, int, int, int, zul::refptr<zulDevice>>;

    std::map<std::string, Entry> devices;
    std::unique_ptr<AlsaSequencerClient> seq;
    std::shared_ptr<AlsaSequencer> sequencer;
    int ownClient = -1;

    bool isDeviceClient(int client) const
    {
        for (const auto& entry : devices) {
            if (std::get<3>(entry.second) == client)
                return true;
        }
        return false;
    }

    bool isListed(DeviceType side, int client, int port) const
    {
        for (const auto& entry : devices) {
            const Entry& e = entry.second;
            if (std::get<0>(e) == side && std::get<1>(e) == client && std::get<2>(e) == port)
                return true;
        }
        return false;
    }

    std::string uniqueKey(const std::string& prefix, const std::string& portName) const
    {
        std::string key = prefix + portName;
        while (devices.count(key))
            key += "_";
        return key;
    }

    void addPort(const AlsaSequencerClient::PortInfo& port);
};

MidiDeviceEnumerator::MidiDeviceEnumerator(const zul::refptr<zulDeviceHotPlugger>& hotPlugger,
                                           const std::shared_ptr<AlsaSequencer>& sequencer)
    : QObject(nullptr), d(std::make_unique<Implementation>()), m_hotPlugger(hotPlugger)
{
    d->sequencer = sequencer;
    int error = -ENODEV;
    d->seq = sequencer ? sequencer->open(SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK, &error) : nullptr;
    if (d->seq) {
        d->seq->setClientName(kClientName);
        d->ownClient = d->seq->clientId();
    } else {
        qCWarning(lcDevicemanagerMidiEnumerator)
            << "Couldn't open ALSA sequencer client:" << snd_strerror(error);
    }
    if (m_hotPlugger)
        m_hotPlugger->addObserver(this);
    m_updateTimer.setSingleShot(true);
    m_updateTimer.setTimerType(Qt::PreciseTimer);
    m_updateTimer.setInterval(kUpdateDelayMs);
    connect(&m_updateTimer, &QTimer::timeout, this, &MidiDeviceEnumerator::updateDevices);
    updateDevices();
}

MidiDeviceEnumerator::~MidiDeviceEnumerator()
{
    if (m_hotPlugger)
        m_hotPlugger->removeObserver(this);
    m_hotPlugger.reset();
    d->seq.reset();
    d->devices.clear();
}

int MidiDeviceEnumerator::ownClient() const
{
    return d->ownClient;
}

std::list<zul::refptr<zulDevice>> MidiDeviceEnumerator::devices()
{
    std::list<zul::refptr<zulDevice>> list;
    for (const auto& entry : d->devices)
        list.push_back(std::get<4>(entry.second));
    return list;
}

zulDevice* MidiDeviceEnumerator::getDefaultDevice(int)
{
    return nullptr;
}

zulDevice* MidiDeviceEnumerator::deviceByName(const std::string& name)
{
    auto it = d->devices.find(name);
    return it == d->devices.end() ? nullptr : std::get<4>(it->second).get();
}

void MidiDeviceEnumerator::refresh()
{
    d->devices.clear();
    updateDevices();
}

void MidiDeviceEnumerator::updateDevices()
{
    notifyObservers(DevicesAboutToChange);
    if (d->seq) {
        int listed = 0;
        AlsaSequencerClient::ClientInfo client;
        for (int after = -1; d->seq->queryNextClient(after, &client) >= 0; after = client.client) {
            if (client.client == 0 || client.client == d->ownClient ||
                d->isDeviceClient(client.client) || client.name.rfind(kDevicePrefix, 0) == 0)
                continue;
            qCInfo(lcDevicemanagerMidiEnumerator).nospace()
                << "Found client: " << client.client << " (" << client.name.c_str() << ")";
            AlsaSequencerClient::PortInfo port;
            for (int afterPort = -1; listed < kMaxListedPorts &&
                                     d->seq->queryNextPort(client.client, afterPort, &port) >= 0;
                 afterPort = port.port) {
                if (!(port.type & kListedPortTypes))
                    continue;
                qCInfo(lcDevicemanagerMidiEnumerator).nospace()
                    << "\tport: " << port.port << " (" << port.name.c_str() << ")";
                d->addPort(port);
                ++listed;
            }
        }
    }
    notifyObservers(DevicesChanged);
}

void MidiDeviceEnumerator::Implementation::addPort(const AlsaSequencerClient::PortInfo& port)
{
    if ((port.capabilities & kReadableCaps) == kReadableCaps &&
        !isListed(Input, port.client, port.port)) {
        const std::string key = uniqueKey(kInputPrefix, port.name);
        zul::refptr<midiInDevice> device(new midiInDevice(key, port.client, port.port, sequencer));
        const int deviceClient = device->ownClient();
        devices.emplace(key, Entry(Input, port.client, port.port,
                                   deviceClient < 0 ? kNoClient : deviceClient,
                                   zul::refptr<zulDevice>(device.get())));
    }
    if ((port.capabilities & kWritableCaps) == kWritableCaps &&
        !isListed(Output, port.client, port.port)) {
        const std::string key = uniqueKey(kOutputPrefix, port.name);
        zul::refptr<midiOutDevice> device(
            new midiOutDevice(key, port.client, port.port, sequencer));
        const int deviceClient = device->ownClient();
        devices.emplace(key, Entry(Output, port.client, port.port,
                                   deviceClient < 0 ? kNoClient : deviceClient,
                                   zul::refptr<zulDevice>(device.get())));
    }
}

void MidiDeviceEnumerator::dropDevices(bool notify)
{
    if (notify)
        notifyObservers(DevicesAboutToChange);
    d->devices.clear();
    if (notify)
        notifyObservers(DevicesChanged);
}

void MidiDeviceEnumerator::restartUpdateTimer()
{
    if (!m_updateTimer.isActive()) {
        m_updateTimer.start();
        return;
    }
    const bool blocked = m_updateTimer.blockSignals(true);
    m_updateTimer.stop();
    m_updateTimer.start();
    m_updateTimer.blockSignals(blocked);
}

void MidiDeviceEnumerator::notifyDeviceChanged(
    zulDeviceHotPluggerObserver::NotificationType notificationType, QString)
{
    if (m_ignoreHotPlug)
        return;
    switch (notificationType) {
    case zulDeviceHotPluggerObserver::USBDeviceAdded:
    case zulDeviceHotPluggerObserver::USBDeviceAddedDelayed: restartUpdateTimer(); break;
    case zulDeviceHotPluggerObserver::USBDeviceRemoved:
    case zulDeviceHotPluggerObserver::USBDeviceRemovedDelayed:
        if (!d->devices.empty())
            dropDevices(true);
        // The removed device took its ports with it; those of the devices still attached are
        // listed again once the burst of events is over.
        restartUpdateTimer();
        break;
    default: break;
    }
}

bool MidiDeviceEnumerator::notifyDeviceEjectionRequested(QString)
{
    return true;
}

void MidiDeviceEnumerator::notifyUnsupportedStorageDeviceDetected(QString) {}

void MidiDeviceEnumerator::notifyDeviceEjectionFailed(QString) {}
