#include "statemap/base/Node.h"

#include <algorithm>

namespace zul {

Node::Node(const std::string& name, INode* parent) : m_parent(parent), m_name(name) {}

Node::~Node()
{
    if (m_parent)
        m_parent->removeChild(this);
    removeAllChildren();
}

INode* Node::getParent() const
{
    return m_parent;
}

void Node::setParent(INode* parent)
{
    m_parent = parent;
}

std::string Node::getPath() const
{
    std::string path = m_parent ? m_parent->getPath() : std::string();
    const std::string name = getName();
    if (name.empty())
        return path;
    path += '/';
    path += name;
    return path;
}

std::string Node::getName() const
{
    return m_name;
}

void Node::setName(const std::string& name)
{
    m_name = name;
}

void Node::addChild(INode* child)
{
    m_children.push_back(child);
}

bool Node::removeChild(INode* child)
{
    const auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end())
        return false;
    if (child)
        child->setParent(nullptr);
    m_children.erase(it);
    return true;
}

bool Node::removeChild(const std::string& name)
{
    INode* found = child(name);
    if (!found)
        return false;
    return removeChild(found);
}

bool Node::hasChild(const std::string& name) const
{
    std::list<INode*> found;
    getChildren(found, name);
    return !found.empty();
}

INode* Node::child(const std::string& name) const
{
    std::list<INode*> found;
    getChildren(found, name);
    return found.empty() ? nullptr : found.front();
}

std::list<INode*> Node::findChildren(const std::string& name) const
{
    std::list<INode*> found;
    getChildren(found, name);
    return found;
}

std::list<INode::IAttribute*> Node::attributes() const
{
    return {};
}

INode::IAttribute* Node::attribute(const std::string&) const
{
    return nullptr;
}

bool Node::hasAttribute(const std::string&) const
{
    return false;
}

void Node::getChildren(std::list<INode*>& out, const std::string& name) const
{
    if (name.empty()) {
        out = m_children;
        return;
    }
    for (INode* c : m_children) {
        if (c && c->getName() == name)
            out.push_back(c);
    }
}

bool Node::clearChildren()
{
    std::list<INode*> all;
    getChildren(all, std::string());
    for (INode* c : all)
        removeChild(c);
    return true;
}

void Node::removeAllChildren()
{
    std::list<INode*> all;
    all.swap(m_children);
    for (INode* c : all) {
        if (c)
            c->setParent(nullptr);
    }
}

} // namespace zul
