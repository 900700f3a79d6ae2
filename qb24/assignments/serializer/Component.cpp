#include "assignments/serializer/Component.h"

namespace zulAssignments {
namespace Serializer {

namespace {
template <typename T>
void append(std::vector<T>& to, const std::vector<T>& from)
{
    to.insert(to.end(), from.begin(), from.end());
}
} // namespace

Component& Component::operator+=(const Component& other)
{
    if (&other == this) {
        const Component copy = other;
        return *this += copy;
    }
    typeName += other.typeName;
    append(properties, other.properties);
    append(functions, other.functions);
    append(children, other.children);
    append(behaviors, other.behaviors);
    append(imports, other.imports);
    return *this;
}

Property& Property::operator+=(const Property& other)
{
    if (&other == this) {
        const Property copy = other;
        return *this += copy;
    }
    name += other.name;
    type += other.type;
    value += other.value;
    object += other.object;
    append(array.items, other.array.items);
    if (valueKind == NoValue)
        valueKind = other.valueKind;
    return *this;
}

} // namespace Serializer
} // namespace zulAssignments
