// Reads JSON state files and applies them to the state map: attached to the map it restores
// properties as they are created, applies node objects onto existing subtrees and loads the
// subtree of an existing node. Runs on the idle thread (pad decks and profiles on the thread of
// the user action); not synchronised of its own.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateDeSerializerBase.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <string>

class StateMap;
class StateNode;

class StateDeSerializer : public StateDeSerializerBase
{
public:
    // `applicationVersion` empty: documents of any version are accepted.
    StateDeSerializer(const zul::refptr<StateMap>& map, const QString& applicationVersion);
    ~StateDeSerializer() override;

    // Reads the file whole (its bytes are kept) and returns its top-level object; an unreadable
    // file or a text that is not a JSON object gives an empty object (with a warning).
    QJsonObject readJsonFile(const QString& filePath);
    // Checks the document's version against the application's (a newer file is refused) and keeps
    // the document, its "data" and the root.
    bool setDocument(const QJsonObject& document);
    // Drops prefix, file version, document, root name, root and data, and detaches this reader
    // from the map when it is the attached one.
    void reset();

    // The object stored for `path` ("/A/B/C" is data["A"]["children"]["B"]["children"]["C"]);
    // empty when there is none.
    static QJsonObject findObjectForPath(const QJsonObject& data, const QString& path);

    // Restores the property at `path` from `base` (the path made relative to `prefix` first);
    // false when `base` holds no object for it.
    bool restoreProperty(const QJsonObject& base, const QString& prefix, const QString& path,
                         const State& defaultState);
    // Gives a property without translator `defaultState`, then applies the object.
    bool restorePropertyObject(const QJsonObject& object, const QString& path,
                               const State& defaultState, bool force);
    // Sets the property at `path` from a property object when the stored type matches the live one
    // (or `force`); false when it was skipped.
    bool applyPropertyObject(const QJsonObject& object, const QString& path, bool force);
    // Replaces the subtree at `path` (ending with "/") by the node object: child lists are rebuilt,
    // properties set. A malformed object (a numeric "type" at the top, a child that is not an
    // object, a node "type" that is neither text nor number, a "childorder" that is not a list of
    // texts) is refused as a whole with a warning before anything changes.
    bool applyNodeObject(const QJsonObject& object, const QString& path);

    // ---- StateDeSerializerBase
    // -------------------------------------------------------------------
    bool restoreOnCreate(const std::string& path, const State& defaultState) override;
    bool loadNode(StateNode* node, int flags, StateLoadProgress* progress, bool force) override;

    // ---- Fields
    // ----------------------------------------------------------------------------------
    QString prefix() const { return m_prefix; }
    void setPrefix(const QString& prefix) { m_prefix = prefix; }
    QString fileVersion() const { return m_fileVersion; }
    QString applicationVersion() const { return m_applicationVersion; }
    bool isLoaded() const { return m_loaded; }
    QJsonObject document() const { return m_document; }
    QJsonObject root() const { return m_root; }
    void setRoot(const QJsonObject& root) { m_root = root; }
    QString rootName() const { return m_rootName; }
    void setRootName(const QString& name) { m_rootName = name; }
    QJsonObject data() const { return m_data; }
    QByteArray fileBytes() const { return m_fileBytes; }

private:
    bool applyNodeObjectChecked(const QJsonObject& object, const QString& path);

    zul::refptr<StateMap> m_map;
    QString m_prefix;
    QString m_fileVersion;
    QString m_applicationVersion;
    bool m_loaded = false;
    QJsonObject m_document;
    QJsonObject m_root;
    QString m_rootName;
    QJsonObject m_data;
    QByteArray m_fileBytes;
};
