// ZoneChannel: The zone output chain: the zone player at index 0.
// A zul::DspChain created with its own delegate over a new buffer; it differs from the other
// channel chains only in the stages its builder puts at which index. Threads as zul::DspChain.
#pragma once

#include "didiro/mixer/DspChain.h"

class ZoneChannel : public zul::DspChain
{
public:
    ZoneChannel();
    ~ZoneChannel() override;
};
