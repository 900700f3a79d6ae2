#include "statemap/qml/QmlSimplePropertyFilter.h"

QmlSimplePropertyFilter::QmlSimplePropertyFilter(QObject* parent)
    : QObject(parent), m_filter(new SimpleFilter(false))
{}

QmlSimplePropertyFilter::~QmlSimplePropertyFilter()
{
    if (m_active)
        m_filter->detach();
    m_filter.reset();
}

void QmlSimplePropertyFilter::install(QObjProperty* property)
{
    if (property && property->property())
        property->property()->addFilter(m_filter.get());
}

void QmlSimplePropertyFilter::setFilterProperty(QObjProperty* property)
{
    if (m_filterProperty.data() == property)
        return;
    if (m_active) {
        // Off the property it is on (also when that wrapper has gone), onto the new one.
        m_filter->detach();
        install(property);
    }
    m_filterProperty = property;
    emit filterPropertyChanged();
}

void QmlSimplePropertyFilter::setActive(bool active)
{
    if (m_active == active)
        return;
    if (m_filterProperty) {
        if (active)
            install(m_filterProperty.data());
        else
            m_filter->detach();
    }
    m_active = active;
    emit activeChanged();
}
