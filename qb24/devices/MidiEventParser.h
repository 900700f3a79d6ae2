// MidiEventParser: owns one ALSA MIDI event parser, which turns sequencer events back into MIDI
// bytes (decoding, MIDI input) and MIDI bytes into sequencer events (encoding, MIDI output). Not
// synchronised: one parser belongs to one thread at a time.
#pragma once

#include <cstddef>

struct snd_midi_event;

class MidiEventParser
{
public:
    // Creates and initialises a parser whose encoding buffer holds `bufferSize` bytes (0 for a
    // parser that only decodes). A failure is logged and leaves handle() null.
    explicit MidiEventParser(std::size_t bufferSize);
    ~MidiEventParser();
    MidiEventParser(const MidiEventParser&) = delete;
    MidiEventParser& operator=(const MidiEventParser&) = delete;

    snd_midi_event* handle() const { return m_handle; }
    std::size_t bufferSize() const { return m_bufferSize; }

    // Enlarges the encoding buffer to `newSize` bytes. Answers 0 and remembers the new size, or
    // the negative ALSA error (the size stays as it was).
    int resizeBuffer(std::size_t newSize);

private:
    snd_midi_event* m_handle = nullptr;
    std::size_t m_bufferSize = 0;
};
