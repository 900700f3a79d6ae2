// zul::INode: interface of a named tree node with a parent link and ordered child links, the
// base of the property tree's state nodes and of the DSP module hierarchy. Links never own.
// Not synchronised: callers serialise structural changes against each other and readers.
#pragma once

#include "statemap/base/IObject.h"

#include <list>
#include <string>

namespace zul {

class INode : public IObject
{
public:
    // A named attribute attached to a node (the DSP modules expose their parameters so).
    class IAttribute : public IObject
    {
    };

    virtual INode* getParent() const = 0;
    // Stores the link only.
    virtual void setParent(INode* parent) = 0;
    // The parent's path, then "/" and the name unless the name is empty.
    virtual std::string getPath() const = 0;
    virtual std::string getName() const = 0;
    virtual void setName(const std::string& name) = 0;
    // Appends a link; does not touch the child's parent link.
    virtual void addChild(INode* child) = 0;
    // Removes the first link to child and clears its parent link; false if absent.
    virtual bool removeChild(INode* child) = 0;
    // Removes the first child with that name as removeChild(INode*) does; false if none.
    virtual bool removeChild(const std::string& name) = 0;
    virtual bool hasChild(const std::string& name) const = 0;
    // First child with that name, null if none.
    virtual INode* child(const std::string& name) const = 0;
    // All children with that name, in order.
    virtual std::list<INode*> findChildren(const std::string& name) const = 0;
    virtual std::list<IAttribute*> attributes() const = 0;
    virtual IAttribute* attribute(const std::string& name) const = 0;
    virtual bool hasAttribute(const std::string& name) const = 0;
    // Non-empty name: appends every child with that name to out. Empty name: out becomes a copy
    // of all children.
    virtual void getChildren(std::list<INode*>& out, const std::string& name) const = 0;
    // Removes every child through removeChild(INode*).
    virtual bool clearChildren() = 0;
};

} // namespace zul
