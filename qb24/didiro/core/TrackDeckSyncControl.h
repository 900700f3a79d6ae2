// TrackDeckSyncControl: the per-deck sync control of a track deck. Its participant is the deck's
// TrackDeck; a deck is ready for sync once its track is loaded with complete beat data; its beat
// position and tempo come from the deck's last audio block and its speed slider. Gives the
// TrackDeck its injection for the audio side's requests. Idle thread, as DeckSyncControl.
#pragma once

#include "didiro/core/DeckSyncControl.h"

class TrackDeck;
class TrackDeckControl;

class TrackDeckSyncControl : public DeckSyncControl
{
public:
    TrackDeckSyncControl(int deckIndex, DeckControl* deck, SyncControl* syncControl,
                         zul::SyncUpdater* syncUpdater, StateMap* stateMap);
    ~TrackDeckSyncControl() override;

    zul::refptr<zul::Syncable> syncable() const override;
    // Not while the track loads; then the track must be loaded with complete beat data.
    bool isReadyForSync() const override;
    // True without an active loop, for mode 2, and for a loop whose length in beats is a whole
    // multiple of the mode's quantum (4 for mode 0, 1 for mode 1). A mode outside 0..2 is refused
    // (false) and logged.
    bool loopFitsSyncMode(int mode) const override;
    // The test on a loop of `length` beats.
    static bool loopLengthFitsMode(double length, int mode);
    bool isTrackDeck() const override { return true; }
    double beatPosition() const override;
    double deckTempo() const override;
    void postToDeck(Event* event) override;
    int keyInfo(int& record, double& factor) const override;

    zul::refptr<TrackDeckControl> trackDeckControl() const;
    zul::refptr<TrackDeck> trackDeck() const;
};
