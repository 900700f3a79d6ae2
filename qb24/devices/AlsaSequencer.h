// AlsaSequencer: a MIDI sequencer that programs open clients on. system() is the kernel's ALSA
// sequencer; MemorySequencer is one that lives in the process. Opening may be called on any
// thread.
#pragma once

#include <memory>

class AlsaSequencerClient;

class AlsaSequencer
{
public:
    virtual ~AlsaSequencer() = default;

    // Opens a client with the streams SND_SEQ_OPEN_OUTPUT/INPUT/DUPLEX and the mode (0 or
    // SND_SEQ_NONBLOCK). On failure answers null and stores the negative errno in *error.
    virtual std::unique_ptr<AlsaSequencerClient> open(int streams, int mode, int* error) = 0;

    // The ALSA sequencer of the system ("default").
    static std::shared_ptr<AlsaSequencer> system();
    // The sequencer the program's MIDI ports use: system(), unless the environment variable
    // kFixtureVariable names a fixture file of controllers, whose in-process sequencer then stands
    // in for it (test hook; the same sequencer for the whole program run).
    static std::shared_ptr<AlsaSequencer> programDefault();
    static constexpr const char* kFixtureVariable = "QB24_MIDI_FIXTURE";
};
