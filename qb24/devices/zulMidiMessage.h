// zulMidiMessage: the bytes of one MIDI message (status byte first; a System Exclusive message
// runs from 0xF0 to 0xF7) and the time it arrived. A plain value that may be copied between
// threads: MIDI input threads, controller-script threads and the idle thread.
#pragma once

#include <QMetaType>

#include <cstddef>
#include <string>
#include <vector>

class zulMidiMessage
{
public:
    zulMidiMessage() = default;
    // Copies `length` bytes; the timestamp is 0.
    zulMidiMessage(const unsigned char* data, std::size_t length);
    // A three-byte channel message (status with the channel ORed in, two data bytes).
    zulMidiMessage(unsigned char status, unsigned char data1, unsigned char data2);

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

    // Whether this System Exclusive message matches a response pattern: white-space separated
    // byte tokens, each a hexadecimal number of at most 16 bits ("0x" allowed, the low byte
    // counts) or "??"; a token of value FF matches any byte. Token i is compared with byte i + 1
    // (after the leading F0); the bytes after the pattern are not looked at. No match for a
    // message that does not start with F0, a pattern with more tokens than the message length
    // minus 2, a token that is neither, or an empty pattern. White space at the end is ignored.
    bool matchesPattern(const std::string& pattern) const;

    // Registers the type with Qt's meta-type system under the name "zulMidiMessage" so that
    // messages can travel through queued invocations. Safe to call more than once.
    static int registerMetaType();

    std::vector<unsigned char> bytes;
    // Seconds of the raw monotonic clock (see midiInDevice::currentTimestamp); 0 when not set.
    double timestamp = 0.0;
};

Q_DECLARE_METATYPE(zulMidiMessage)

// The bytes as text: per byte "0x", two lower-case hexadecimal digits and a blank ("0xf0 0x7e ");
// empty for no bytes. Used in logs and for the identity reply attribute "InquiryResponse".
std::string toHexString(const std::vector<unsigned char>& bytes);
std::string toHexString(const zulMidiMessage& message);
// A System Exclusive message from white-space separated hexadecimal byte tokens ("0x" allowed,
// the low 8 bits of each count): used as they are when they start with F0 or end with F7,
// otherwise wrapped in F0 ... F7. A text without tokens, with a token that is not hexadecimal, or
// that gives the single byte F0 or F7, gives F0 F7. The timestamp is 0.
zulMidiMessage sysExFromHexString(const std::string& text);
