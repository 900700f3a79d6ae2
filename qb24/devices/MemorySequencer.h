// MemorySequencer: a MIDI sequencer that lives inside the process and behaves like the kernel's
// ALSA sequencer for the calls of AlsaSequencerClient: clients, ports with capabilities,
// subscriptions with their notices, queues and events delivered to subscribed readers through a
// pollable descriptor. Used where the kernel sequencer is absent (desktops without /dev/snd/seq,
// tests). Besides the clients that programs open, it holds outside clients (standing for
// attached controllers) whose ports send events through deliver(). Every operation is
// thread-safe.
#pragma once

#include "devices/AlsaSequencer.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

struct snd_seq_event;

class MemorySequencer : public AlsaSequencer
{
public:
    MemorySequencer();
    ~MemorySequencer() override;

    std::unique_ptr<AlsaSequencerClient> open(int streams, int mode, int* error) override;

    // Adds an outside client (numbers from 16 on, like the kernel's hardware clients) and
    // answers its number, or -ENOSPC when every number is taken.
    int addClient(const std::string& name);
    // Adds a port to any client and answers its number, or -ENOENT for an unknown client.
    int addPort(int client, const std::string& name, unsigned int capabilities, unsigned int type);
    // Removes a client with its ports, their connections and its queues.
    void removeClient(int client);

    // Sends an event from its source port: to every subscriber of that port when the event's
    // destination client is SND_SEQ_ADDRESS_SUBSCRIBERS, otherwise to the destination port.
    // Variable-length data (System Exclusive) is copied. Answers the number of clients that
    // received it, or -ENOENT when the source or destination port does not exist.
    int deliver(const snd_seq_event& event);

    // From now on open() fails with `error` (a negative errno); 0 lets it succeed again.
    void setOpenError(int error);

    // Inspection.
    bool hasClient(int client) const;
    std::string clientName(int client) const;
    bool hasPort(int client, int port) const;
    // The (client, port) addresses subscribed to a sending port.
    std::vector<std::pair<int, int>> subscribers(int client, int port) const;
    int queueCount() const;
    bool isQueueRunning(int queue) const;
    // Tempo and ticks per quarter note of a queue; false when there is no such queue.
    bool queueTempo(int queue, unsigned int* tempo, int* ppq) const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};
