// Translator of type code 6: the ordered list of a state node's children, each a name with a type
// text ("Node" for child nodes, empty for persistent properties). Read by QML, the state files and
// the tree models; changed only by the node code through add and remove requests. Created on the
// idle thread; reads and requests may be used on any thread.
#pragma once

#include "statemap/tree/Translator.h"

#include <QtCore/QStringList>

class ChildListTranslator : public Translator
{
    Q_OBJECT
    Q_PROPERTY(int numChildren READ numChildren NOTIFY numChildrenChanged)
    Q_PROPERTY(QStringList children READ children NOTIFY numChildrenChanged)
    Q_PROPERTY(int numEntries READ numChildren NOTIFY numChildrenChanged)
    Q_PROPERTY(QStringList entries READ children NOTIFY numChildrenChanged)

public:
    enum : int32_t { StateType = 6 };
    enum Request : int32_t {
        AddChildRequest = 1044, // int32 name size n, int32 type size t, n name bytes, t type bytes
        RemoveChildRequest = 1045, // int32 index
    };

    explicit ChildListTranslator(Property* owner);
    ~ChildListTranslator() override;

    // ---- Translator ----------------------------------------------------------------------------
    State applyRequest(const State& current, const State& request) override;
    // Emits numChildrenChanged, then the base hook.
    void onStateChanged() override;

    // ---- Operations of the node code and the state files ---------------------------------------
    // Appends an entry (also when the name is listed already), then emits numChildrenChanged.
    // A null text is stored as an absent one (size 0).
    void addChild(const char* name, const char* typeText);
    void addChild(const char* name);
    // Removes the first entry with that name and emits numChildrenChanged and childRemoved; a name
    // that is not listed changes nothing.
    void removeChild(const char* name);
    // Entry count; 0 for a list without payload, -1 for a state of another kind.
    int numChildren() const;
    // Name of entry i; a null text outside the list, an empty text for another kind.
    QString childName(int i) const;
    // Type text of entry i (empty when the entry has none); null outside the list.
    QString childType(int i) const;
    // All names in list order. (Hides QObject::children: a translator has no QObject children.)
    QStringList children() const;

public slots:
    void removeChild(QString name);
    // A child list has no JSON form: both only log a critical message and do nothing.
    void toJson(QJsonObject& json, State state) override;
    void fromJson(QJsonObject json) override;

signals:
    void numChildrenChanged();
    void childAdded(QString id);
    void childRemoved(QString id);

private:
    // The current state when it is a child list; logs the wrong-type message otherwise.
    bool readList(State& out) const;
    QString entryText(int i, bool typeText) const;
};
