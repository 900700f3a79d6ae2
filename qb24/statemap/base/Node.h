// zul::Node: the standard named tree node. It keeps its links consistent but owns neither its
// parent nor its children: a destroyed node unhooks itself from its parent and its children.
// Not synchronised: callers serialise structural changes against each other and readers.
// A subclass that overrides one removeChild overload should bring the other in with
// "using zul::Node::removeChild;".
#pragma once

#include "statemap/base/INode.h"

namespace zul {

class Node : public INode
{
public:
    explicit Node(const std::string& name = std::string(), INode* parent = nullptr);
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    // Detaches from the parent (its removeChild) and clears the parent link of every child.
    ~Node() override;

    INode* getParent() const override;
    void setParent(INode* parent) override;
    std::string getPath() const override;
    std::string getName() const override;
    void setName(const std::string& name) override;
    void addChild(INode* child) override;
    bool removeChild(INode* child) override;
    bool removeChild(const std::string& name) override;
    bool hasChild(const std::string& name) const override;
    INode* child(const std::string& name) const override;
    std::list<INode*> findChildren(const std::string& name) const override;
    std::list<IAttribute*> attributes() const override;
    IAttribute* attribute(const std::string& name) const override;
    bool hasAttribute(const std::string& name) const override;
    void getChildren(std::list<INode*>& out, const std::string& name) const override;
    bool clearChildren() override;

    // Unhooks every child (clears its parent link, drops the link) without calling the virtual
    // removeChild. For destructors of subclasses.
    void removeAllChildren();

    std::size_t childCount() const { return m_children.size(); }

private:
    std::list<INode*> m_children;
    INode* m_parent;
    std::string m_name;
};

} // namespace zul
