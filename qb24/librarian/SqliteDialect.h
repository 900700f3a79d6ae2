// The SQL dialect constants of the library's SQLite connections: quoting texts, the storage
// formats of dates, the integrity answer, the statement-cache name of the connection's own
// statements, the LIKE escape candidates and the name of the program's SQLite VFS. Read-only
// after load; any thread.
#pragma once

#include <mutex>
#include <string>

namespace librarian {
namespace sqlitedialect {

// Quotes text literals and identifiers in generated expressions (a double quote).
inline constexpr const char kStringQuote[] = "\"";
// Put around column names in CREATE TABLE texts and their key clauses.
inline constexpr const char kIdentifierOpen[] = "[";
inline constexpr const char kIdentifierClose[] = "]";
// SQL string concatenation; written with one blank on each side.
inline constexpr const char kConcatenationOperator[] = "||";
// strftime formats of dates and times that are compared or sorted as text.
inline constexpr const char kSortableDateFormat[] = "%Y%m%d";
inline constexpr const char kSortableDateTimeFormat[] = "%Y%m%d%H%M%S";
// Display formats used while no librarian gives its own.
inline constexpr const char kDefaultDateFormat[] = "%d/%m/%Y";
inline constexpr const char kDefaultDateTimeFormat[] = "%d/%m/%Y %H:%M";
// The LIKE wildcard.
inline constexpr const char kLikeWildcard[] = "%";
// The one answer of "PRAGMA integrity_check" that means the database is sound.
inline constexpr const char kIntegrityAnswer[] = "ok";
// Cache-key name of the connection's own statements ("SELECT 1" has the number 52).
inline constexpr const char kStatementCacheName[] = "DatabaseConnectionSqlite";
// Characters tried, in order, as the escape character of a LIKE pattern; the first is a
// backslash and the third is the two-byte character U+00A7.
inline constexpr const char kLikeEscapeCandidates[] =
    "\\!\xC2\xA7$&/()=*+?!abcdefghaijklmnopqrstuvwxyz";
// The LIKE escape text that the multi-database connection answers.
inline constexpr const char kMultipleConnectionEscape[] = "\\";
// Name under which the program's own SQLite VFS is registered.
inline constexpr const char kVfsName[] = "NetworkVirtualFilesystem";
// Prefix of paths on other units' drives.
inline constexpr const char kNetworkScheme[] = "net://";

// Held while the next number of the shared in-memory database names is taken.
std::mutex& memoryDatabaseMutex();

// True when the path names a database on another unit ("net://...").
bool isNetworkPath(const std::string& path);

// Doubles every double quote of text and puts it between double quotes: SQLite's own quoting of
// an identifier (and of a double-quoted literal), so outside text cannot end the token.
std::string quoted(const std::string& text);

} // namespace sqlitedialect
} // namespace librarian
