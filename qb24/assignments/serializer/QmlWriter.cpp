#include "assignments/serializer/QmlWriter.h"

namespace zulAssignments {
namespace Serializer {

namespace {
// An empty script value is written as its terminator alone: nothing at all would drop an array
// item, and a line feed would let the value run on into the next line.
std::string writeItem(const Property& property)
{
    if (property.valueKind == Property::TextValue && property.value.empty())
        return ";";
    return writeValue(property);
}

std::string writeProperty(const Property& property)
{
    std::string line;
    if (property.isReadonly)
        line += "readonly ";
    if (property.isDeclaration)
        line += "property " + property.type + " ";
    const std::string value = writeItem(property);
    if (!value.empty())
        line += property.name + ": " + value;
    else if (property.isDeclaration)
        line += property.name;
    else
        return std::string();
    return line + "\n";
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}
} // namespace

std::string writeComponent(const Component& component, bool withChildren, bool inlineValue)
{
    if (component.typeName.empty())
        return std::string();
    std::string text;
    for (const std::string& import : component.imports)
        text += "import " + import + "\n";
    if (!inlineValue)
        text += "\n";
    text += component.typeName + " {\n";
    for (const Property& property : component.properties)
        text += writeProperty(property);
    if (!component.functions.empty()) {
        text += "\n";
        for (const Function& function : component.functions) {
            text += "function " + function.name + "(" + function.arguments + ")";
            text += function.body.find('\n') != std::string::npos ? "\n" : " ";
            text += function.body + "\n";
        }
    }
    if (!component.behaviors.empty()) {
        text += "\n";
        for (const Behavior& behavior : component.behaviors)
            text += behavior.typeName + " on " + behavior.property + " " + behavior.body + "\n";
    }
    if (withChildren) {
        for (const Component& child : component.children)
            text += writeComponent(child, true, false);
    }
    text += inlineValue ? "}" : "}\n";
    return text;
}

std::string writeValue(const Property& property)
{
    switch (property.valueKind) {
    case Property::TextValue:
        return property.value;
    case Property::ObjectValue:
        return writeComponent(property.object, true, true);
    case Property::ArrayValue: {
        std::string text = "[ ";
        for (std::size_t i = 0; i < property.array.items.size(); ++i) {
            if (i > 0)
                text += ", ";
            text += writeItem(property.array.items[i]);
        }
        return text + "]";
    }
    default:
        return std::string();
    }
}

std::string indentByBraces(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    long depth = 0;
    bool lineStart = true;
    for (const char c : text) {
        if (lineStart) {
            if (c == '\n') {
                out += c;
                continue;
            }
            if (isBlank(c))
                continue;
            long tabs = c == '}' ? depth - 1 : depth;
            if (tabs > 0)
                out.append(static_cast<std::size_t>(tabs), '\t');
            lineStart = false;
        }
        out += c;
        if (c == '\n')
            lineStart = true;
        else if (c == '{')
            ++depth;
        else if (c == '}')
            --depth;
    }
    return out;
}

std::string toQml(const Component& component, bool withChildren)
{
    return indentByBraces(writeComponent(component, withChildren, false));
}

} // namespace Serializer
} // namespace zulAssignments
