// RefcountedStateNode: the state node most controls derive from. It does not add itself to its
// parent when it is built (the control links it later). Same threads as StateNode.
#pragma once

#include "statemap/tree/StateNode.h"

class RefcountedStateNode : public StateNode
{
public:
    RefcountedStateNode(zul::INode* parent, const std::string& name, StateMap* map);
    ~RefcountedStateNode() override;

    // Hands every owned property (created Persistent), in creation order, to the node's own
    // stateChanged as if it had just changed: a control calls it at the end of its construction
    // so that the initial or restored values take effect through its ordinary change handling.
    void reannounceOwnedProperties();
};
