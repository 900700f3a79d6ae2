// DeckDoubleControl: copies the complete playing state of one deck of the unit onto another deck
// (node "DeckDouble" under "/Didiro"): the destination loads the same track and takes the source's
// auto-loop size, slip mode, key lock, tempo range and speed, sync state and transport state, so
// that it goes on where the source is. A source that is no track deck, is not ready for sync or
// plays in slip mode, and a playing destination while "LockPlayingDeck" is on, are refused with the
// deck's "RejectedContentFlash". It also publishes the pair properties "CopyDeckFrom%1To%2" (held
// only: setting one starts nothing). A doubling starts through the signal doubleDeck, which
// reaches doubleDeckSlot on the control's (idle) thread. Idle thread.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <QObject>

#include <vector>

class DeckControl;
class StateMap;
class SyncControl;

class DeckDoubleControl : public QObject, public RefcountedStateNode
{
    Q_OBJECT

public:
    static constexpr int kMaximumPairs = 12;
    // The speed factor a doubled deck takes at least.
    static constexpr double kMinimumSpeed = 0.0025;
    // "TrackLoadSource" of a doubled deck (Manual).
    static constexpr int kManualLoadSource = 4;

    DeckDoubleControl(StateNode* parent, StateMap* stateMap, SyncControl* syncControl,
                      const std::vector<zul::refptr<DeckControl>>& decks);
    ~DeckDoubleControl() override;

    // The pair properties in creation order (source 1 to 2, ..., then 2 to 1, ...).
    std::vector<zul::refptr<Property>> pairProperties() const;

    // The pair properties change nothing.
    void stateChanged(Property*) override {}

signals:
    void doubleDeck(uint sourceDeckIndex, uint destinationDeckIndex);

public slots:
    // Does the doubling; indices outside the deck list, or equal ones, are ignored with a warning.
    void doubleDeckSlot(uint sourceDeckIndex, uint destinationDeckIndex);

private:
    void reject(uint deckIndex);

    zul::refptr<SyncControl> m_syncControl;
    std::vector<zul::refptr<DeckControl>> m_decks;
    zul::refptr<Property> m_pairs[kMaximumPairs];
    std::vector<zul::refptr<Property>> m_flashes;
    zul::refptr<Property> m_lockPlayingDeck;
};
