// midiOutDevice: a MIDI output port over one writable port of the ALSA sequencer (LED and motor
// feedback to the control surface, identity requests and serial numbers to attached controllers).
// It owns a sequencer client of its own named after the device and connects its own port to the
// remote port when it is created; the connection lasts for the device's life (open and close
// change nothing). send turns one message into one sequencer event and sends it at once, without
// a queue. Created by the MIDI enumerator on the idle thread; send may be called from any thread:
// the device serialises sends, since its encoder keeps state between messages.
#pragma once

#include "devices/AlsaSequencer.h"
#include "devices/zulMidiOutDevice.h"

#include <memory>
#include <string>

class midiOutDevice : public zulMidiOutDevice
{
public:
    // The size the encoder starts with; it grows for longer System Exclusive messages.
    static constexpr std::size_t initialEncoderSize = 256;

    // `name` also names the device's sequencer client and port. A failure to open the client or
    // to connect the port is logged; the device then stays closed and send does nothing.
    midiOutDevice(const std::string& name, int remoteClient, int remotePort,
                  const std::shared_ptr<AlsaSequencer>& sequencer = AlsaSequencer::system());
    // Drops the connection and closes the client (logs when the port was never connected).
    ~midiOutDevice() override;

    std::string name() const override;
    std::string internalName() const override;
    int type() const override { return MidiOutput; }

    // No effect: answers false.
    bool close() override;
    // No effect (the port is connected from creation on): answers true.
    bool open(zulDeviceCallback* callback) override;
    void send(const zulMidiMessage& message) override;

    // Whether the port is connected.
    bool isOpen() const;
    // The device's own client number (255 when it could not be opened) and port (255 without).
    int ownClient() const;
    int ownPort() const;
    // The encoder's current buffer size.
    std::size_t encoderSize() const;

    class Implementation;

private:
    std::unique_ptr<Implementation> d;
};
