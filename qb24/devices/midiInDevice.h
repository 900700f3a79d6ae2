// midiInDevice: a MIDI input port over one readable port of the ALSA sequencer (a port of the
// control surface or of an attached controller). It owns a sequencer client of its own named
// after the device, a timestamping queue and, while open, a connection from the remote port to
// its own port and a real-time input thread (pinned to CPU 0) that decodes every sequencer event
// into a time-stamped zulMidiMessage and delivers it to the callback that opened the device, one
// message per call. Created by the MIDI enumerator; open and close run on the caller's thread
// (the idle thread), never on the device's own input thread.
#pragma once

#include "devices/AlsaSequencer.h"
#include "devices/zulMidiInDevice.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

class midiInDevice : public zulMidiInDevice
{
public:
    // The longest System Exclusive message the device reassembles; a longer one is dropped whole.
    static constexpr std::size_t maxSysExSize = 64 * 1024;

    // `name` also names the device's sequencer client and port. Opening the client, its wake-up
    // pipe or its queue may fail; that is logged and open() then answers false.
    midiInDevice(const std::string& name, int remoteClient, int remotePort,
                 const std::shared_ptr<AlsaSequencer>& sequencer = AlsaSequencer::system());
    // Closes an open device first.
    ~midiInDevice() override;

    std::string name() const override;
    std::string internalName() const override;
    int type() const override { return MidiInput; }

    // Null callback, already open or a failure in connecting the port: false.
    bool open(zulDeviceCallback* callback) override;
    // Stops the input thread and removes the port; once it returns no delivery is in progress
    // and none will start. False when the device was not open.
    bool close() override;
    zulDeviceCallback* callback() const override;

    bool isOpen() const;
    // The device's own sequencer client number; 255 when the client could not be opened.
    int ownClient() const;
    // The device's own port number while open; 255 otherwise.
    int ownPort() const;

    // Seconds of CLOCK_MONOTONIC_RAW in steps of 65,536 ns, the clock of every message's
    // timestamp.
    static double currentTimestamp();

    class Implementation;

private:
    std::unique_ptr<Implementation> d;
    std::atomic<zulDeviceCallback*> m_callback{nullptr};
};
