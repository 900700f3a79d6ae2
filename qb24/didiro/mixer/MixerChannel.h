// MixerChannel: One deck channel of the mixer: the deck's playing stage, trim, equalizer, cue send,
// meter, volume, sweep effect, side-chain receiver, crossfader and DJ effect, at fixed indices. A
// zul::DspChain created with its own delegate over a new buffer; it differs from the other channel
// chains only in the stages its builder puts at which index. Threads as zul::DspChain.
#pragma once

#include "didiro/mixer/DspChain.h"

class MixerChannel : public zul::DspChain
{
public:
    MixerChannel();
    ~MixerChannel() override;
};
