#include "librarian/SqliteFunctions.h"

#include "librarian/DatabaseConnectionSqlite.h"

#include <QDebug>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <string>
#include <thread>

namespace librarian {
namespace {

std::atomic<int> g_busyCallLimit{kBusyHandlerCallLimit};

void resultError(sqlite3_context* context, const std::string& message)
{
    sqlite3_result_error(context, message.c_str(), -1);
}

} // namespace

void setBusyHandlerCallLimit(int calls)
{
    g_busyCallLimit.store(calls > 0 ? calls : kBusyHandlerCallLimit);
}

int busyHandlerCallLimit()
{
    return g_busyCallLimit.load();
}

int sqliteBusyHandler(void* connection, int n)
{
    if (connection)
        static_cast<DatabaseConnectionSqlite*>(connection)->noteBusyWait();
    if (n >= g_busyCallLimit.load()) {
        qCritical() << "Busy fail!";
        return 0;
    }
    int ms = 100;
    if (n < 2)
        ms = 1;
    else if (n < 100)
        ms = n;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return n + 1;
}

void sqliteRegexpFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    static const char kInvalid[] = "SQL function regexp() called with invalid arguments.\n";
    if (argc != 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL ||
        sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        resultError(context, kInvalid);
        return;
    }
    const unsigned char* pattern = sqlite3_value_text(argv[0]);
    const int patternBytes = sqlite3_value_bytes(argv[0]);
    const unsigned char* text = sqlite3_value_text(argv[1]);
    const int textBytes = sqlite3_value_bytes(argv[1]);
    if (!pattern || !text) {
        resultError(context, kInvalid);
        return;
    }
    if (patternBytes > kRegexpMaxPatternBytes || textBytes > kRegexpMaxTextBytes) {
        resultError(context,
                    "SQL function regexp() called with a pattern or text that is too long.\n");
        return;
    }
    try {
        auto flags = std::regex::ECMAScript;
#if defined(__GLIBCXX__)
        // Matching in time proportional to text length times pattern size (no backtracking);
        // patterns with back-references are refused by the compiler in this mode.
        flags |= std::regex_constants::__polynomial;
#endif
        const char* p = reinterpret_cast<const char*>(pattern);
        const char* t = reinterpret_cast<const char*>(text);
        const std::regex expression(p, p + patternBytes, flags);
        const bool match = std::regex_match(t, t + textBytes, expression);
        sqlite3_result_int(context, match ? 1 : 0);
    } catch (const std::regex_error& error) {
        resultError(context, std::string("SQL function regexp() cannot use the pattern: ") +
                                 error.what() + "\n");
    } catch (const std::exception& error) {
        resultError(context, std::string("SQL function regexp() failed: ") + error.what() + "\n");
    } catch (...) {
        resultError(context, "SQL function regexp() failed.\n");
    }
}

} // namespace librarian
