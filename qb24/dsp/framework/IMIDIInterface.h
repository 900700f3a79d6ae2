// zulPlugin::IMIDIInterface: the MIDI view of a module (events in, idle work). Events arrive on the
// audio thread; idle runs on the idle (main) thread.
#pragma once

namespace zulPlugin {

struct MidiEvent;

class IMIDIInterface
{
public:
    virtual ~IMIDIInterface() = default;

    // One MIDI event; 1 when the module handled it, else 0.
    virtual int processMidiEvent(MidiEvent* event) = 0;
    // An event from MIDI input `port` with the caller's flags.
    virtual int processMidiMessage(MidiEvent* event, int port, int flags) = 0;
    // Idle work on the main thread (delivers parked observer notifications).
    virtual void idle() = 0;
};

} // namespace zulPlugin
