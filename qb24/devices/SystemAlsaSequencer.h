// SystemAlsaSequencer: the kernel's ALSA sequencer ("default") through libasound. Each opened
// client wraps one snd_seq_t handle. Opening may be called on any thread.
#pragma once

#include "devices/AlsaSequencer.h"

class SystemAlsaSequencer : public AlsaSequencer
{
public:
    std::unique_ptr<AlsaSequencerClient> open(int streams, int mode, int* error) override;
};
