// TrackDeckControlInjection: the interface through which a track deck's audio object and its
// scratch and platter handling report scratch, ramp, nudge and paused-move transitions to the
// deck's control, feed its three accumulating counters and reach the scratch-control audio
// interface. Implemented by the track deck control. The operations run on their caller's thread
// (the audio thread for the counters, the scratch controls' threads for the transitions) and only
// send events synchronously or add to plain values.
#pragma once

#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"

#include <cstdint>

class PlayCueControlInjection;
class ScratchControlAudioInterface;

class TrackDeckControlInjection : public virtual zul::Irefcounted
{
public:
    ~TrackDeckControlInjection() override = default;

    // The deck's play/cue control under its counted interface.
    virtual zul::refptr<PlayCueControlInjection> playCueInjection() = 0;

    virtual void scratchStart() = 0;
    // The stack's scratch target (modifier slot and mode).
    virtual void setStackScratchTarget(int target, int mode) = 0;
    virtual void scratchStop() = 0;
    virtual void rampUpStart() = 0;
    virtual void rampUpStop() = 0;
    virtual void rampDownStart() = 0;
    virtual void rampDownStop() = 0;
    virtual void nudgeStart() = 0;
    virtual void nudgeStop() = 0;
    virtual void nudge(double factor) = 0;
    virtual void stopMovePaused() = 0;
    virtual void startMovePaused() = 0;

    // Accumulating counters fed by the deck's audio object (audio thread; plain adds).
    virtual void addToFirstCounter(double value) = 0;
    virtual void addToSecondCounter(double value) = 0;
    virtual void addToThirdCounter(double value) = 0;

    // Hands a 64-bit value to the scratch-control audio interface attached to the deck.
    virtual void forwardToScratchInterface(int64_t value) = 0;
    // Attaches a scratch-control audio interface to the deck (none: the control's own dummy).
    virtual void setScratchAudioInterface(ScratchControlAudioInterface* interface, int slot) = 0;
};
