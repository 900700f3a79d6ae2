// LoopRollControl: the loop-roll buttons of a track deck, the node "Loop" under the deck's "Track"
// node with "QuickLoop1" ... "QuickLoop8" (held buttons, not editable until a track is loaded) and
// their labels. A held button rolls the deck (LoopRollEvents::DividerChange with its divider to the
// deck's stack; another button held meanwhile resizes the roll), letting go of the last held one
// ends the roll (divider 0). When the deck's roll modifier answers that a roll runs, the audio at
// the roll's start is asked to be pre-buffered (completion, idle thread). The buttons act on a
// track deck only. Built on the idle thread; reactions run on the thread that changed the
// property, the held list under the control's mutex.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <mutex>
#include <vector>

class DeckTypeChecker;
class TrackDeck;
namespace LoopRollEvents {
struct DividerChange;
}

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
    // Posts the divider to the deck's stack (0 ends the roll).
    void requestDivider(int divider);
    // Completion of a divider change: a running roll's start is pre-buffered.
    void onDividerChanged(LoopRollEvents::DividerChange& change);

    std::vector<zul::refptr<Property>> m_pads;
    // The buttons held, in the order they were pressed (the last one rolls).
    std::vector<int> m_held;
    std::mutex m_heldMutex;
    zul::refptr<TrackDeck> m_trackDeck;
    zul::refptr<DeckTypeChecker> m_deckType;
    const int m_deckIndex;
};
