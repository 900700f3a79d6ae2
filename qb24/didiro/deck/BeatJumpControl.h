// BeatJumpControl: the node "BeatJump" under a track deck's "Track" node with the two triggers
// "JumpBack" and "JumpForward" (observed by the control). This is the least form the track deck
// control needs (the node and its two properties); the jumps themselves come later. Built on the
// idle thread; reactions run on the thread that changed the property.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

class BeatJumpControl : public RefcountedStateNode
{
public:
    BeatJumpControl(StateNode* trackNode, StateMap* map, int deckIndex);
    ~BeatJumpControl() override;

    void stateChanged(Property* property) override;

    zul::refptr<Property> jumpBack() const { return m_jumpBack; }
    zul::refptr<Property> jumpForward() const { return m_jumpForward; }

private:
    zul::refptr<Property> m_jumpBack;
    zul::refptr<Property> m_jumpForward;
    const int m_deckIndex;
};
