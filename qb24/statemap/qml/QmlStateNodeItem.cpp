#include "statemap/qml/QmlStateNodeItem.h"

#include "statemap/qml/QmlStatePropertyItem.h"

QmlStateNodeItem::QmlStateNodeItem(QQuickItem* parent) : QQuickItem(parent) {}

QmlStateNodeItem::~QmlStateNodeItem()
{
    releaseEnclosedItems(this);
    m_node.reset();
    m_explicitMap.reset();
    m_parentNodeItem.clear();
}

void QmlStateNodeItem::setNodeId(const QString& nodeId)
{
    if (nodeId == m_nodeId)
        return;
    m_nodeId = nodeId;
    updateStateNode();
    emit nodeIdChanged(m_nodeId);
}

StateMap* QmlStateNodeItem::stateMap() const
{
    if (m_explicitMap)
        return m_explicitMap.get();
    if (m_node) {
        if (zul::refptr<StateMap> map = m_node->stateMap())
            return map.get(); // kept alive by the node
    }
    QmlStateNodeItem* parent = parentNodeItem();
    return parent ? parent->stateMap() : nullptr;
}

void QmlStateNodeItem::setStateMap(StateMap* stateMap)
{
    if (m_explicitMap.get() == stateMap)
        return;
    m_explicitMap = stateMap;
    updateStateNode();
    emit stateMapChanged(m_explicitMap.get());
}

void QmlStateNodeItem::updateStateNode()
{
    StateMap* map = m_nodeId.isEmpty() ? nullptr : stateMap();
    if (!map) {
        if (!m_node)
            return;
        m_node.reset();
    } else {
        QmlStateNodeItem* parent = parentNodeItem();
        StateNode* parentNode = parent ? parent->m_node.get() : nullptr;
        // A node rebuilt under the same parent leaves it first, so that the parent's child list
        // names the new node instead of refusing it as a second child of the same name.
        if (m_node && parentNode && m_node->getParent() == parentNode)
            parentNode->removeChild(m_node.get());

        zul::refptr<StateNode> node(new StateNode(parentNode, m_nodeId.toStdString(), nullptr, 0));
        if (parentNode)
            parentNode->addChild(node.get());
        node->setStateMap(map);
        m_node = node;
    }
    stateNodeUpdated();
    emit stateNodeChanged(m_node);
}

void QmlStateNodeItem::releaseEnclosedItems(QQuickItem* item)
{
    for (QQuickItem* child : item->childItems()) {
        if (auto* node = qobject_cast<QmlStateNodeItem*>(child)) {
            // Its own enclosed items belong to it.
            if (node->m_parentNodeItem == this)
                node->m_parentNodeItem.clear();
            continue;
        }
        if (auto* property = qobject_cast<QmlStatePropertyItem*>(child)) {
            if (property->m_parentNodeItem == this)
                property->m_parentNodeItem.clear();
        }
        releaseEnclosedItems(child);
    }
}

void QmlStateNodeItem::stateNodeUpdated() {}

void QmlStateNodeItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change != ItemParentHasChanged)
        return;

    QmlStateNodeItem* candidate = nullptr;
    for (QQuickItem* item = value.item; item && !candidate; item = item->parentItem())
        candidate = qobject_cast<QmlStateNodeItem*>(item);

    // The same (alive) enclosing item, or none before and none now.
    QmlStateNodeItem* current = parentNodeItem();
    if (candidate == current)
        return;

    if (current)
        disconnect(current, &QmlStateNodeItem::stateNodeChanged, this,
                   &QmlStateNodeItem::updateStateNode);
    m_parentNodeItem = candidate;
    if (candidate)
        connect(candidate, &QmlStateNodeItem::stateNodeChanged, this,
                &QmlStateNodeItem::updateStateNode, Qt::UniqueConnection);
    updateStateNode();
    emit parentNodeItemChanged(candidate);
}
