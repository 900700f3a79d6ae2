#include "devices/MemorySequencer.h"

#include "devices/AlsaSequencerClient.h"
#include "devices/zulMidiMessage.h"
#include "tables/LoggingCategories.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

constexpr int kFirstOutsideClient = 16;
constexpr int kFirstOpenedClient = 128;
constexpr int kLastClient = 191;
constexpr int kMaxPorts = 254;
constexpr int kMaxQueues = 32;

struct StoredEvent
{
    snd_seq_event_t event{};
    std::vector<unsigned char> data;
};

struct PortRecord
{
    std::string name;
    unsigned int capabilities = 0;
    unsigned int type = 0;
};

struct ClientRecord
{
    std::string name;
    std::map<int, PortRecord> ports;
    // Set for clients opened through open(); outside clients have no input.
    bool opened = false;
    bool canRead = false;
    std::deque<StoredEvent> input;
    // Readable while `input` holds events.
    int eventFd = -1;
};

struct QueueRecord
{
    int owner = 0;
    std::string name;
    bool running = false;
    unsigned int tempo = 500000;
    int ppq = 96;
};

struct Connection
{
    int senderClient;
    int senderPort;
    int destClient;
    int destPort;
};

bool isVariable(const snd_seq_event_t& event)
{
    return (event.flags & SND_SEQ_EVENT_LENGTH_MASK) == SND_SEQ_EVENT_LENGTH_VARIABLE;
}

// How an outside controller answers identity requests.
struct Responder
{
    int replyPort = -1;
    std::vector<unsigned char> reply;
    int delayMs = 0;
    int requests = 0;
};

// A reply waiting for its time.
struct ScheduledReply
{
    std::chrono::steady_clock::time_point when;
    int client;
    int port;
    std::vector<unsigned char> bytes;
};

// The MIDI bytes of an event, as a receiving port would decode them; empty when the event is no
// MIDI message (a subscription notice, for example).
std::vector<unsigned char> memoryEventBytes(const snd_seq_event_t& event)
{
    if (event.type == SND_SEQ_EVENT_SYSEX) {
        const auto* data = static_cast<const unsigned char*>(event.data.ext.ptr);
        return data ? std::vector<unsigned char>(data, data + event.data.ext.len)
                    : std::vector<unsigned char>();
    }
    snd_midi_event_t* parser = nullptr;
    if (snd_midi_event_new(0, &parser) < 0)
        return {};
    snd_midi_event_no_status(parser, 1);
    unsigned char buffer[16];
    const long decoded = snd_midi_event_decode(parser, buffer, sizeof(buffer), &event);
    snd_midi_event_free(parser);
    return decoded > 0 ? std::vector<unsigned char>(buffer, buffer + decoded)
                       : std::vector<unsigned char>();
}

// Whether the bytes are an identity request: F0 7E <device> 06 01 ...
bool isIdentityRequest(const std::vector<unsigned char>& bytes)
{
    return bytes.size() >= 5 && bytes[0] == 0xF0 && bytes[1] == 0x7E && bytes[3] == 0x06 &&
           bytes[4] == 0x01;
}

} // namespace

struct MemorySequencer::State
{
    mutable std::mutex mutex;
    std::condition_variable eventArrived;
    std::map<int, ClientRecord> clients;
    std::map<int, QueueRecord> queues;
    std::vector<Connection> connections;
    int openError = 0;
    // Outside clients: what reached their ports, and their answers to identity requests.
    std::map<std::pair<int, int>, std::vector<std::vector<unsigned char>>> received;
    std::map<int, Responder> responders;
    // Delayed answers, sent by `worker` when due.
    std::vector<ScheduledReply> scheduled;
    std::condition_variable scheduleChanged;
    std::thread worker;
    bool stopping = false;

    State()
    {
        // The system client with its timer and announcement ports, as the kernel has it.
        ClientRecord& system = clients[0];
        system.name = "System";
        system.ports[0] =
            PortRecord{"Timer", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ, 0};
        system.ports[1] =
            PortRecord{"Announce", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ, 0};
    }

    ~State()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        scheduleChanged.notify_all();
        if (worker.joinable())
            worker.join();
    }

    // Sends delayed answers when they are due, until the sequencer goes.
    void runScheduledReplies()
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stopping) {
            if (scheduled.empty()) {
                scheduleChanged.wait(lock);
                continue;
            }
            auto next = std::min_element(
                scheduled.begin(), scheduled.end(),
                [](const ScheduledReply& a, const ScheduledReply& b) { return a.when < b.when; });
            // A copy: the list may grow (and move) while the lock is released in the wait.
            const auto when = next->when;
            if (std::chrono::steady_clock::now() < when) {
                scheduleChanged.wait_until(lock, when);
                continue;
            }
            const ScheduledReply reply = *next;
            scheduled.erase(next);
            sendBytes(reply.client, reply.port, reply.bytes);
        }
    }

    // Encodes one message and passes it to the port's subscribers. Caller holds the mutex.
    int sendBytes(int client, int port, const std::vector<unsigned char>& bytes)
    {
        if (!this->port(client, port))
            return -ENOENT;
        if (bytes.empty())
            return -EINVAL;
        snd_seq_event_t event;
        snd_seq_ev_clear(&event);
        std::vector<unsigned char> data(bytes);
        if (bytes[0] == 0xF0) {
            snd_seq_ev_set_sysex(&event, data.size(), data.data());
        } else {
            snd_midi_event_t* encoder = nullptr;
            if (snd_midi_event_new(bytes.size(), &encoder) < 0)
                return -ENOMEM;
            const long taken =
                snd_midi_event_encode(encoder, bytes.data(), long(bytes.size()), &event);
            snd_midi_event_free(encoder);
            if (taken != long(bytes.size()) || event.type == SND_SEQ_EVENT_NONE)
                return -EINVAL;
        }
        event.source.client = static_cast<unsigned char>(client);
        event.source.port = static_cast<unsigned char>(port);
        snd_seq_ev_set_subs(&event);
        snd_seq_ev_set_direct(&event);
        return route(event);
    }

    // What reaches a port of an outside client: recorded, and answered when it is an identity
    // request and the client has a responder. Caller holds the mutex.
    void receiveOutside(int client, int port, const snd_seq_event_t& event)
    {
        std::vector<unsigned char> bytes = memoryEventBytes(event);
        if (bytes.empty())
            return;
        received[{client, port}].push_back(bytes);
        auto r = responders.find(client);
        if (r == responders.end() || !isIdentityRequest(bytes))
            return;
        ++r->second.requests;
        if (r->second.reply.empty())
            return;
        if (r->second.delayMs <= 0) {
            sendBytes(client, r->second.replyPort, r->second.reply);
            return;
        }
        scheduled.push_back(
            {std::chrono::steady_clock::now() + std::chrono::milliseconds(r->second.delayMs),
             client, r->second.replyPort, r->second.reply});
        if (!worker.joinable())
            worker = std::thread([this] { runScheduledReplies(); });
        scheduleChanged.notify_all();
    }

    int freeClientNumber(int first) const
    {
        for (int number = first; number <= kLastClient; ++number) {
            if (!clients.count(number))
                return number;
        }
        return -ENOSPC;
    }

    const PortRecord* port(int client, int port) const
    {
        auto c = clients.find(client);
        if (c == clients.end())
            return nullptr;
        auto p = c->second.ports.find(port);
        return p == c->second.ports.end() ? nullptr : &p->second;
    }

    // Queues a copy of the event for the client's reader (an outside client records it). Caller
    // holds the mutex.
    // Hands an event to its subscribers or to its destination port: the number of ports that
    // took it, or -ENOENT for a destination port that does not exist.
    int route(const snd_seq_event_t& event)
    {
        if (event.dest.client == SND_SEQ_ADDRESS_SUBSCRIBERS) {
            int received = 0;
            for (const Connection& k : connections) {
                if (k.senderClient == event.source.client && k.senderPort == event.source.port &&
                    push(k.destClient, k.destPort, event))
                    ++received;
            }
            return received;
        }
        if (!port(event.dest.client, event.dest.port))
            return -ENOENT;
        return push(event.dest.client, event.dest.port, event) ? 1 : 0;
    }

    bool push(int client, int port, const snd_seq_event_t& event)
    {
        auto c = clients.find(client);
        if (c != clients.end() && !c->second.opened) {
            receiveOutside(client, port, event);
            return true;
        }
        if (c == clients.end() || !c->second.opened || !c->second.canRead)
            return false;
        StoredEvent stored;
        stored.event = event;
        stored.event.dest.client = static_cast<unsigned char>(client);
        stored.event.dest.port = static_cast<unsigned char>(port);
        if (isVariable(event)) {
            const auto* bytes = static_cast<const unsigned char*>(event.data.ext.ptr);
            if (bytes && event.data.ext.len > 0)
                stored.data.assign(bytes, bytes + event.data.ext.len);
            stored.event.data.ext.ptr = nullptr;
        }
        c->second.input.push_back(std::move(stored));
        const uint64_t one = 1;
        (void)!::write(c->second.eventFd, &one, sizeof(one));
        eventArrived.notify_all();
        return true;
    }

    // Tells a port's owner that a connection of its port was made or dropped, unless the
    // owner did it itself. Caller holds the mutex.
    void announce(int owner, int ownerPort, int actor, const Connection& connection, int type)
    {
        if (owner == actor)
            return;
        snd_seq_event_t event{};
        event.type = static_cast<snd_seq_event_type_t>(type);
        event.source.client = SND_SEQ_CLIENT_SYSTEM;
        event.source.port = SND_SEQ_PORT_SYSTEM_ANNOUNCE;
        event.queue = SND_SEQ_QUEUE_DIRECT;
        event.data.connect.sender.client = static_cast<unsigned char>(connection.senderClient);
        event.data.connect.sender.port = static_cast<unsigned char>(connection.senderPort);
        event.data.connect.dest.client = static_cast<unsigned char>(connection.destClient);
        event.data.connect.dest.port = static_cast<unsigned char>(connection.destPort);
        push(owner, ownerPort, event);
    }

    void announceBoth(const Connection& connection, int actor, int type)
    {
        announce(connection.senderClient, connection.senderPort, actor, connection, type);
        announce(connection.destClient, connection.destPort, actor, connection, type);
    }

    // Removes a port with its connections. Caller holds the mutex.
    void removePort(int client, int port)
    {
        auto c = clients.find(client);
        if (c == clients.end())
            return;
        c->second.ports.erase(port);
        std::vector<Connection> dropped;
        auto touches = [&](const Connection& k) {
            return (k.senderClient == client && k.senderPort == port) ||
                   (k.destClient == client && k.destPort == port);
        };
        for (const Connection& k : connections) {
            if (touches(k))
                dropped.push_back(k);
        }
        connections.erase(std::remove_if(connections.begin(), connections.end(), touches),
                          connections.end());
        for (const Connection& k : dropped)
            announceBoth(k, client, SND_SEQ_EVENT_PORT_UNSUBSCRIBED);
    }

    void removeClient(int client)
    {
        auto c = clients.find(client);
        if (c == clients.end())
            return;
        std::vector<int> ports;
        for (const auto& entry : c->second.ports)
            ports.push_back(entry.first);
        for (int port : ports)
            removePort(client, port);
        for (auto q = queues.begin(); q != queues.end();) {
            if (q->second.owner == client)
                q = queues.erase(q);
            else
                ++q;
        }
        if (c->second.eventFd >= 0)
            ::close(c->second.eventFd);
        clients.erase(c);
        eventArrived.notify_all();
    }
};

namespace {

class MemoryClient : public AlsaSequencerClient
{
public:
    MemoryClient(std::shared_ptr<MemorySequencer::State> state, int id, bool blocking)
        : m_state(std::move(state)), m_id(id), m_blocking(blocking)
    {}

    ~MemoryClient() override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->removeClient(m_id);
    }

    int setClientName(const std::string& name) override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        ClientRecord* record = self();
        if (!record)
            return -ENODEV;
        record->name = name;
        return 0;
    }

    int clientId() const override { return m_id; }

    int portCapabilities(int client, int port, unsigned int* capabilities) override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        const PortRecord* record = m_state->port(client, port);
        if (!record)
            return -ENOENT;
        if (capabilities)
            *capabilities = record->capabilities;
        return 0;
    }

    int queryNextClient(int afterClient, ClientInfo* info) override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        auto it = m_state->clients.upper_bound(afterClient);
        if (it == m_state->clients.end())
            return -ENOENT;
        if (info) {
            info->client = it->first;
            info->name = it->second.name;
        }
        return 0;
    }

    int queryNextPort(int client, int afterPort, PortInfo* info) override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        auto c = m_state->clients.find(client);
        if (c == m_state->clients.end())
            return -ENOENT;
        auto it = c->second.ports.upper_bound(afterPort);
        if (it == c->second.ports.end())
            return -ENOENT;
        if (info) {
            info->client = client;
            info->port = it->first;
            info->name = it->second.name;
            info->capabilities = it->second.capabilities;
            info->type = it->second.type;
        }
        return 0;
    }

    int createSimplePort(const std::string& name, unsigned int capabilities,
                         unsigned int type) override
    {
        PortSpec spec;
        spec.name = name;
        spec.capabilities = capabilities;
        spec.type = type;
        return createPort(spec);
    }

    int eventOutputDirect(snd_seq_event* event) override
    {
        if (!event)
            return -EINVAL;
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (!m_state->port(m_id, event->source.port))
            return -EINVAL;
        snd_seq_event_t sent = *event;
        sent.source.client = static_cast<unsigned char>(m_id);
        if (m_state->route(sent) == -ENOENT)
            return -ENOENT;
        const std::size_t extra = isVariable(sent) ? sent.data.ext.len : 0;
        return static_cast<int>(sizeof(snd_seq_event_t) + extra);
    }

    int createPort(const PortSpec& spec) override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        ClientRecord* record = self();
        if (!record)
            return -ENODEV;
        for (int number = 0; number < kMaxPorts; ++number) {
            if (!record->ports.count(number)) {
                record->ports[number] = PortRecord{spec.name, spec.capabilities, spec.type};
                return number;
            }
        }
        return -ENOMEM;
    }

    int deletePort(int port) override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (!m_state->port(m_id, port))
            return -ENOENT;
        m_state->removePort(m_id, port);
        return 0;
    }

    int subscribePort(const Subscription& s) override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        const PortRecord* sender = m_state->port(s.senderClient, s.senderPort);
        const PortRecord* dest = m_state->port(s.destClient, s.destPort);
        if (!sender || !dest)
            return -EINVAL;
        if (!(sender->capabilities & SND_SEQ_PORT_CAP_SUBS_READ) ||
            !(dest->capabilities & SND_SEQ_PORT_CAP_SUBS_WRITE))
            return -EPERM;
        const Connection connection{s.senderClient, s.senderPort, s.destClient, s.destPort};
        if (find(connection) != m_state->connections.end())
            return -EBUSY;
        m_state->connections.push_back(connection);
        m_state->announceBoth(connection, m_id, SND_SEQ_EVENT_PORT_SUBSCRIBED);
        return 0;
    }

    int unsubscribePort(const Subscription& s) override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        const Connection connection{s.senderClient, s.senderPort, s.destClient, s.destPort};
        auto it = find(connection);
        if (it == m_state->connections.end())
            return -ENOENT;
        m_state->connections.erase(it);
        m_state->announceBoth(connection, m_id, SND_SEQ_EVENT_PORT_UNSUBSCRIBED);
        return 0;
    }

    int allocNamedQueue(const std::string& name) override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        for (int number = 0; number < kMaxQueues; ++number) {
            if (!m_state->queues.count(number)) {
                QueueRecord& queue = m_state->queues[number];
                queue.owner = m_id;
                queue.name = name;
                return number;
            }
        }
        return -ENOMEM;
    }

    int freeQueue(int queue) override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        QueueRecord* record = ownQueue(queue);
        if (!record)
            return -EINVAL;
        m_state->queues.erase(queue);
        return 0;
    }

    int setQueueTempo(int queue, unsigned int tempo, int ppq) override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        QueueRecord* record = ownQueue(queue);
        if (!record || ppq <= 0)
            return -EINVAL;
        record->tempo = tempo;
        record->ppq = ppq;
        return 0;
    }

    int controlQueue(int queue, int type, int /*value*/) override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        QueueRecord* record = ownQueue(queue);
        if (!record)
            return -EINVAL;
        if (type == SND_SEQ_EVENT_START || type == SND_SEQ_EVENT_CONTINUE)
            record->running = true;
        else if (type == SND_SEQ_EVENT_STOP)
            record->running = false;
        return 0;
    }

    int drainOutput() override { return 0; }

    int pollDescriptorsCount(short events) override { return (events & POLLIN) ? 1 : 0; }

    int pollDescriptors(pollfd* descriptors, unsigned int space, short events) override
    {
        if (!(events & POLLIN) || space < 1 || !descriptors)
            return 0;
        std::lock_guard<std::mutex> lock(m_state->mutex);
        ClientRecord* record = self();
        if (!record)
            return -ENODEV;
        descriptors[0].fd = record->eventFd;
        descriptors[0].events = POLLIN;
        descriptors[0].revents = 0;
        return 1;
    }

    int eventInputPending(int /*fetch*/) override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        ClientRecord* record = self();
        return record ? static_cast<int>(record->input.size()) : -ENODEV;
    }

    int eventInput(snd_seq_event** event) override
    {
        std::unique_lock<std::mutex> lock(m_state->mutex);
        ClientRecord* record = self();
        if (!record)
            return -ENODEV;
        if (!record->canRead)
            return -EINVAL;
        if (record->input.empty()) {
            if (!m_blocking)
                return -EAGAIN;
            m_state->eventArrived.wait(lock, [&] {
                record = self();
                return !record || !record->input.empty();
            });
            if (!record)
                return -ENODEV;
        }
        m_current = std::move(record->input.front());
        record->input.pop_front();
        if (record->input.empty()) {
            uint64_t count = 0;
            (void)!::read(record->eventFd, &count, sizeof(count));
        }
        if (isVariable(m_current.event))
            m_current.event.data.ext.ptr = m_current.data.empty() ? nullptr : m_current.data.data();
        if (event)
            *event = &m_current.event;
        return static_cast<int>(record->input.size() * sizeof(snd_seq_event_t));
    }

private:
    // This client's record; null once it was removed. Caller holds the mutex.
    ClientRecord* self()
    {
        auto it = m_state->clients.find(m_id);
        return it == m_state->clients.end() ? nullptr : &it->second;
    }

    std::vector<Connection>::iterator find(const Connection& k)
    {
        return std::find_if(
            m_state->connections.begin(), m_state->connections.end(), [&](const Connection& c) {
                return c.senderClient == k.senderClient && c.senderPort == k.senderPort &&
                       c.destClient == k.destClient && c.destPort == k.destPort;
            });
    }

    QueueRecord* ownQueue(int queue)
    {
        auto it = m_state->queues.find(queue);
        if (it == m_state->queues.end() || it->second.owner != m_id)
            return nullptr;
        return &it->second;
    }

    std::shared_ptr<MemorySequencer::State> m_state;
    const int m_id;
    const bool m_blocking;
    // The event last handed out by eventInput; only the reading thread touches it.
    StoredEvent m_current;
};

} // namespace

MemorySequencer::MemorySequencer() : m_state(std::make_shared<State>()) {}

MemorySequencer::~MemorySequencer() = default;

std::unique_ptr<AlsaSequencerClient> MemorySequencer::open(int streams, int mode, int* error)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    auto fail = [&](int code) {
        if (error)
            *error = code;
        return std::unique_ptr<AlsaSequencerClient>();
    };
    if (m_state->openError < 0)
        return fail(m_state->openError);
    if (!(streams & (SND_SEQ_OPEN_OUTPUT | SND_SEQ_OPEN_INPUT)))
        return fail(-EINVAL);
    const int id = m_state->freeClientNumber(kFirstOpenedClient);
    if (id < 0)
        return fail(id);
    const int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0)
        return fail(-errno);
    ClientRecord& record = m_state->clients[id];
    record.name = "Client-" + std::to_string(id);
    record.opened = true;
    record.canRead = (streams & SND_SEQ_OPEN_INPUT) != 0;
    record.eventFd = fd;
    if (error)
        *error = 0;
    return std::make_unique<MemoryClient>(m_state, id, (mode & SND_SEQ_NONBLOCK) == 0);
}

int MemorySequencer::addClient(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    const int id = m_state->freeClientNumber(kFirstOutsideClient);
    if (id < 0 || id >= kFirstOpenedClient)
        return -ENOSPC;
    m_state->clients[id].name = name;
    return id;
}

int MemorySequencer::addPort(int client, const std::string& name, unsigned int capabilities,
                             unsigned int type)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    auto c = m_state->clients.find(client);
    if (c == m_state->clients.end())
        return -ENOENT;
    for (int number = 0; number < kMaxPorts; ++number) {
        if (!c->second.ports.count(number)) {
            c->second.ports[number] = PortRecord{name, capabilities, type};
            return number;
        }
    }
    return -ENOMEM;
}

void MemorySequencer::removeClient(int client)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->removeClient(client);
}

int MemorySequencer::deliver(const snd_seq_event& event)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!m_state->port(event.source.client, event.source.port))
        return -ENOENT;
    return m_state->route(event);
}

int MemorySequencer::sendBytes(int client, int port, const std::vector<unsigned char>& bytes)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->sendBytes(client, port, bytes);
}

void MemorySequencer::setIdentityResponder(int client, int replyPort,
                                           const std::vector<unsigned char>& reply, int delayMs)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    Responder& responder = m_state->responders[client];
    responder.replyPort = replyPort;
    responder.reply = reply;
    responder.delayMs = delayMs;
}

std::vector<std::vector<unsigned char>> MemorySequencer::received(int client, int port) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    auto it = m_state->received.find({client, port});
    return it == m_state->received.end() ? std::vector<std::vector<unsigned char>>() : it->second;
}

void MemorySequencer::clearReceived(int client, int port)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    auto it = m_state->received.find({client, port});
    if (it != m_state->received.end())
        it->second.clear();
}

int MemorySequencer::identityRequestCount(int client) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    auto it = m_state->responders.find(client);
    return it == m_state->responders.end() ? 0 : it->second.requests;
}

void MemorySequencer::setOpenError(int error)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->openError = error;
}

bool MemorySequencer::hasClient(int client) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->clients.count(client) != 0;
}

std::string MemorySequencer::clientName(int client) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    auto c = m_state->clients.find(client);
    return c == m_state->clients.end() ? std::string() : c->second.name;
}

bool MemorySequencer::hasPort(int client, int port) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->port(client, port) != nullptr;
}

std::vector<std::pair<int, int>> MemorySequencer::subscribers(int client, int port) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    std::vector<std::pair<int, int>> result;
    for (const Connection& k : m_state->connections) {
        if (k.senderClient == client && k.senderPort == port)
            result.emplace_back(k.destClient, k.destPort);
    }
    return result;
}

int MemorySequencer::queueCount() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return static_cast<int>(m_state->queues.size());
}

bool MemorySequencer::isQueueRunning(int queue) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    auto q = m_state->queues.find(queue);
    return q != m_state->queues.end() && q->second.running;
}

bool MemorySequencer::queueTempo(int queue, unsigned int* tempo, int* ppq) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    auto q = m_state->queues.find(queue);
    if (q == m_state->queues.end())
        return false;
    if (tempo)
        *tempo = q->second.tempo;
    if (ppq)
        *ppq = q->second.ppq;
    return true;
}

// ---- Fixture files ---------------------------------------------------------------------------
//
// A fixture file describes the controllers attached to the in-process sequencer:
//   {"controllers": [{"name": "Pad X", "ports": ["Pad X MIDI 1"],
//                     "identityReply": "F0 7E 00 06 02 ... F7", "replyDelayMs": 0}]}
// Each controller is an outside client with readable and writable MIDI ports ("ports" defaults
// to one port named after the controller with " MIDI 1"); one with an identity reply answers
// identity requests from its first port, one without stays silent.

namespace {

constexpr int kMaxFixtureControllers = 32;
constexpr int kMaxFixturePorts = 16;
constexpr int kMaxFixtureNameLength = 64;
constexpr qint64 kMaxFixtureFileSize = 1024 * 1024;

bool fixtureNameIsValid(const QString& name)
{
    return !name.isEmpty() && name.size() <= kMaxFixtureNameLength;
}

} // namespace

std::shared_ptr<MemorySequencer> MemorySequencer::fromFixtureFile(const QString& path,
                                                                  QString* error)
{
    auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return std::shared_ptr<MemorySequencer>();
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot open ") + path);
    if (file.size() > kMaxFixtureFileSize)
        return fail(QStringLiteral("the file is too large"));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return fail(QStringLiteral("not a JSON object: ") + parseError.errorString());
    const QJsonArray controllers = document.object().value(QStringLiteral("controllers")).toArray();
    if (controllers.size() > kMaxFixtureControllers)
        return fail(QStringLiteral("too many controllers"));

    auto sequencer = std::make_shared<MemorySequencer>();
    const unsigned int capabilities = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ |
                                      SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
    for (const QJsonValue& value : controllers) {
        const QJsonObject controller = value.toObject();
        const QString name = controller.value(QStringLiteral("name")).toString();
        if (!fixtureNameIsValid(name))
            return fail(QStringLiteral("a controller without a valid name"));
        QStringList ports;
        for (const QJsonValue& port : controller.value(QStringLiteral("ports")).toArray())
            ports << port.toString();
        if (ports.isEmpty())
            ports << name + QStringLiteral(" MIDI 1");
        if (ports.size() > kMaxFixturePorts)
            return fail(QStringLiteral("too many ports of ") + name);
        const int client = sequencer->addClient(name.toStdString());
        if (client < 0)
            return fail(QStringLiteral("no room for ") + name);
        int firstPort = -1;
        for (const QString& port : ports) {
            if (!fixtureNameIsValid(port))
                return fail(QStringLiteral("a port of ") + name +
                            QStringLiteral(" has no valid name"));
            const int number = sequencer->addPort(client, port.toStdString(), capabilities,
                                                  SND_SEQ_PORT_TYPE_MIDI_GENERIC);
            if (firstPort < 0)
                firstPort = number;
        }
        const QString reply = controller.value(QStringLiteral("identityReply")).toString();
        if (!reply.isEmpty()) {
            const zulMidiMessage message = sysExFromHexString(reply.toStdString());
            const int delay =
                std::clamp(controller.value(QStringLiteral("replyDelayMs")).toInt(), 0, 60000);
            sequencer->setIdentityResponder(client, firstPort, message.bytes, delay);
        }
    }
    return sequencer;
}

std::shared_ptr<AlsaSequencer> AlsaSequencer::programDefault()
{
    static const std::shared_ptr<AlsaSequencer> sequencer = []() -> std::shared_ptr<AlsaSequencer> {
        const QString fixture = qEnvironmentVariable(kFixtureVariable);
        if (fixture.isEmpty())
            return system();
        QString error;
        if (std::shared_ptr<MemorySequencer> memory =
                MemorySequencer::fromFixtureFile(fixture, &error)) {
            qCInfo(lcDevicemanagerMidi) << "MIDI controllers from the fixture" << fixture;
            return memory;
        }
        qCWarning(lcDevicemanagerMidi)
            << "Ignoring the MIDI fixture" << fixture << "because:" << error;
        return system();
    }();
    return sequencer;
}
