// ScratchControlAudioInterface: what a deck's scratch control hears from the deck: the transport
// state after each machine event (0 stopped, 1 stopped at once, 2 slip mode, 3 cueing, 4 playing),
// and from the track deck on the audio thread the deck tempo, the key-lock state and one call per
// audio block, plus an idle call. Reference counted: the track deck holds it by zul::refptr and a
// replaced interface is released through the garbage collector. setTransportState runs on the
// thread that drives the transport machine; tempo, setTempo, setKeyLock and processBlock on the
// audio thread (no allocation, no lock); idle on the idle thread. Every operation but
// setTransportState does nothing by default.
#pragma once

#include "statemap/base/refcounted.h"

#include <cstdint>

class ScratchControlAudioInterface : public virtual zul::Irefcounted
{
public:
    ~ScratchControlAudioInterface() override = default;

    virtual void setTransportState(int state) = 0;

    // Stores the value and hands it on to the scratch modes.
    virtual void setSharedValue(const double& value) { (void)value; }
    // The deck's key-lock state (TimeStretchingEvents::KeyLockActive).
    virtual void setKeyLock(bool keyLock) { (void)keyLock; }
    // Once per audio block: the deck's block context, the block's frame count and the deck's
    // position in beats at the start of the block.
    virtual void processBlock(void* context, int frameCount, double beatPosition)
    {
        (void)context;
        (void)frameCount;
        (void)beatPosition;
    }
    // Audio thread, after processBlock: the block's platter movements (degrees per frame) for the
    // deck's scratch modifier, or null when no scratch control moves the deck in this block.
    virtual const double* scratchMovements(uint32_t& count) const
    {
        count = 0;
        return nullptr;
    }
    // Hands a value to every scratch mode.
    virtual void notifyModes(int value) { (void)value; }
    // The deck tempo (BPM) last handed over by the track deck.
    virtual double tempo() const { return 0.0; }
    virtual void setTempo(double tempo) { (void)tempo; }
    // The deck's speed factor (its tempo over the track's own, 1.0 at normal speed).
    virtual void setSpeedFactor(double factor) { (void)factor; }
    // The deck's idle step.
    virtual void idle() {}
};
