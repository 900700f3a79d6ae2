// QmlStatePropertyItem (QML element "StateProperty"): placed inside a StateNode item, binds to the
// property at the node's path, "/" and its name, gives that property a translator of the requested
// type when it has none yet, and exposes the translator to QML. The first binding is final. Draws
// nothing. Lives on the idle thread (QML's thread).
#pragma once

#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"
#include "statemap/qml/QmlStateNodeItem.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/Translator.h"

#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <mutex>

class QmlStatePropertyItem;

// The binding of a StateProperty item: observes the bound property and tells the item when its
// translator is set or replaced. The item holds the only strong reference and detaches itself from
// it when it is destroyed.
class QmlStatePropertyPropertyObserver : public Property::Observer, public zul::refcounted
{
public:
    QmlStatePropertyPropertyObserver(Property* property, QmlStatePropertyItem* item);

    const zul::refptr<Property>& property() const { return m_property; }

    void translatorChanged(Property* property, Translator* translator) override;
    void clearItem();

private:
    zul::refptr<Property> m_property;
    // Guarded by the mutex: cleared by the item's destructor, read by notifications on any thread.
    std::recursive_mutex m_mutex;
    QmlStatePropertyItem* m_item;
};

class QmlStatePropertyItem : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(
        int translatorType READ translatorType WRITE setTranslatorType NOTIFY translatorTypeChanged)
    Q_PROPERTY(Translator* translator READ translator NOTIFY translatorChanged)

public:
    explicit QmlStatePropertyItem(QQuickItem* parent = nullptr);
    ~QmlStatePropertyItem() override;

    QString name() const { return m_name; }
    void setName(const QString& name);
    // The bound property's type code when it has a translator, else the requested type.
    int translatorType() const;
    void setTranslatorType(int type);
    // The bound property's translator (kept alive by the property); null when unbound or without.
    Translator* translator() const;

    // The bound property, or null.
    zul::refptr<Property> boundProperty() const;

signals:
    void nameChanged(QString name);
    void translatorTypeChanged(int translatorType);
    void translatorChanged();

protected slots:
    void onParentNodeChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    friend class QmlStateNodeItem;
    void setParentNodeItem(QQuickItem* item);
    void connectParentNodeItem();
    void bindProperty();

    QString m_name;
    int m_requestedType = -1;
    zul::refptr<QmlStatePropertyPropertyObserver> m_binding;
    // Cast on each use, as in QmlStateNodeItem: an enclosing item being destroyed answers null.
    QmlStateNodeItem* parentNodeItem() const
    {
        return qobject_cast<QmlStateNodeItem*>(m_parentNodeItem.data());
    }
    QPointer<QObject> m_parentNodeItem;
};
