// The names under which SQLite result codes appear in the library's log. Any thread.
#pragma once

#include <string>

namespace librarian {

// SQLite's own name of the code; for an extended code missing from the table the name of its
// primary code; otherwise "SQLITE_UNKNOWN(<code>)".
std::string sqliteResultCodeName(int code);

} // namespace librarian
