#include "statemap/bridges/PropertyPathTail.h"

#include "statemap/tree/Property.h"

QString propertyPathTail(const zul::refptr<Property>& property)
{
    if (!property)
        return QString();
    const std::string path = property->path();
    const std::size_t slash = path.rfind('/');
    return QString::fromStdString(slash == std::string::npos ? path : path.substr(slash));
}
