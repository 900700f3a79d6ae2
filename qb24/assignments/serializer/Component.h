// The document tree of a controller's device or assignment QML file: one object declaration
// (`Component`) with its property entries, functions, behaviours, child objects and, at the root,
// the document's imports. Plain value records: copying one copies its whole subtree. Built by the
// QML reader on a controller's script thread, printed back by QmlWriter; no thread of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zulAssignments {
namespace Serializer {

struct Property;

// A list value in square brackets; only the value part of each item is used.
struct Array
{
    std::vector<Property> items;
};

// A JavaScript function of an object body. `arguments` holds the text between the parentheses
// without any white space; `body` the block with its braces.
struct Function
{
    std::string name;
    std::string arguments;
    std::string body;
};

// "Type on property { ... }".
struct Behavior
{
    std::string typeName;
    std::string property;
    std::string body;
};

struct Component
{
    std::string typeName; // empty: an empty component, written as nothing
    std::vector<Property> properties;
    std::vector<Function> functions;
    std::vector<Component> children;
    std::vector<Behavior> behaviors;
    std::vector<std::string> imports; // only the document's root carries them

    // Appends the other's type name text and the elements of each of its five lists.
    Component& operator+=(const Component& other);
};

struct Property
{
    enum ValueKind : std::int32_t {
        NoValue = -1,
        TextValue = 0,
        ObjectValue = 1,
        ArrayValue = 2,
    };

    std::string name;
    std::string type;  // declarations only
    std::string value; // source text, for TextValue
    Component object;  // for ObjectValue
    Array array;       // for ArrayValue
    std::int32_t valueKind = NoValue;
    bool isDeclaration = false;
    bool isReadonly = false;

    // Appends the other's texts, merges its object, appends its array items and takes its value
    // kind only while this one has none; the two flags stay.
    Property& operator+=(const Property& other);
};

// Whether two trees hold the same document, white space at the start of the lines of their texts
// aside (the writer re-indents every line): what a document read again after writing must give.
bool sameDocument(const Component& a, const Component& b);

} // namespace Serializer
} // namespace zulAssignments
