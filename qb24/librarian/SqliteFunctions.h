// The C callbacks that every library connection installs in SQLite: the busy handler, which
// waits out busy locks, and the SQL function REGEXP. SQLite calls them on the thread that runs
// the statement; they keep no state of their own (the busy handler counts its calls on the
// connection).
#pragma once

struct sqlite3_context;
struct sqlite3_value;

namespace librarian {

// Number of calls after which the busy handler gives up (600: about 55 s of waiting).
inline constexpr int kBusyHandlerCallLimit = 600;
// Longest pattern and longest text (in bytes) that REGEXP accepts.
inline constexpr int kRegexpMaxPatternBytes = 1024;
inline constexpr int kRegexpMaxTextBytes = 64 * 1024;

// connection is the DatabaseConnectionSqlite; n the number of earlier calls for this lock wait.
// n below the limit: sleeps 1 ms (n < 2), n ms (n < 100) or 100 ms, then answers non-zero (try
// again). At the limit: logs "Busy fail!" (critical, Qt's default category) and answers 0.
int sqliteBusyHandler(void* connection, int n);

// Overrides the call limit for the whole process (0 restores the default). Lets tests reach the
// give-up path without waiting a minute.
void setBusyHandlerCallLimit(int calls);
int busyHandlerCallLimit();

// X REGEXP Y: called with the pattern Y first and the text X second; 1 when the pattern matches
// the whole text (ECMAScript grammar, case-sensitive), else 0. NULL or missing arguments, a
// pattern or text above the limits and a pattern the compiler rejects end the statement with an
// SQL error; no exception reaches SQLite.
void sqliteRegexpFunction(sqlite3_context* context, int argc, sqlite3_value** argv);

} // namespace librarian
