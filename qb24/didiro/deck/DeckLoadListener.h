// DeckLoadListener: a party that hears about every track loaded onto a deck (the deck's instant
// double control waits this way for the track it asked for). Called on the idle thread by the
// track deck control's last post-load task.
#pragma once

#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"

class ITrackData;

class DeckLoadListener : public virtual zul::Irefcounted
{
public:
    ~DeckLoadListener() override = default;

    // A track finished loading onto the deck (null: none).
    virtual void onTrackLoaded(const zul::refptr<ITrackData>& trackData) = 0;
};
