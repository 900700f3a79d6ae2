// ScratchControlAudioInterface: what a deck's scratch control hears from the transport: the
// transport state after each machine event (0 stopped, 1 stopped at once, 2 slip mode, 3 cueing,
// 4 playing). Held by the track deck; called on the thread that drives the transport machine.
#pragma once

class ScratchControlAudioInterface
{
public:
    virtual ~ScratchControlAudioInterface() = default;

    virtual void setTransportState(int state) = 0;
};
