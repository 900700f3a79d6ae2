#include "app/HostClientBridge.h"

#include "app/BrellixClient.h"

#include <climits>
#include <thread>

// One callback's use of the client. Sequentially consistent on purpose: once attach has stored
// the new client and seen no callback inside, every later callback reads the new client.
class HostClientBridge::Use
{
public:
    explicit Use(HostClientBridge& bridge) : m_bridge(bridge)
    {
        m_bridge.m_callsInside.fetch_add(1);
        m_client = m_bridge.m_client.load();
    }
    ~Use() { m_bridge.m_callsInside.fetch_sub(1); }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    BrellixClient* client() const { return m_client; }

private:
    HostClientBridge& m_bridge;
    BrellixClient* m_client = nullptr;
};

HostClientBridge::~HostClientBridge()
{
    attach(nullptr);
}

void HostClientBridge::attach(BrellixClient* client)
{
    m_client.store(client);
    // A callback is at most one block long: wait for it rather than let it reach a client the
    // caller is about to destroy.
    while (m_callsInside.load() != 0)
        std::this_thread::yield();
}

void HostClientBridge::process(zulDevice* device, int inputCount, float* const* inputs,
                               int outputCount, float* const* outputs, unsigned int frames)
{
    (void)device;
    const Use use(*this);
    if (BrellixClient* client = use.client()) {
        client->process(inputCount, inputs, outputCount, outputs, frames);
        m_blocks.fetch_add(1, std::memory_order_relaxed);
    }
}

void HostClientBridge::midiReceived(zulDevice* device, int count, const zulMidiMessage* messages)
{
    (void)device;
    (void)count;
    (void)messages;
}

bool HostClientBridge::setSampleRate(unsigned int rate)
{
    // The client keeps rates as int; a rate beyond that is no rate a device runs at.
    if (rate == 0 || rate > unsigned(INT_MAX))
        return false;
    const Use use(*this);
    BrellixClient* client = use.client();
    return client && client->setSampleRate(static_cast<int>(rate));
}
