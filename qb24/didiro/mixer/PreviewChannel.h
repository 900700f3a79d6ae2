// PreviewChannel: The library preview chain: the preview player at index 0.
// A zul::DspChain created with its own delegate over a new buffer; it differs from the other
// channel chains only in the stages its builder puts at which index. Threads as zul::DspChain.
#pragma once

#include "didiro/mixer/DspChain.h"

class PreviewChannel : public zul::DspChain
{
public:
    PreviewChannel();
    ~PreviewChannel() override;
};
