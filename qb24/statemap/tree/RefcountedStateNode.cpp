#include "statemap/tree/RefcountedStateNode.h"

#include "statemap/tree/Property.h"

RefcountedStateNode::RefcountedStateNode(zul::INode* parent, const std::string& name, StateMap* map)
    : StateNode(parent, name, map, 0)
{}

RefcountedStateNode::~RefcountedStateNode() = default;

void RefcountedStateNode::reannounceOwnedProperties()
{
    for (const zul::refptr<Property>& property : persistentProperties())
        stateChanged(property.get());
}
