// librarian::nextNulTerminatedField: the reader of the NUL-terminated text fields of the
// messages that units exchange about shared library files. A free function on the caller's
// buffer; any thread.
#pragma once

#include <cstddef>
#include <utility>

namespace librarian {

// The field at `cursor`: from there up to the first NUL byte before `end`, or up to `end` when
// there is none (a field may be empty). The cursor moves past the NUL, or to `end`; it never
// passes `end`, and a cursor at `end` gives an empty field.
std::pair<const char*, std::size_t> nextNulTerminatedField(const char*& cursor, const char* end);

} // namespace librarian
