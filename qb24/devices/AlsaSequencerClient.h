// AlsaSequencerClient: one open client of an ALSA sequencer (the snd_seq_t handle), reduced to the
// calls the MIDI ports and the MIDI port enumeration make. Results follow ALSA: 0 or a count/number
// on success, a negative errno on failure. One thread at a time may read events from a client; the
// other calls may come from the thread that owns the port while the reader waits.
#pragma once

#include <string>

struct pollfd;
struct snd_seq_event;

class AlsaSequencerClient
{
public:
    // Options of a port created with createPort.
    struct PortSpec
    {
        std::string name;
        unsigned int capabilities = 0; // SND_SEQ_PORT_CAP_*
        unsigned int type = 0;         // SND_SEQ_PORT_TYPE_*
        int midiChannels = 0;
        bool timestamping = false;
        bool timestampReal = false;
        int timestampQueue = 0;
    };

    // One client as the sequencer lists it.
    struct ClientInfo
    {
        int client = -1;
        std::string name;
    };

    // One port as the sequencer lists it.
    struct PortInfo
    {
        int client = -1;
        int port = -1;
        std::string name;
        unsigned int capabilities = 0; // SND_SEQ_PORT_CAP_*
        unsigned int type = 0;         // SND_SEQ_PORT_TYPE_*
    };

    // A connection from one port to another.
    struct Subscription
    {
        int senderClient = 0;
        int senderPort = 0;
        int destClient = 0;
        int destPort = 0;
        bool timeReal = false;
        bool timeUpdate = false;
        int queue = 0;
    };

    // Closing the client removes its ports, their connections and its queues.
    virtual ~AlsaSequencerClient() = default;

    virtual int setClientName(const std::string& name) = 0;
    virtual int clientId() const = 0;

    // The capabilities (SND_SEQ_PORT_CAP_*) of any client's port.
    virtual int portCapabilities(int client, int port, unsigned int* capabilities) = 0;
    // The client with the smallest number above `afterClient` (-1 for the first); 0 and the
    // client in *info, or a negative errno when there is none.
    virtual int queryNextClient(int afterClient, ClientInfo* info) = 0;
    // The port of `client` with the smallest number above `afterPort` (-1 for the first); 0 and
    // the port in *info, or a negative errno when there is none.
    virtual int queryNextPort(int client, int afterPort, PortInfo* info) = 0;

    // Answers the new port's number.
    virtual int createPort(const PortSpec& spec) = 0;
    // A port with only a name, capabilities and type (snd_seq_create_simple_port); answers its
    // number.
    virtual int createSimplePort(const std::string& name, unsigned int capabilities,
                                 unsigned int type) = 0;
    virtual int deletePort(int port) = 0;
    virtual int subscribePort(const Subscription& subscription) = 0;
    virtual int unsubscribePort(const Subscription& subscription) = 0;

    // Answers the new queue's number.
    virtual int allocNamedQueue(const std::string& name) = 0;
    virtual int freeQueue(int queue) = 0;
    // Tempo in microseconds per quarter note, ticks per quarter note.
    virtual int setQueueTempo(int queue, unsigned int tempo, int ppq) = 0;
    // Starts or stops a queue (SND_SEQ_EVENT_START / SND_SEQ_EVENT_STOP).
    virtual int controlQueue(int queue, int type, int value) = 0;
    virtual int drainOutput() = 0;
    // Sends an event at once, bypassing queues and the output buffer
    // (snd_seq_event_output_direct); answers the number of bytes the sequencer took (the size of
    // the event record with its data) or a negative errno.
    virtual int eventOutputDirect(snd_seq_event* event) = 0;

    // Descriptors to poll for `events` (POLLIN for incoming events).
    virtual int pollDescriptorsCount(short events) = 0;
    virtual int pollDescriptors(pollfd* descriptors, unsigned int space, short events) = 0;
    // Number of events ready to be read; with fetch set, first looks for new ones.
    virtual int eventInputPending(int fetch) = 0;
    // Takes the next event. The event and the data it points to stay valid until the next
    // call of eventInput on this client. A client opened non-blocking answers -EAGAIN when
    // there is none.
    virtual int eventInput(snd_seq_event** event) = 0;
};
