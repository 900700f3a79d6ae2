#include "assignments/serializer/Component.h"

#include <algorithm>

namespace zulAssignments {
namespace Serializer {

namespace {
template <typename T>
void append(std::vector<T>& to, const std::vector<T>& from)
{
    to.insert(to.end(), from.begin(), from.end());
}
// The text without the blanks that start its lines.
std::string unindented(const std::string& text)
{
    std::string out;
    bool lineStart = true;
    for (const char c : text) {
        if (lineStart && (c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'))
            continue;
        lineStart = c == '\n';
        out += c;
    }
    return out;
}

bool sameText(const std::string& a, const std::string& b)
{
    return a == b || unindented(a) == unindented(b);
}

template <typename T, typename Same>
bool sameList(const std::vector<T>& a, const std::vector<T>& b, Same same)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same);
}

bool sameProperty(const Property& a, const Property& b)
{
    return a.name == b.name && a.type == b.type && a.valueKind == b.valueKind
        && a.isDeclaration == b.isDeclaration && a.isReadonly == b.isReadonly
        && sameText(a.value, b.value) && sameDocument(a.object, b.object)
        && sameList(a.array.items, b.array.items, sameProperty);
}

bool sameFunction(const Function& a, const Function& b)
{
    return a.name == b.name && a.arguments == b.arguments && sameText(a.body, b.body);
}

bool sameBehavior(const Behavior& a, const Behavior& b)
{
    return a.typeName == b.typeName && a.property == b.property && sameText(a.body, b.body);
}
} // namespace

bool sameDocument(const Component& a, const Component& b)
{
    return a.typeName == b.typeName && sameList(a.properties, b.properties, sameProperty)
        && sameList(a.functions, b.functions, sameFunction)
        && sameList(a.children, b.children, sameDocument)
        && sameList(a.behaviors, b.behaviors, sameBehavior)
        && sameList(a.imports, b.imports, sameText);
}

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
