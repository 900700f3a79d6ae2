// Shared pieces of the MIDI tests: a device callback that records what MIDI input devices
// deliver (on their input threads) and waits for it with a time limit, and the capability masks
// of readable and writable ports.
#pragma once

#include "devices/zulDevice.h"
#include "devices/zulDeviceCallback.h"
#include "devices/zulMidiMessage.h"
#include "statemap/base/refptr.h"

#include <alsa/asoundlib.h>

#include <chrono>
#include <condition_variable>
#include <list>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>

namespace miditest {

using Bytes = std::vector<unsigned char>;

constexpr unsigned int kReadable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
constexpr unsigned int kWritable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
// Generous bound on waiting for deliveries, so that a fault fails the test instead of hanging it.
constexpr auto kPatience = std::chrono::seconds(20);

inline bool pinnedToCpu0()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (pthread_getaffinity_np(pthread_self(), sizeof(set), &set) != 0)
        return false;
    return CPU_COUNT(&set) == 1 && CPU_ISSET(0, &set);
}

// Collects what an input device delivers.
class Receiver : public zulDeviceCallback
{
public:
    struct Delivery
    {
        zulDevice* device;
        int count;
        zulMidiMessage message;
        std::thread::id thread;
        bool pinned;
    };

    void processAudio(zulDevice*, int, float* const*, int, float* const*, unsigned int) override {}

    void midiReceived(zulDevice* device, int count, const zulMidiMessage* messages) override
    {
        Delivery delivery{device, count, count > 0 ? messages[0] : zulMidiMessage(),
                          std::this_thread::get_id(), pinnedToCpu0()};
        std::lock_guard<std::mutex> lock(m_mutex);
        m_deliveries.push_back(std::move(delivery));
        m_changed.notify_all();
    }

    // Waits until at least `count` deliveries arrived.
    bool waitForCount(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kPatience, [&] { return m_deliveries.size() >= count; });
    }

    // Waits until a delivery with these bytes arrived.
    bool waitForBytes(const Bytes& bytes)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kPatience, [&] {
            for (const Delivery& d : m_deliveries) {
                if (d.message.bytes == bytes)
                    return true;
            }
            return false;
        });
    }

    std::vector<Delivery> deliveries() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_deliveries;
    }

    std::vector<Bytes> messages() const
    {
        std::vector<Bytes> result;
        for (const Delivery& d : deliveries())
            result.push_back(d.message.bytes);
        return result;
    }

    std::size_t count() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_deliveries.size();
    }

    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_deliveries.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Delivery> m_deliveries;
};

// The names of the devices, in order.
inline std::vector<std::string> namesOf(const std::list<zul::refptr<zulDevice>>& devices)
{
    std::vector<std::string> names;
    for (const zul::refptr<zulDevice>& device : devices)
        names.push_back(device->name());
    return names;
}

} // namespace miditest
