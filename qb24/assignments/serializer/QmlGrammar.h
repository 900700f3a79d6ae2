// The reader of controller QML files: a comment stripper and the grammar of the QML subset that
// device and assignment files are written in (imports, one root object, nested objects, property
// declarations and bindings, functions, "Type on property" behaviours). Script code is captured
// as text, never parsed as JavaScript. Both grammars are built per call and share nothing: any
// thread. Text is UTF-8; bytes above 0x7F are taken as they are inside strings, blocks and
// expressions, never in names.
#pragma once

#include "assignments/serializer/Component.h"

#include <cstddef>
#include <string>

namespace zulAssignments {
namespace Serializer {

// Deepest nesting of brackets and braces a document may have; deeper text is refused before
// parsing (the grammar recurses once per level).
constexpr int kMaxQmlNesting = 100;

// Removes line and block comments outside double-quoted strings (a line comment keeps its line
// feed; "/*" without "*/" stays as text). False when a double-quoted string has no closing quote:
// *errorOffset is then the offset where the closing quote was expected.
bool stripQmlComments(const std::string& text, std::string* stripped, std::size_t* errorOffset);

// Parses comment-free text into *root (replaced only on success; text after the root object is
// not read). False on a syntax error or on nesting deeper than kMaxQmlNesting; *errorOffset is
// then the offset where the expected element was tried.
bool parseQmlDocument(const std::string& text, Component* root, std::size_t* errorOffset);

} // namespace Serializer
} // namespace zulAssignments
