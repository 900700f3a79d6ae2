// MidiReceiver: the reply collector of one MIDI identification run. It stands in as the callback
// of the input ports that the identification borrows: a System Exclusive message is kept as the
// awaited reply (a later one replaces one not yet taken) and wakes the waiting thread; every other
// message goes on to the callback the port had before the run, so that a controller in use keeps
// working while the unit identifies others. midiReceived runs on the ports' input threads (several
// at once); the rest on the identifying thread.
#pragma once

#include "devices/zulDeviceCallback.h"
#include "devices/zulMidiMessage.h"
#include "statemap/base/refptr.h"

#include <condition_variable>
#include <map>
#include <mutex>

class zulDevice;

class MidiReceiver : public zulDeviceCallback
{
public:
    MidiReceiver();
    ~MidiReceiver() override;

    // The callback a borrowed port had before (null for none): its other messages go there.
    void setPreviousCallback(zulDevice* device, zulDeviceCallback* callback);

    void processAudio(zulDevice*, int, float* const*, int, float* const*, unsigned int) override {}
    void midiReceived(zulDevice* device, int count, const zulMidiMessage* messages) override;

    // Forgets the reply not yet taken.
    void clearAnswer();
    // Waits up to `timeoutMs` for a reply and takes it; false when none arrived in time.
    bool waitForAnswer(int timeoutMs, zul::refptr<zulDevice>* device, zulMidiMessage* message);

private:
    std::mutex m_mutex;
    std::condition_variable m_answered;
    zul::refptr<zulDevice> m_device;
    zulMidiMessage m_message;
    std::map<zulDevice*, zulDeviceCallback*> m_previous;
};
