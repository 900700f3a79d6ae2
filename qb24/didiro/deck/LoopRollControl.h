// LoopRollControl: the loop-roll buttons of a track deck, the node "Loop" under the deck's "Track"
// node with "QuickLoop1" ... "QuickLoop8" (held buttons, not editable until a track is loaded) and
// their labels. This is the least form the track deck control needs (the buttons, their
// editability and their refresh after a grid change); the rolls themselves come later. Built on
// the idle thread; reactions run on the thread that changed the property.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <vector>

class TrackDeck;

class LoopRollControl : public RefcountedStateNode
{
public:
    static constexpr int ButtonCount = 8;
    // Divisions of a four-beat bar per button (a roll lasts 4 / divider beats) and the labels.
    static const int Dividers[ButtonCount];
    static const char* const Labels[ButtonCount];

    LoopRollControl(StateNode* trackNode, StateMap* map, int deckIndex,
                    zul::refptr<TrackDeck> trackDeck);
    ~LoopRollControl() override;

    void stateChanged(Property* property) override;

    // The button properties, in button order.
    const std::vector<zul::refptr<Property>>& pads() const { return m_pads; }
    // Every controller-driven button becomes editable or not.
    void setPadsEditable(bool editable);
    // Re-announces every button's state to its observers (after a grid change).
    void refreshPads();

private:
    std::vector<zul::refptr<Property>> m_pads;
    zul::refptr<TrackDeck> m_trackDeck;
    const int m_deckIndex;
};
