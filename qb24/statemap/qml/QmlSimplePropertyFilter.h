// QmlSimplePropertyFilter (QML element "QmlSimplePropertyFilter"): blocks every change of its
// property while `active` is true. Lives on the idle thread.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/qml/QObjProperty.h"
#include "statemap/tree/SimpleFilter.h"

#include <QObject>
#include <QPointer>

class QmlSimplePropertyFilter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObjProperty* filterProperty READ filterProperty WRITE setFilterProperty NOTIFY
                   filterPropertyChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)

public:
    explicit QmlSimplePropertyFilter(QObject* parent = nullptr);
    ~QmlSimplePropertyFilter() override;

    QObjProperty* filterProperty() const { return m_filterProperty.data(); }
    void setFilterProperty(QObjProperty* property);
    bool active() const { return m_active; }
    void setActive(bool active);

signals:
    void filterPropertyChanged();
    void activeChanged();

private:
    void install(QObjProperty* property);

    // The filter is on the property of filterProperty exactly while active and filterProperty set.
    QPointer<QObjProperty> m_filterProperty;
    zul::refptr<SimpleFilter> m_filter;
    bool m_active = false;
};
