// QmlPropertyFilter (QML element "QmlPropertyFilter"): asks the user before its property changes.
// While active, a full state or change request offered to the property is held back and
// userInputRequired() is emitted; acceptChange() sends the held state again and lets exactly that
// state through once. The item lives on the idle thread; the check runs on whatever thread offers
// the state, and userInputRequired() reaches QML on the item's thread.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/qml/QObjProperty.h"
#include "statemap/tree/PropertyFilter.h"
#include "statemap/tree/State.h"

#include <QMetaMethod>
#include <QPointer>
#include <QQuickItem>

#include <atomic>
#include <mutex>

class QmlPropertyFilter;

// The filter put on the property on behalf of the item. The item detaches itself before it goes.
class TheFilter : public Property::Filter
{
public:
    explicit TheFilter(QmlPropertyFilter* item) : m_item(item) {}

    bool checkStateOperation(StateChannel::MessageType type, const State& state) override;
    void clearItem();

private:
    // Held during a check, so that the item cannot go away under it. Recursive: a check may
    // trigger further offers to the same property on the same thread.
    std::recursive_mutex m_mutex;
    QmlPropertyFilter* m_item;
};

class QmlPropertyFilter : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QObjProperty* filterProperty READ filterProperty WRITE setFilterProperty NOTIFY
                   filterPropertyChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)

public:
    explicit QmlPropertyFilter(QQuickItem* parent = nullptr);
    ~QmlPropertyFilter() override;

    QObjProperty* filterProperty() const { return m_filterProperty.data(); }
    void setFilterProperty(QObjProperty* property);
    bool active() const { return m_active.load(); }
    void setActive(bool active);
    // The filter this item puts on its property.
    Property::Filter* filter() const { return m_filter.get(); }

public slots:
    // Sends the held offer again; it passes this filter once.
    void acceptChange();

signals:
    void filterPropertyChanged();
    void activeChanged();
    void userInputRequired();
    void changeAccepted();

private:
    friend class TheFilter;
    // The check of one offer; runs on the offering thread.
    bool checkOffer(StateChannel::MessageType type, const State& state);
    // The item's "isActive()" (a QML function counts); looked up once.
    bool lookUpIsActive();

    QPointer<QObjProperty> m_filterProperty;
    std::atomic<bool> m_active{false};
    std::once_flag m_methodOnce;
    QMetaMethod m_isActiveMethod;
    zul::refptr<TheFilter> m_filter;

    // Guards the held and the accepted offer.
    std::mutex m_offerMutex;
    int m_heldKind = 0;
    State m_heldState;
    int m_acceptedKind = 0;
    State m_acceptedState;
};
