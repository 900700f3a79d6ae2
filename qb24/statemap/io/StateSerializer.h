// Writes snapshots of subtrees of the state map as JSON state files: for every node its ordered
// child list, for every property its State in its translator's JSON form. Runs on the calling
// thread (the idle thread at teardown, the user's thread for pad decks and profiles).
#pragma once

#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

class StateMap;
class StateTransformer;

class StateSerializer : public zul::refcounted
{
public:
    // `transformer` may be null; it is not owned.
    StateSerializer(const zul::refptr<StateMap>& map, StateTransformer* transformer);
    ~StateSerializer() override;

    // Writes the paths (each ending with "/", node and property paths alike) into one state file,
    // replacing it atomically. False, with the file untouched, when the list is empty, a path
    // cannot be written, or the file cannot be written.
    bool writeFile(const QString& filePath, const QStringList& paths, const QString& version);

    // The document writeFile stores: {"info": {"version"}, "data": {...}}; `ok` tells whether every
    // path could be written (false for an empty list).
    QJsonObject buildDocument(const QStringList& paths, const QString& version, bool* ok);

    // Adds the object of one path to `parent` under the path's last name. A path whose text before
    // its final "/" is a property writes that property; any other path a node. False only when a
    // node's child list is not a child list.
    virtual bool serializePath(QJsonObject& parent, const QString& path, const QString& typeText);

protected:
    // Writes the node at `path` (ending with "/") with its child list and children.
    bool serializeNode(QJsonObject& parent, const QString& path, const QString& typeText);

private:
    zul::refptr<StateMap> m_map;
    StateTransformer* m_transformer;
};
