// AutoPlayControlInterface: what a deck's transport asks of the auto-play control: whether
// auto-play runs for a deck, its source, and moving to the next or previous track. Implemented by
// the auto-play control; idle thread.
#pragma once

#include "statemap/base/refcounted.h"

#include <QString>

class AutoPlayControlInterface : public virtual zul::Irefcounted
{
public:
    ~AutoPlayControlInterface() override = default;

    virtual bool isAutoPlayActive(int deckIndex) const = 0;
    virtual void refreshSource() = 0;
    // The source is a track collection that reports itself complete and holds exactly one track.
    virtual bool isSourceSingleTrackCollection() const = 0;
    virtual void advance(int deckIndex, bool forward, bool forcePlay) = 0;
    // A track finished loading on the deck (called queued on the idle thread).
    virtual void fileLoaded(int deckIndex, const QString& path) = 0;
    // Forgets the deck's load under way and the track it last had rejected.
    virtual void clearEntries(int deckIndex) = 0;
};
