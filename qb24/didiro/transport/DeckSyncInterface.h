// DeckSyncInterface: the tempo-sync side of one deck as its transport uses it: the deck's sync
// control with the didiro's sync control, the deck's sync operations and its network sync part.
// Implemented by the deck's sync control; called on the threads that drive the transport and on
// the idle thread.
#pragma once

#include "statemap/base/refcounted.h"

class DeckSyncInterface : public virtual zul::Irefcounted
{
public:
    ~DeckSyncInterface() override = default;

    // The deck's sync control reaches the didiro's sync control.
    virtual bool hasSyncControl() const = 0;
    // The transport state decides whether the tempo slider may move.
    virtual void updateSpeedSliderEnabled() = 0;
    virtual void updateAnyOtherSyncedDeckPlaying() = 0;
    virtual bool isAnyOtherSyncedDeckPlaying() const = 0;
    virtual void alignToSyncedDeck() = 0;
    // The deck's sync is on.
    virtual bool isSyncOn() const = 0;
    virtual bool isSyncAllowed() const = 0;
    virtual void enableSync() = 0;
    virtual void refreshSync() = 0;
    // The deck's tempo slider set this tempo (BPM): the sync control hands it on to the decks
    // synced with this one and to the master tempo (idle thread).
    virtual void reportDeckTempo(double tempo) = 0;
    // The sync control's state and the deck's sync mode.
    virtual int syncState() const = 0;
    virtual int syncMode() const = 0;
    // The network sync part, when the deck has one: its play-state update and transport notice.
    virtual bool hasNetworkSync() const = 0;
    virtual void updateNetworkPlayState() = 0;
    virtual void onTransportChanged() = 0;
};
