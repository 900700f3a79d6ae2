#include "devices/midiOutDevice.h"

#include "devices/AlsaSequencerClient.h"
#include "devices/MidiEventParser.h"
#include "devices/zulMidiMessage.h"
#include "tables/LoggingCategories.h"

#include <alsa/asoundlib.h>

#include <mutex>

namespace {

constexpr int kNoOutAddress = 255;

} // namespace

class midiOutDevice::Implementation
{
public:
    explicit Implementation(std::size_t encoderBytes) : encoder(encoderBytes) {}

    std::string name;
    int remoteClient = 0;
    int remotePort = 0;
    int ownClient = kNoOutAddress;
    int ownPort = kNoOutAddress;
    std::unique_ptr<AlsaSequencerClient> seq;
    AlsaSequencerClient::Subscription subscription;
    MidiEventParser encoder;
    bool isOpen = false;
    // Serialises sends: the encoder keeps state between messages.
    mutable std::mutex sendMutex;

    void connectPort();
};

midiOutDevice::midiOutDevice(const std::string& name, int remoteClient, int remotePort,
                             const std::shared_ptr<AlsaSequencer>& sequencer)
    : d(std::make_unique<Implementation>(initialEncoderSize))
{
    d->name = name;
    d->remoteClient = remoteClient & 0xFF;
    d->remotePort = remotePort & 0xFF;
    int error = 0;
    d->seq = sequencer ? sequencer->open(SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK, &error) : nullptr;
    if (!d->seq) {
        qCWarning(lcDevicemanagerMidiOut) << "Couldn't open ALSA sequencer for" << name.c_str();
        return;
    }
    d->seq->setClientName(name);
    d->ownClient = d->seq->clientId();
    d->connectPort();
}

void midiOutDevice::Implementation::connectPort()
{
    const int port = seq->createSimplePort(
        name, SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SYNC_READ | SND_SEQ_PORT_CAP_SUBS_READ,
        SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (port < 0) {
        qCWarning(lcDevicemanagerMidiOut)
            << "Couldn't allocate space for port subscription for" << name.c_str();
        return;
    }
    ownPort = port;
    subscription = AlsaSequencerClient::Subscription{};
    subscription.senderClient = ownClient;
    subscription.senderPort = port;
    subscription.destClient = remoteClient;
    subscription.destPort = remotePort;
    subscription.timeReal = true;
    subscription.timeUpdate = true;
    if (seq->subscribePort(subscription) < 0) {
        qCWarning(lcDevicemanagerMidiOut)
            << "Couldn't allocate space for port subscription for" << name.c_str();
        return;
    }
    isOpen = true;
}

midiOutDevice::~midiOutDevice()
{
    if (d->isOpen)
        d->seq->unsubscribePort(d->subscription);
    else
        qCWarning(lcDevicemanagerMidiOut) << "The port isn't' opened for" << d->name.c_str();
    d->seq.reset();
}

std::string midiOutDevice::name() const
{
    return d->name;
}

std::string midiOutDevice::internalName() const
{
    return d->name;
}

bool midiOutDevice::close()
{
    return false;
}

bool midiOutDevice::open(zulDeviceCallback*)
{
    return true;
}

bool midiOutDevice::isOpen() const
{
    return d->isOpen;
}

int midiOutDevice::ownClient() const
{
    return d->ownClient;
}

int midiOutDevice::ownPort() const
{
    return d->ownPort;
}

std::size_t midiOutDevice::encoderSize() const
{
    std::lock_guard<std::mutex> lock(d->sendMutex);
    return d->encoder.bufferSize();
}

void midiOutDevice::send(const zulMidiMessage& message)
{
    if (!d->isOpen)
        return;
    std::lock_guard<std::mutex> lock(d->sendMutex);
    const std::size_t length = message.bytes.size();
    if (length > d->encoder.bufferSize()) {
        const std::size_t previous = d->encoder.bufferSize();
        const int resized = d->encoder.resizeBuffer(length);
        if (resized < 0)
            qCWarning(lcDevicemanagerMidi)
                << "Couldn't resize MIDI event parser size from" << previous << "to" << length
                << "because:" << snd_strerror(resized);
    }
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    // Stays "none" unless the bytes complete a message.
    event.type = SND_SEQ_EVENT_NONE;
    long encoded = -EINVAL;
    if (d->encoder.handle()) {
        // A message is always encoded from a fresh state (no running status across sends).
        snd_midi_event_reset_encode(d->encoder.handle());
        encoded = snd_midi_event_encode(d->encoder.handle(), length ? message.data() : nullptr,
                                        long(length), &event);
    }
    if (encoded != long(length) || event.type == SND_SEQ_EVENT_NONE) {
        qCWarning(lcDevicemanagerMidiOut)
            << "Couldn't parse outgoing MIDI message:" << toHexString(message).c_str()
            << "(number of encoded bytes is" << encoded << ")";
        return;
    }
    snd_seq_ev_set_source(&event, d->ownPort);
    snd_seq_ev_set_subs(&event);
    snd_seq_ev_set_direct(&event);
    const int sent = d->seq->eventOutputDirect(&event);
    if (sent < 0) {
        qCWarning(lcDevicemanagerMidiOut)
            << "Couldn't send MIDI message:" << toHexString(message).c_str() << "for"
            << d->name.c_str() << "because:" << snd_strerror(sent);
    } else if (std::size_t(sent) < length) {
        qCWarning(lcDevicemanagerMidiOut)
            << "Tried sending" << length << "bytes, but only" << sent << "bytes were send!";
    }
}
