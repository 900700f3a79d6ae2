// librarian::ListStructureNode: one list of a database's list tree held in memory (the list
// tree reading builds it; jobs and importers walk and destroy it). A node shares its List row
// and owns the nodes of the lists directly below it; the parent pointer is a back reference.
// A tree is owned through its root and used by one thread at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace librarian {

class List;

class ListStructureNode
{
public:
    // A node without children; `list` is empty at the root of a tree.
    ListStructureNode(std::shared_ptr<List> list, ListStructureNode* parent);
    ListStructureNode(const ListStructureNode&) = delete;
    ListStructureNode& operator=(const ListStructureNode&) = delete;
    // Destroys the children (depth first, in the order they were added; null entries are
    // skipped), then releases the list. The parent is not touched.
    virtual ~ListStructureNode();

    // Takes ownership of child; a pointer already held is not added again.
    void addChild(ListStructureNode* child);
    // Whether a child's list has that title (byte for byte); a child without a list has the
    // empty title, empty entries are skipped.
    bool hasChildWithTitle(const std::string& title) const;

    const std::shared_ptr<List>& list() const { return m_list; }
    ListStructureNode* parent() const { return m_parent; }
    const std::vector<ListStructureNode*>& children() const { return m_children; }

private:
    std::shared_ptr<List> m_list;
    std::vector<ListStructureNode*> m_children;
    ListStructureNode* m_parent;
};

} // namespace librarian
