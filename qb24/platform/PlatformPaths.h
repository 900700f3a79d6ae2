// Maps the unit's absolute paths ("/media/...", "/sys/...", "/proc/...", "/dev/...", "/tmp/...")
// under a root prefix, so that a desktop run keeps its data in a local folder and tests point
// them at fixture trees. The prefix comes from the environment variable QB24_ROOT (empty on the
// unit, where every path stays as it is). Thread-safe.
#pragma once

#include <QString>

namespace platform {

class PlatformPaths
{
public:
    // The environment variable that holds the root prefix.
    static constexpr const char* kRootVariable = "QB24_ROOT";

    // The current root prefix without a trailing slash; empty when paths are used as they are.
    static QString root();
    // Replaces the root prefix (tests; the program takes it from the environment).
    static void setRoot(const QString& root);
    // The path under which the unit path is found here. Relative paths and paths already under
    // the root are returned unchanged.
    static QString map(const QString& unitPath);
    // The unit path for a path under the root prefix (the inverse of map); other paths unchanged.
    static QString unmap(const QString& localPath);
};

} // namespace platform
