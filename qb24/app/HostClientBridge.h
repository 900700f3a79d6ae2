// HostClientBridge: the application client as the device host's audio client. The host calls it
// from the audio callback; it hands each block and each new sample rate to the attached
// BrellixClient and passes MIDI nowhere yet (the controller assignments take it once they exist).
// process, setSampleRate and midiReceived run on the audio or MIDI threads and neither lock,
// allocate nor throw; attach runs on the idle thread and returns only when no callback is still
// using the client it replaced, so that client may be destroyed right after.
#pragma once

#include "devices/zulClient.h"

#include <atomic>

class BrellixClient;

class HostClientBridge : public zulClient
{
public:
    HostClientBridge() = default;
    ~HostClientBridge() override;

    HostClientBridge(const HostClientBridge&) = delete;
    HostClientBridge& operator=(const HostClientBridge&) = delete;

    // Attaches `client` (null detaches). Idle thread.
    void attach(BrellixClient* client);
    BrellixClient* client() const { return m_client.load(); }
    // Blocks handed to a client so far (any thread).
    unsigned long long blocksForwarded() const { return m_blocks.load(std::memory_order_relaxed); }

    // zulClient: without an attached client a block stays as the host left it (silent) and a new
    // rate is not taken over (the host asks again before the next block).
    void process(zulDevice* device, int inputCount, float* const* inputs, int outputCount,
                 float* const* outputs, unsigned int frames) override;
    void midiReceived(zulDevice* device, int count, const zulMidiMessage* messages) override;
    bool setSampleRate(unsigned int rate) override;

private:
    // Counts the callbacks inside the client, so that attach can wait for them to leave.
    class Use;

    std::atomic<BrellixClient*> m_client{nullptr};
    std::atomic<int> m_callsInside{0};
    std::atomic<unsigned long long> m_blocks{0};
};
