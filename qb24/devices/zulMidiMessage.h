// zulMidiMessage: the bytes of one MIDI message (status byte first; a System Exclusive message
// runs from 0xF0 to 0xF7) and the time it arrived. A plain value that may be copied between
// threads: MIDI input threads, controller-script threads and the idle thread.
#pragma once

#include <QMetaType>

#include <cstddef>
#include <vector>

class zulMidiMessage
{
public:
    zulMidiMessage() = default;
    // Copies `length` bytes; the timestamp is 0.
    zulMidiMessage(const unsigned char* data, std::size_t length);

    // The first byte, null when the message is empty.
    const unsigned char* data() const { return bytes.empty() ? nullptr : bytes.data(); }

    // Classification by the status byte; every one answers false for an empty message.
    bool isSysEx() const;
    // Note on with a velocity byte that is present and not 0.
    bool isNoteOn() const;
    // Note off, or note on with a velocity byte that is present and 0.
    bool isNoteOff() const;
    bool isControlChange() const;
    bool isPolyPressure() const;
    // The channel (0..15) of the status byte; 0 when empty.
    int channel() const;

    // Registers the type with Qt's meta-type system under the name "zulMidiMessage" so that
    // messages can travel through queued invocations. Safe to call more than once.
    static int registerMetaType();

    std::vector<unsigned char> bytes;
    // Seconds of the raw monotonic clock (see midiInDevice::currentTimestamp); 0 when not set.
    double timestamp = 0.0;
};

Q_DECLARE_METATYPE(zulMidiMessage)
