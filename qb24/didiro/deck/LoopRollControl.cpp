#include "didiro/deck/LoopRollControl.h"

#include "didiro/deck/DeckProperties.h"
#include "didiro/deck/TrackDeck.h"
#include "statemap/tree/State.h"

#include <string>

const int LoopRollControl::Dividers[ButtonCount] = {32, 24, 16, 12, 8, 6, 4, 2};
const char* const LoopRollControl::Labels[ButtonCount] = {"1/8", "1/4T", "1/4", "1/2T",
                                                          "1/2", "1T",   "1",   "2"};

LoopRollControl::LoopRollControl(StateNode* trackNode, StateMap* map, int deckIndex,
                                 zul::refptr<TrackDeck> trackDeck)
    : RefcountedStateNode(trackNode, "Loop", map), m_trackDeck(std::move(trackDeck)),
      m_deckIndex(deckIndex)
{
    incrementRefCount();
    for (int i = 0; i < ButtonCount; ++i) {
        const std::string name = "QuickLoop" + std::to_string(i + 1);
        zul::refptr<Property> pad = createProperty(
            name, State::createHoldButton(false, false, "Off", "On", false), Observe);
        deckprops::setEditable(pad, false);
        m_pads.push_back(pad);
        createProperty(name + "Label", State::makeString(Labels[i]), 0);
    }
    decrementRefCount();
}

LoopRollControl::~LoopRollControl() = default;

void LoopRollControl::stateChanged(Property* property)
{
    (void)property;
}

void LoopRollControl::setPadsEditable(bool editable)
{
    for (const zul::refptr<Property>& pad : m_pads) {
        if (deckprops::external(pad))
            deckprops::setEditable(pad, editable);
    }
}

void LoopRollControl::refreshPads()
{
    for (const zul::refptr<Property>& pad : m_pads) {
        if (deckprops::external(pad))
            pad->notifyStateChanged();
    }
}
