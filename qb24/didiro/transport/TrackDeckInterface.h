// TrackDeckInterface: what the transport of a track deck uses of the deck's audio object: its
// event manager, its beat reader, its scratch-control audio interface and its sync position
// adjustment. Implemented by the track deck; reference counted; called on the idle thread and on
// the threads that drive the transport.
#pragma once

#include "statemap/base/refcounted.h"

#include <memory>

class BeatAudioReaderBase;
class EventManager;
class ScratchControlAudioInterface;

class TrackDeckInterface : public virtual zul::Irefcounted
{
public:
    ~TrackDeckInterface() override = default;

    virtual EventManager& eventManager() = 0;
    // The current beat reader; may be empty.
    virtual std::shared_ptr<BeatAudioReaderBase> beatReader() const = 0;
    // May be null.
    virtual ScratchControlAudioInterface* scratchControlAudioInterface() = 0;
    // The cue position (beats) as the deck's sync interface adjusts it for a cue jump in sync
    // mode 2 while no other synced deck plays.
    virtual double syncAdjustedCuePosition(double beat) = 0;
};
