#include "views/WaveFormPositionItem.h"

#include "views/PositionAnimationNode.h"

#include "statemap/qml/QObjProperty.h"
#include "statemap/translators/LockFreeRingBufferTranslator.h"

#include <QQuickWindow>

WaveFormPositionItem::WaveFormPositionItem(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(QQuickItem::ItemHasContents);
}

WaveFormPositionItem::~WaveFormPositionItem() = default;

void WaveFormPositionItem::setPositionProperty(QObjProperty* property)
{
    disconnect(m_recordsConnection);
    m_positionProperty = property;
    if (property && property->property()) {
        const auto ring = property->property()->translatorAs<LockFreeRingBufferTranslator>();
        if (ring) {
            m_recordsConnection = connect(ring.get(), &LockFreeRingBufferTranslator::changed, this,
                                          &WaveFormPositionItem::positionChanged);
        }
    }
    m_propertyChanged = true;
    emit positionPropertyChanged();
    update();
}

QSGNode* WaveFormPositionItem::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    auto* node = static_cast<PositionAnimationNode*>(oldNode);
    if (!node) {
        node = new PositionAnimationNode;
        m_propertyChanged = true;
    }
    if (m_propertyChanged) {
        m_propertyChanged = false;
        node->setPositionProperty(m_positionProperty ? m_positionProperty->property()
                                                     : zul::refptr<Property>());
    }
    m_node = node;
    return node;
}

void WaveFormPositionItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    if (change == ItemSceneChange) {
        // A node of a scene graph that is gone must not be read by the views.
        disconnect(m_invalidatedConnection);
        m_node = nullptr;
        if (value.window) {
            m_invalidatedConnection = connect(
                value.window, &QQuickWindow::sceneGraphInvalidated, this,
                [this] { m_node = nullptr; }, Qt::DirectConnection);
        }
    }
    QQuickItem::itemChange(change, value);
}
