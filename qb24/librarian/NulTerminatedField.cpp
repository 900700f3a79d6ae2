#include "librarian/NulTerminatedField.h"

#include <cstring>

namespace librarian {

std::pair<const char*, std::size_t> nextNulTerminatedField(const char*& cursor, const char* end)
{
    const char* start = cursor;
    if (!start || !end || start >= end) {
        cursor = end;
        return {end, 0};
    }
    const auto length = static_cast<std::size_t>(end - start);
    const void* nul = std::memchr(start, '\0', length);
    if (!nul) {
        cursor = end;
        return {start, length};
    }
    const char* at = static_cast<const char*>(nul);
    cursor = at + 1;
    return {start, static_cast<std::size_t>(at - start)};
}

} // namespace librarian
