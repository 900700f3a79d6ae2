#include "librarian/SqliteDialect.h"

namespace librarian {
namespace sqlitedialect {

std::mutex& memoryDatabaseMutex()
{
    static std::mutex mutex;
    return mutex;
}

bool isNetworkPath(const std::string& path)
{
    return path.compare(0, sizeof(kNetworkScheme) - 1, kNetworkScheme) == 0;
}

std::string quoted(const std::string& text)
{
    std::string result;
    result.reserve(text.size() + 2);
    result += '"';
    for (char c : text) {
        if (c == '"')
            result += '"';
        result += c;
    }
    result += '"';
    return result;
}

} // namespace sqlitedialect
} // namespace librarian
