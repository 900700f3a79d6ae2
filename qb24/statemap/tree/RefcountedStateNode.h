// RefcountedStateNode: the state node most controls derive from. It does not add itself to its
// parent when it is built (the control links it later). Same threads as StateNode.
#pragma once

#include "statemap/tree/StateNode.h"

class RefcountedStateNode : public StateNode
{
public:
    RefcountedStateNode(zul::INode* parent, const std::string& name, StateMap* map);
    ~RefcountedStateNode() override;
};
