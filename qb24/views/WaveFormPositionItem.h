// WaveFormPositionItem (QML "WaveFormPosition"): the item that animates a deck's play position
// for the waveform views from the deck's position property (a ring of position records). Its
// paint node, a PositionAnimationNode, is what the views read each frame. GUI thread; the node
// lives on the render thread.
#pragma once

#include <QPointer>
#include <QQuickItem>

#include "statemap/qml/QObjProperty.h"

class PositionAnimationNode;

class WaveFormPositionItem : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QObjProperty* positionProperty READ positionProperty WRITE setPositionProperty NOTIFY positionPropertyChanged)

public:
    explicit WaveFormPositionItem(QQuickItem* parent = nullptr);
    ~WaveFormPositionItem() override;

    QObjProperty* positionProperty() const { return m_positionProperty; }
    void setPositionProperty(QObjProperty* property);

    // The node of the last frame, or null before one; read during synchronisation only.
    PositionAnimationNode* animationNode() const { return m_node; }

signals:
    void positionPropertyChanged();
    // New position records are waiting.
    void positionChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    QPointer<QObjProperty> m_positionProperty;
    QMetaObject::Connection m_recordsConnection;
    // Set on the GUI thread, taken by the next synchronisation.
    bool m_propertyChanged = true;
    PositionAnimationNode* m_node = nullptr;
    QMetaObject::Connection m_invalidatedConnection;
};
