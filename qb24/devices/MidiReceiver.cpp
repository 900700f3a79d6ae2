#include "devices/MidiReceiver.h"

#include "devices/zulDevice.h"

#include <chrono>

MidiReceiver::MidiReceiver() = default;

MidiReceiver::~MidiReceiver() = default;

void MidiReceiver::setPreviousCallback(zulDevice* device, zulDeviceCallback* callback)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_previous[device] = callback;
}

void MidiReceiver::midiReceived(zulDevice* device, int count, const zulMidiMessage* messages)
{
    for (int i = 0; messages && i < count; ++i) {
        const zulMidiMessage& message = messages[i];
        if (message.isSysEx()) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_device = zul::refptr<zulDevice>(device);
                m_message = message;
            }
            m_answered.notify_all();
            continue;
        }
        zulDeviceCallback* previous = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto it = m_previous.find(device);
            if (it != m_previous.end())
                previous = it->second;
        }
        if (previous && previous != this)
            previous->midiReceived(device, 1, &message);
    }
}

void MidiReceiver::clearAnswer()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_device.reset();
    m_message = zulMidiMessage();
}

bool MidiReceiver::waitForAnswer(int timeoutMs, zul::refptr<zulDevice>* device,
                                 zulMidiMessage* message)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_answered.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                        [this] { return bool(m_device); });
    if (!m_device)
        return false;
    if (device)
        *device = m_device;
    if (message)
        *message = m_message;
    m_device.reset();
    return true;
}
