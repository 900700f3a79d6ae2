// librarian::DatabaseVersion: the schema version of a library database (major, minor, patch;
// each -1 until read). Versions order lexicographically. Plain value type.
#pragma once

#include <string>
#include <tuple>

namespace librarian {

class DatabaseVersion
{
public:
    DatabaseVersion() = default;
    DatabaseVersion(int major, int minor, int patch) : major(major), minor(minor), patch(patch) {}
    virtual ~DatabaseVersion() = default;
    DatabaseVersion(const DatabaseVersion&) = default;
    DatabaseVersion& operator=(const DatabaseVersion&) = default;

    bool isValid() const { return major >= 0 && minor >= 0 && patch >= 0; }
    std::string toString() const
    {
        return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    }

    bool operator<(const DatabaseVersion& other) const
    {
        return std::tie(major, minor, patch) < std::tie(other.major, other.minor, other.patch);
    }
    bool operator==(const DatabaseVersion& other) const
    {
        return std::tie(major, minor, patch) == std::tie(other.major, other.minor, other.patch);
    }
    bool operator!=(const DatabaseVersion& other) const { return !(*this == other); }

    int major = -1;
    int minor = -1;
    int patch = -1;
};

} // namespace librarian
