// SpeedSliderDeckInterface and SpeedSliderTrackDeckInterface: what the tempo slider of a deck
// reaches of its deck. The deck control hands a new tempo to the deck's current content (track,
// sampler or pattern deck) and reports it to the deck's sync control; the track deck control answers whether a track is loaded and the
// transport runs, and applies a tempo change to the track deck. Implemented by the deck control
// and by the track deck control; called on the thread that changes the slider's properties.
#pragma once

#include "statemap/base/refcounted.h"

class SpeedSliderDeckInterface : public virtual zul::Irefcounted
{
public:
    ~SpeedSliderDeckInterface() override = default;

    // The deck's current content takes the tempo (BPM).
    virtual void handTempoToCurrentContent(double tempo) = 0;
    // The deck's sync control learns the tempo (BPM) the slider set, so that the decks synced
    // with this one and the master tempo follow.
    virtual void reportTempoToSync(double tempo) = 0;
};

class SpeedSliderTrackDeckInterface : public virtual zul::Irefcounted
{
public:
    ~SpeedSliderTrackDeckInterface() override = default;

    virtual bool hasTrackData() const = 0;
    virtual bool isRunning() const = 0;
    // The track deck plays at the tempo (BPM).
    virtual void applyTempoChange(double tempo) = 0;
};
