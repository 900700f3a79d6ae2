// Prints an assignment document tree (Component) back as QML text: properties first, then
// functions, behaviours and children, and an indentation pass that re-indents every line with tabs
// by brace depth. Free functions without state; any thread.
#pragma once

#include "assignments/serializer/Component.h"

#include <string>

namespace zulAssignments {
namespace Serializer {

// The component as unindented QML text; empty for an empty type name. `inlineValue`: the
// component is a property value or an array item (no empty line before, no line feed after).
std::string writeComponent(const Component& component, bool withChildren, bool inlineValue);
// The value text of a property by its value kind; empty without a value.
std::string writeValue(const Property& property);
// writeComponent (not inline) passed through the indentation pass: the form of files and of the
// text that is compiled.
std::string toQml(const Component& component, bool withChildren);
// Leading white space of every line replaced by one tab per open brace ("}" lines one fewer);
// blank lines stay empty.
std::string indentByBraces(const std::string& text);

} // namespace Serializer
} // namespace zulAssignments
