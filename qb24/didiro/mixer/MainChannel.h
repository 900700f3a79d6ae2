// MainChannel: The main mix chain: its sources are the delegates of all mixer channels; it carries
// the master volume, limiter, recorder and meter stages. A zul::DspChain created with its own
// delegate over a new buffer; it differs from the other channel chains only in the stages its
// builder puts at which index. Threads as zul::DspChain.
#pragma once

#include "didiro/mixer/DspChain.h"

class MainChannel : public zul::DspChain
{
public:
    MainChannel();
    ~MainChannel() override;
};
