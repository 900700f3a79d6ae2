#include "librarian/ListStructureNode.h"

#include "librarian/List.h"

#include <algorithm>

namespace librarian {

ListStructureNode::ListStructureNode(std::shared_ptr<List> list, ListStructureNode* parent)
    : m_list(std::move(list)), m_parent(parent)
{}

ListStructureNode::~ListStructureNode()
{
    for (ListStructureNode* child : m_children) {
        if (child)
            delete child;
    }
    m_children.clear();
    m_children.shrink_to_fit();
    m_list.reset();
}

void ListStructureNode::addChild(ListStructureNode* child)
{
    if (std::find(m_children.begin(), m_children.end(), child) == m_children.end())
        m_children.push_back(child);
}

bool ListStructureNode::hasChildWithTitle(const std::string& title) const
{
    for (const ListStructureNode* child : m_children) {
        if (!child)
            continue;
        const std::string childTitle = child->m_list ? child->m_list->title.getValue() : "";
        if (childTitle == title)
            return true;
    }
    return false;
}

} // namespace librarian
