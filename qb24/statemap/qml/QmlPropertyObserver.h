// QmlPropertyObserver (QML element "QmlPropertyObserver"): watches the properties at a list of
// paths and emits propertyStateChanged(path) whenever one of them changes. Lives on the idle
// thread (QML's thread); changes made on other threads are announced there through the event loop.
#pragma once

#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/StateMap.h"

#include <QQuickItem>
#include <QStringList>

#include <mutex>

class QmlPropertyObserver;

// The observer registered with the watched properties on behalf of the item. The item holds the
// only strong reference and detaches itself from it when it is destroyed.
class QmlPropertyObserverInternal : public Property::Observer, public zul::refcounted
{
public:
    explicit QmlPropertyObserverInternal(QmlPropertyObserver* item) : m_item(item) {}

    void stateChanged(Property* property) override;
    void clearItem();

private:
    std::recursive_mutex m_mutex;
    QmlPropertyObserver* m_item;
};

class QmlPropertyObserver : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QStringList paths READ paths WRITE setPaths NOTIFY pathsChanged)
    Q_PROPERTY(StateMap* stateMap READ stateMap WRITE setStateMap NOTIFY stateMapChanged)

public:
    explicit QmlPropertyObserver(QQuickItem* parent = nullptr);
    ~QmlPropertyObserver() override;

    QStringList paths() const { return m_paths; }
    void setPaths(const QStringList& paths);
    StateMap* stateMap() const { return m_stateMap.get(); }
    void setStateMap(StateMap* stateMap);

signals:
    void pathsChanged();
    void stateMapChanged();
    void propertyStateChanged(QString path);

private:
    friend class QmlPropertyObserverInternal;
    // Called by the inner observer on the thread that changed the property.
    void onPropertyStateChanged(const QString& path);

    QStringList m_paths;
    zul::refptr<StateMap> m_stateMap;
    zul::refptr<QmlPropertyObserverInternal> m_observer;
};
