#include "devices/midiInDevice.h"

#include "devices/AlsaSequencerClient.h"
#include "devices/MidiEventParser.h"
#include "tables/LoggingCategories.h"
#include "devices/zulDeviceCallback.h"
#include "devices/zulMidiMessage.h"
#include "statemap/base/CpuAffinity.h"
#include "statemap/base/Thread.h"

#include <QDebug>

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace {

constexpr int kNoAddress = 255;
// Queue tempo of every input device: 50,000 microseconds per quarter note, 24 ticks per quarter.
constexpr unsigned int kQueueTempo = 50000;
constexpr int kQueuePpq = 24;
// Priority level of the input threads (first-in-first-out scheduling).
constexpr int kInputThreadPriority = 10;
constexpr int kInputThreadCpu = 0;

bool isUnfinishedSysEx(const zulMidiMessage& message)
{
    return !message.bytes.empty() && message.bytes.front() == 0xF0 && message.bytes.back() != 0xF7;
}

// Gives the queue its tempo and flushes the client's output; failures are ignored.
void setDefaultQueueTempo(AlsaSequencerClient& seq, int queue)
{
    seq.setQueueTempo(queue, kQueueTempo, kQueuePpq);
    seq.drainOutput();
}

} // namespace

class midiInDevice::Implementation
{
public:
    std::string name;
    std::function<void(const zulMidiMessage&)> handler;
    std::unique_ptr<AlsaSequencerClient> seq;
    int remoteClient = 0;
    int remotePort = 0;
    std::atomic<int> ownClient{kNoAddress};
    std::atomic<int> ownPort{kNoAddress};
    // The open connection from the remote port to the own port; valid while `subscribed`.
    AlsaSequencerClient::Subscription subscription;
    bool subscribed = false;
    pthread_t thread{};
    bool threadStarted = false;
    int queue = -1;
    int wakeupPipe[2] = {-1, -1};
    std::atomic<bool> isOpen{false};
    std::atomic<bool> running{false};

    bool openPort();
    void closePort();
    void dropConnection();

    static void* threadEntry(void* self);
    void run();
    void handleEvent(int result, snd_seq_event_t* event, MidiEventParser& parser,
                     zulMidiMessage& buffer);
    void decode(snd_seq_event_t* event, MidiEventParser& parser, zulMidiMessage& buffer);

    // Set after a System Exclusive message was dropped for its size and before its last piece
    // arrived: its remaining pieces are dropped too.
    bool discardingSysEx = false;
};

// ---------------------------------------------------------------------------------------------
// Creation and destruction

midiInDevice::midiInDevice(const std::string& name, int remoteClient, int remotePort,
                           const std::shared_ptr<AlsaSequencer>& sequencer)
    : d(std::make_unique<Implementation>())
{
    d->name = name;
    d->remoteClient = remoteClient & 0xFF;
    d->remotePort = remotePort & 0xFF;

    int error = 0;
    d->seq = sequencer ? sequencer->open(SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK, &error) : nullptr;
    if (!d->seq) {
        qCWarning(lcDevicemanagerMidiIn()) << "Couldn't open ALSA sequencer for" << name.c_str();
        return;
    }
    d->seq->setClientName(name);
    d->ownClient = d->seq->clientId();

    if (::pipe2(d->wakeupPipe, O_CLOEXEC) != 0) {
        d->wakeupPipe[0] = d->wakeupPipe[1] = -1;
        qCWarning(lcDevicemanagerMidiIn()) << "Couldn't create pipe for" << name.c_str();
        return;
    }

    const int queue = d->seq->allocNamedQueue(name + " Input Queue");
    if (queue < 0) {
        qCWarning(lcDevicemanagerMidiIn())
            << "Couldn't allocate queue for" << name.c_str() << "because:" << snd_strerror(queue);
        return;
    }
    d->queue = queue;
    setDefaultQueueTempo(*d->seq, d->queue);
}

midiInDevice::~midiInDevice()
{
    if (d->isOpen)
        close();
    for (int& fd : d->wakeupPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    if (d->seq && d->queue >= 0)
        d->seq->freeQueue(d->queue);
    d->seq.reset();
}

std::string midiInDevice::name() const
{
    return d->name;
}

std::string midiInDevice::internalName() const
{
    return d->name;
}

zulDeviceCallback* midiInDevice::callback() const
{
    return m_callback.load();
}

bool midiInDevice::isOpen() const
{
    return d->isOpen;
}

int midiInDevice::ownClient() const
{
    return d->ownClient;
}

int midiInDevice::ownPort() const
{
    return d->ownPort;
}

double midiInDevice::currentTimestamp()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &now);
    return double(now.tv_sec) + double(now.tv_nsec & ~long(0xFFFF)) * 1e-9;
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

bool midiInDevice::open(zulDeviceCallback* callback)
{
    if (!callback || d->isOpen)
        return false;
    m_callback = callback;
    // Delivery reads the callback at the time of each message.
    d->handler = [this](const zulMidiMessage& message) {
        if (zulDeviceCallback* receiver = m_callback.load())
            receiver->midiReceived(this, 1, &message);
    };
    if (!d->openPort()) {
        m_callback = nullptr;
        return false;
    }
    return true;
}

bool midiInDevice::close()
{
    if (!d->isOpen)
        return false;
    if (d->threadStarted && pthread_equal(pthread_self(), d->thread)) {
        // Joining itself would never return.
        qCWarning(lcDevicemanagerMidiIn())
            << "Couldn't close" << d->name.c_str() << "from its own input thread";
        return false;
    }
    d->closePort();
    m_callback = nullptr;
    return true;
}

bool midiInDevice::Implementation::openPort()
{
    if (!seq || wakeupPipe[0] < 0 || queue < 0) {
        qCWarning(lcDevicemanagerMidiIn())
            << "Couldn't open" << name.c_str()
            << "because its sequencer client, pipe or queue is missing";
        return false;
    }

    unsigned int capabilities = 0;
    const unsigned int readable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
    if (seq->portCapabilities(remoteClient, remotePort, &capabilities) < 0 ||
        (capabilities & readable) != readable) {
        qCWarning(lcDevicemanagerMidiIn()).nospace()
            << "Invalid client id/port id specified: " << name.c_str()
            << ", client id: " << remoteClient << ", port id: " << remotePort;
        return false;
    }

    AlsaSequencerClient::PortSpec spec;
    spec.name = name;
    spec.capabilities = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
    spec.type = SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION;
    spec.midiChannels = 16;
    spec.timestamping = true;
    spec.timestampReal = true;
    spec.timestampQueue = queue;
    const int port = seq->createPort(spec);
    if (port < 0) {
        qCWarning(lcDevicemanagerMidiIn())
            << "Couldn't create input port:" << name.c_str() << "because:" << snd_strerror(port);
        return false;
    }
    ownPort = port;

    subscription = AlsaSequencerClient::Subscription{};
    subscription.senderClient = remoteClient;
    subscription.senderPort = remotePort;
    subscription.destClient = ownClient;
    subscription.destPort = port;
    const int subscribeResult = seq->subscribePort(subscription);
    if (subscribeResult < 0) {
        qCWarning(lcDevicemanagerMidiIn()) << "Couldn't subscribe port:" << name.c_str()
                                           << "because:" << snd_strerror(subscribeResult);
        seq->deletePort(port);
        ownPort = kNoAddress;
        return false;
    }
    subscribed = true;

    seq->controlQueue(queue, SND_SEQ_EVENT_START, 0);
    seq->drainOutput();

    running = true;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // The policy takes effect once the thread raises its own priority (scheduling is
    // inherited at creation, which never fails for lack of real-time privileges).
    pthread_attr_setschedpolicy(&attributes, SCHED_FIFO);
    const int created = pthread_create(&thread, &attributes, &Implementation::threadEntry, this);
    pthread_attr_destroy(&attributes);
    if (created != 0) {
        running = false;
        qCWarning(lcDevicemanagerMidiIn()) << "Couldn't start midi input thread:" << name.c_str();
        dropConnection();
        seq->controlQueue(queue, SND_SEQ_EVENT_STOP, 0);
        seq->drainOutput();
        seq->deletePort(port);
        ownPort = kNoAddress;
        return false;
    }
    threadStarted = true;
    isOpen = true;
    return true;
}

void midiInDevice::Implementation::dropConnection()
{
    if (!subscribed)
        return;
    seq->unsubscribePort(subscription);
    subscribed = false;
}

void midiInDevice::Implementation::closePort()
{
    dropConnection();
    seq->controlQueue(queue, SND_SEQ_EVENT_STOP, 0);
    seq->drainOutput();

    if (threadStarted) {
        running = false;
        const unsigned char wake = 1;
        ssize_t written;
        do {
            written = ::write(wakeupPipe[1], &wake, 1);
        } while (written < 0 && errno == EINTR);
        pthread_join(thread, nullptr);
        threadStarted = false;
    }

    if (ownPort != kNoAddress)
        seq->deletePort(ownPort);
    ownPort = kNoAddress;
    isOpen = false;
}

// ---------------------------------------------------------------------------------------------
// The input thread

void* midiInDevice::Implementation::threadEntry(void* self)
{
    static_cast<Implementation*>(self)->run();
    return nullptr;
}

void midiInDevice::Implementation::run()
{
    // Both log their failures and leave the thread as it is.
    zul::setCpuAffinity(kInputThreadCpu);
    zul::setThreadPriority(pthread_self(), kInputThreadPriority);

    MidiEventParser parser(0);
    if (parser.handle())
        snd_midi_event_no_status(parser.handle(), 1);

    // The sequencer's descriptors, then the wake-up pipe.
    const int count = std::max(0, seq->pollDescriptorsCount(POLLIN));
    std::vector<pollfd> descriptors(std::size_t(count) + 1);
    const int filled =
        count > 0 ? std::max(0, seq->pollDescriptors(descriptors.data(), unsigned(count), POLLIN))
                  : 0;
    descriptors.resize(std::size_t(filled) + 1);
    pollfd& pipeEntry = descriptors.back();
    pipeEntry.fd = wakeupPipe[0];
    pipeEntry.events = POLLIN;
    pipeEntry.revents = 0;
    bool sequencerUsable = filled > 0;

    zulMidiMessage buffer;
    discardingSysEx = false;

    while (running) {
        if (sequencerUsable && seq->eventInputPending(1) > 0) {
            snd_seq_event_t* event = nullptr;
            const int result = seq->eventInput(&event);
            handleEvent(result, event, parser, buffer);
            continue;
        }
        if (!running)
            break;
        pollfd* first = sequencerUsable ? descriptors.data() : &descriptors.back();
        const nfds_t size = sequencerUsable ? descriptors.size() : 1;
        const int ready = ::poll(first, size, -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            // Waiting on the pipe alone keeps a broken descriptor from spinning this real-time
            // thread; close() still wakes it.
            qCWarning(lcDevicemanagerMidiIn()) << "Stopped reading MIDI input of" << name.c_str()
                                               << "because:" << std::strerror(errno);
            sequencerUsable = false;
            continue;
        }
        if (sequencerUsable) {
            for (std::size_t i = 0; i + 1 < descriptors.size(); ++i) {
                if (descriptors[i].revents & (POLLERR | POLLHUP | POLLNVAL)) {
                    qCWarning(lcDevicemanagerMidiIn())
                        << "Stopped reading MIDI input of" << name.c_str()
                        << "because its sequencer descriptor failed";
                    sequencerUsable = false;
                }
            }
        }
        if (pipeEntry.revents & POLLIN) {
            unsigned char byte = 0;
            (void)!::read(wakeupPipe[0], &byte, 1);
        }
    }
}

void midiInDevice::Implementation::handleEvent(int result, snd_seq_event_t* event,
                                               MidiEventParser& parser, zulMidiMessage& buffer)
{
    if (result < 0 || !event) {
        if (result != -EAGAIN) {
            qCWarning(lcDevicemanagerMidiIn()) << "Couldn't read midi event with:" << name.c_str()
                                               << "because:" << snd_strerror(result);
        }
        return;
    }
    switch (event->type) {
    case SND_SEQ_EVENT_PORT_SUBSCRIBED:
    case SND_SEQ_EVENT_PORT_UNSUBSCRIBED: {
        const snd_seq_connect_t& c = event->data.connect;
        qCInfo(lcDevicemanagerMidiIn()).nospace()
            << (event->type == SND_SEQ_EVENT_PORT_SUBSCRIBED ? "Port subscribed: ("
                                                             : "Port unsubscribed: (")
            << int(c.sender.client) << ":" << int(c.sender.port) << ") -> (" << int(c.dest.client)
            << ":" << int(c.dest.port) << ")";
        return;
    }
    default: decode(event, parser, buffer); return;
    }
}

void midiInDevice::Implementation::decode(snd_seq_event_t* event, MidiEventParser& parser,
                                          zulMidiMessage& buffer)
{
    const bool sysExEvent = event->type == SND_SEQ_EVENT_SYSEX;
    std::size_t space = 3;
    const unsigned char* piece = nullptr;
    if (sysExEvent) {
        space = event->data.ext.len;
        piece = static_cast<const unsigned char*>(event->data.ext.ptr);
        if (!piece)
            space = 0;
    }
    const bool startsMessage = sysExEvent && space > 0 && piece[0] == 0xF0;
    const bool endsMessage = sysExEvent && space > 0 && piece[space - 1] == 0xF7;

    if (discardingSysEx) {
        if (sysExEvent && !startsMessage) {
            // A further piece of a message dropped for its size.
            discardingSysEx = !endsMessage;
            return;
        }
        discardingSysEx = false;
    }

    // A piece continues the held message unless it starts a new one.
    const bool append = sysExEvent && !startsMessage && isUnfinishedSysEx(buffer);
    const std::size_t held = buffer.bytes.size();

    if (sysExEvent && space > maxSysExSize - (append ? held : 0)) {
        qCWarning(lcDevicemanagerMidiIn()) << "Dropped a System Exclusive message of more than"
                                           << maxSysExSize << "bytes from" << name.c_str();
        buffer.bytes.clear();
        discardingSysEx = !endsMessage;
        return;
    }

    // Decode behind the held bytes so that a failure leaves them as they were.
    buffer.bytes.resize(held + space);
    long decoded = -EINVAL;
    if (parser.handle())
        decoded =
            snd_midi_event_decode(parser.handle(), buffer.bytes.data() + held, long(space), event);
    if (decoded < 1) {
        buffer.bytes.resize(held);
        qCWarning(lcDevicemanagerMidiIn()) << "Event decoding failed, see std::err for more info";
        errno = decoded < 0 ? int(-decoded) : ENODATA;
        std::perror("Event decoding failed");
        return;
    }
    if (append) {
        buffer.bytes.resize(held + std::size_t(decoded));
    } else {
        if (held > 0)
            std::memmove(buffer.bytes.data(), buffer.bytes.data() + held, std::size_t(decoded));
        buffer.bytes.resize(std::size_t(decoded));
    }
    buffer.timestamp = midiInDevice::currentTimestamp();

    if (!isUnfinishedSysEx(buffer) && handler)
        handler(buffer);
}
