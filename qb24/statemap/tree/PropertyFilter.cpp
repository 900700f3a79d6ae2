#include "statemap/tree/PropertyFilter.h"

bool Property::Filter::detach()
{
    zul::refptr<Property> property = m_property.lock();
    if (!property) {
        m_property.reset();
        return false;
    }
    property->removeFilter(this);
    m_property.reset();
    return true;
}

void Property::Filter::setProperty(Property* property)
{
    m_property = property;
}

zul::refptr<Property> Property::Filter::property() const
{
    return m_property.lock();
}
