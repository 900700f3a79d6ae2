// TrackDeckControlInterface: what the play/cue control reads of its parent, the track deck
// control: its slip mode, its slip-mode pause flag and the grid of its beat-grid control.
// Implemented by the track deck control; idle thread and the threads that drive the transport.
#pragma once

#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"

class BeatGrid;

class TrackDeckControlInterface : public virtual zul::Irefcounted
{
public:
    ~TrackDeckControlInterface() override = default;

    // The deck's "SlipMode" property is on.
    virtual bool isSlipModeOn() const = 0;
    // Set from SlipModePause events while a slip-mode pause holds the deck.
    virtual bool isSlipModePaused() const = 0;
    // The grid of the deck's beat-grid control, or null.
    virtual zul::refptr<BeatGrid> beatGridControlGrid() const = 0;
};
