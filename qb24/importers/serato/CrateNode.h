// SeratoDB::CrateNode: one crate of the Serato crate tree that "neworder.pref" describes, with the
// way to open its crate file. Sub-crates are named "Parent%%Child"; the root has no name. Nodes
// are held by pointer so that a node's address, which its children keep as their parent, never
// changes while the tree grows or moves. Used on the importer job's thread.
#pragma once

#include "importers/serato/CrateTrackIterator.h"

#include <QtCore/QString>

#include <functional>
#include <memory>
#include <vector>

namespace SeratoDB {

class CrateNode
{
public:
    using Opener = std::function<CrateTrackIterator()>;

    CrateNode() = default;
    CrateNode(const QString& name, Opener opener, CrateNode* parent);
    CrateNode(const CrateNode&) = delete;
    CrateNode& operator=(const CrateNode&) = delete;

    // Inserts a crate by its "%%"-separated name below this node: the parts before the last name
    // the existing crates it lies in; a crate whose parent was not inserted before is dropped.
    void insert(const QString& name, const Opener& opener);
    // "%%" + name per level from the top ("%%A%%B"); empty for the root.
    QString fullPath() const;

    const QString& name() const { return m_name; }
    const CrateNode* parent() const { return m_parent; }
    const std::vector<std::unique_ptr<CrateNode>>& children() const { return m_children; }
    // A new iterator over the crate file's tracks (an invalid one for the root).
    CrateTrackIterator open() const;

private:
    QString m_name;
    Opener m_opener;
    CrateNode* m_parent = nullptr;
    std::vector<std::unique_ptr<CrateNode>> m_children;
};

} // namespace SeratoDB
