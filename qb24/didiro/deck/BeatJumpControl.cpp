#include "didiro/deck/BeatJumpControl.h"

#include "statemap/tree/State.h"

BeatJumpControl::BeatJumpControl(StateNode* trackNode, StateMap* map, int deckIndex)
    : RefcountedStateNode(trackNode, "BeatJump", map), m_deckIndex(deckIndex)
{
    // Observers hold the node during a notification; a count held through construction keeps
    // that from releasing a node nobody owns yet.
    incrementRefCount();
    m_jumpBack = createProperty("JumpBack", State::makeActionTrigger("", ""), Observe);
    m_jumpForward = createProperty("JumpForward", State::makeActionTrigger("", ""), Observe);
    decrementRefCount();
}

BeatJumpControl::~BeatJumpControl() = default;

void BeatJumpControl::stateChanged(Property* property)
{
    (void)property;
}
