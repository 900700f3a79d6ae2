// CueChannel: The cue (headphone) chain: cue mix of the main mix with the cue sends, side-chain
// receiver, metronome, cue volume, limiter and meter. A zul::DspChain created with its own delegate
// over a new buffer; it differs from the other channel chains only in the stages its builder puts
// at which index. Threads as zul::DspChain.
#pragma once

#include "didiro/mixer/DspChain.h"

class CueChannel : public zul::DspChain
{
public:
    CueChannel();
    ~CueChannel() override;
};
