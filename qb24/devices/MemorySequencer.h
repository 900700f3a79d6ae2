// MemorySequencer: a MIDI sequencer that lives inside the process and behaves like the kernel's
// ALSA sequencer for the calls of AlsaSequencerClient: clients, ports with capabilities,
// subscriptions with their notices, queues and events delivered to subscribed readers through a
// pollable descriptor. Used where the kernel sequencer is absent (desktops without /dev/snd/seq,
// tests). Besides the clients that programs open, it holds outside clients (standing for
// attached controllers) whose ports send events through deliver() or sendBytes(), record what
// reaches their writable ports, and may answer identity requests like a controller does (after a
// delay, or not at all). Every operation is thread-safe; delayed answers are sent from a thread
// of the sequencer's own.
#pragma once

#include "devices/AlsaSequencer.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class QString;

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

    // Sends the bytes of one MIDI message from an outside port to the port's subscribers (a
    // System Exclusive message as one event). Answers the number of receivers, or a negative
    // errno for an unknown port or bytes that are not one message.
    int sendBytes(int client, int port, const std::vector<unsigned char>& bytes);

    // How an outside controller answers an identity request (a System Exclusive message
    // F0 7E <device> 06 01 ...) that reaches one of its writable ports: `reply` is sent from
    // `replyPort` to its subscribers after `delayMs` milliseconds; an empty reply is silence.
    // A later call replaces the answer.
    void setIdentityResponder(int client, int replyPort, const std::vector<unsigned char>& reply,
                              int delayMs = 0);
    // The messages that reached an outside port, in order of arrival.
    std::vector<std::vector<unsigned char>> received(int client, int port) const;
    // Forgets what reached the port so far (long runs keep their record bounded).
    void clearReceived(int client, int port);
    // Number of identity requests the client answered or left unanswered so far.
    int identityRequestCount(int client) const;

    // From now on open() fails with `error` (a negative errno); 0 lets it succeed again.
    void setOpenError(int error);

    // A sequencer with the controllers of a fixture file (JSON; see MemorySequencer.cpp); null,
    // with the reason in *error, when the file cannot be read or is not such a fixture.
    static std::shared_ptr<MemorySequencer> fromFixtureFile(const QString& path, QString* error);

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
