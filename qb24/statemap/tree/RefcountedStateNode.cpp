#include "statemap/tree/RefcountedStateNode.h"

RefcountedStateNode::RefcountedStateNode(zul::INode* parent, const std::string& name, StateMap* map)
    : StateNode(parent, name, map, 0)
{}

RefcountedStateNode::~RefcountedStateNode() = default;
