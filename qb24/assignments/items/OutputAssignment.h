// zulAssignments::Midi::OutputAssignment ("OutputAssignment"): the native base of the scripts'
// output assignments (LEDs, colours, rings). Watches the tree properties and own properties named
// in its map `properties`, exposes the tree properties' translators on the generated object
// `propertyData`, and calls the script's "send()" whenever a watched value changes. Lives on the
// controller's script thread; tree properties may report changes on any thread, "send()" always
// runs on the item's thread and never re-enters itself.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/qml/QPropertyObserver.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QQuickItem>
#include <QVariant>

#include <atomic>

class QThreadAwareProperty;

namespace zulAssignments {
namespace Midi {

class ScriptRoot;

class OutputAssignment : public QQuickItem, public QPropertyObserver
{
    Q_OBJECT
    Q_PROPERTY(QVariant properties READ qProperties WRITE setQProperties NOTIFY qPropertiesChanged)
    Q_PROPERTY(QObject* propertyData READ propertyData NOTIFY propertyDataChanged)

public:
    explicit OutputAssignment(QQuickItem* parent = nullptr);
    ~OutputAssignment() override;

    QObject* propertyData() const { return m_propertyData; }

    // QPropertyObserver
    void translatorChanged(Property*) override {}
    void stateChanged(Property* property) override;

signals:
    void qPropertiesChanged();
    void propertyDataChanged();

public slots:
    QVariant qProperties() const { return m_properties; }
    void setQProperties(const QVariant& propertyMap);
    void _send();
    void componentComplete() override;

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    void sendIfReady();
    void stopObserving();

    QVariant m_properties;
    QList<zul::refptr<Property>> m_observedProperties;
    QPointer<ScriptRoot> m_scriptRoot;
    std::atomic<bool> m_inSend{false};
    QObject* m_propertyData = nullptr;
};

} // namespace Midi
} // namespace zulAssignments
