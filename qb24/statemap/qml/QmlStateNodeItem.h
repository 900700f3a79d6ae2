// QmlStateNodeItem (QML element "StateNode"): builds a branch of the property tree from QML.
// Creates a StateNode named after its nodeId as a child of the node of the nearest enclosing
// StateNode item, in the state map that applies to it, and makes a fresh node whenever any of these
// changes. Draws nothing. Lives on the idle thread (QML's thread).
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/StateMap.h"
#include "statemap/tree/StateNode.h"

#include <QPointer>
#include <QQuickItem>
#include <QString>

class QmlStateNodeItem : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QString nodeId READ nodeId WRITE setNodeId NOTIFY nodeIdChanged)
    Q_PROPERTY(StateMap* stateMap READ stateMap WRITE setStateMap NOTIFY stateMapChanged)

public:
    explicit QmlStateNodeItem(QQuickItem* parent = nullptr);
    ~QmlStateNodeItem() override;

    QString nodeId() const { return m_nodeId; }
    void setNodeId(const QString& nodeId);
    // The effective map: the explicit one, else the map of the item's own node, else the effective
    // map of the enclosing StateNode item; null when there is none.
    StateMap* stateMap() const;
    void setStateMap(StateMap* stateMap);

    // The node this item made last (null while unbound).
    const zul::refptr<StateNode>& stateNode() const { return m_node; }
    // The nearest enclosing StateNode item; null when there is none or it is being destroyed.
    QmlStateNodeItem* parentNodeItem() const
    {
        return qobject_cast<QmlStateNodeItem*>(m_parentNodeItem.data());
    }

signals:
    void nodeIdChanged(QString nodeId);
    void stateMapChanged(StateMap* stateMap);
    void stateNodeChanged(zul::refptr<StateNode> stateNode);
    void parentNodeItemChanged(QmlStateNodeItem* parentNodeItem);

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    // Runs after every replacement of the node, before stateNodeChanged is emitted.
    virtual void stateNodeUpdated();

private slots:
    void updateStateNode();

private:
    // Makes the items enclosed by this one forget it (from its destructor, before the QQuickItem
    // part unhooks them and they look for their enclosing item again).
    void releaseEnclosedItems(QQuickItem* item);

    QString m_nodeId;
    zul::refptr<StateMap> m_explicitMap;
    zul::refptr<StateNode> m_node;
    // Kept as a plain QObject guard and cast on each use: while an enclosing item is being
    // destroyed (its children are unhooked from inside the QQuickItem destructor) it no longer
    // answers as a QmlStateNodeItem.
    QPointer<QObject> m_parentNodeItem;
};
