// ScratchReceiver: the deck side that the scratch controls drive while they hold the deck's
// scratch connection: the begin and end operations of the interaction states (nudge, paused move,
// scratch, ramps), each of which sends the deck's matching event. Implemented by the track deck
// control (its operations of the same names); called on the scratch controls' threads (the
// controller's MIDI thread or the idle thread).
#pragma once

#include "statemap/base/refcounted.h"

class ScratchControlAudioInterface;

class ScratchReceiver : public virtual zul::Irefcounted
{
public:
    ~ScratchReceiver() override = default;

    // NudgeEvents::Start / NudgeEvents::Stop.
    virtual void nudgeStart() = 0;
    virtual void nudgeStop() = 0;
    // ScratchEvents::StartMovePaused / ScratchEvents::StopMovePaused (with the paused-move flag).
    virtual void startMovePaused() = 0;
    virtual void stopMovePaused() = 0;
    // ScratchEvents::Start / ScratchEvents::Stop.
    virtual void scratchStart() = 0;
    virtual void scratchStop() = 0;
    // ScratchEvents::RampUpStart / RampUpStop and RampDownStart / RampDownStop.
    virtual void rampUpStart() = 0;
    virtual void rampUpStop() = 0;
    virtual void rampDownStart() = 0;
    virtual void rampDownStop() = 0;
    // NudgeEvents::Nudge: the factor a nudged deck plays at (1 unchanged).
    virtual void setNudge(double factor) { (void)factor; }
    // Begin and end of the further interaction states 3, 4 and 5 (nothing on a track deck).
    virtual void beginInteraction(int state) { (void)state; }
    virtual void endInteraction(int state) { (void)state; }

    // The content's side of the scratch connection (ScratchControl::setContent, idle thread):
    // the interface through which scratching acts on the content's audio, and the content's own
    // placeholder interface that it gets back when the scratch control lets it go. A receiver
    // without audio of its own ignores both.
    virtual void setScratchInterface(ScratchControlAudioInterface* scratchInterface)
    {
        (void)scratchInterface;
    }
    virtual ScratchControlAudioInterface* defaultScratchInterface() { return nullptr; }
};
