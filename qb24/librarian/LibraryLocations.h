// The fixed places of the library: the folder that holds a drive's databases, the mount root of
// the drives, the marker of network paths, the root names of in-memory databases, the title of
// every database's prepare list, the default date formats, the database file of each kind and
// the candidate locations of a drive's Rekordbox device export. Constants and pure helpers; any
// thread.
#pragma once

#include <QString>

#include <string>

namespace librarian {
namespace locations {

// Appended to a drive's root path: the folder that holds the drive's library databases.
inline constexpr const char kLibraryFolder[] = "/Korvel Library";
// The folder under which the unit mounts its drives (mapped under the data root on a desktop).
inline constexpr const char kMountRoot[] = "/media";
// Marks a path on another unit's drive.
inline constexpr const char kNetworkPrefix[] = "net://";
// Title of the prepare list created in a database that has none.
inline constexpr const char kPrepareListTitle[] = "Prepare";
// A database root path with exactly this text is kept as kInMemoryFolder.
inline constexpr const char kInMemoryRoot[] = ":memory:";
inline constexpr const char kInMemoryFolder[] = "memory";
// Default display formats (strftime) of the librarian.
inline constexpr const char kDateFormat[] = "%d/%m/%Y";
inline constexpr const char kTimeFormat[] = "%H:%M";
// kDateFormat, one blank and kTimeFormat.
const std::string& dateTimeFormat();

// True when path starts with the six characters "net://" ("net:" alone is a local path).
bool isNetworkPath(const std::string& path);

// The file of a database of `type` (one EDatabaseType flag) and schema type (0 meta data,
// 1 performance data) in `folder`: folder + "/" + its name ("m.db", "sp.db" ...). Empty for an
// unknown type or schema type.
std::string databaseFilePath(const std::string& folder, int type, int schemaType);

// A database path made relative to the mount root ("/media/USB1/x" gives "USB1/x"); a network
// path, and a path outside the mount root, are returned unchanged.
std::string pathRelativeToMountRoot(const std::string& path,
                                    const std::string& mountRoot = kMountRoot);

// The candidate locations of a drive's Rekordbox device export, relative to the drive's root,
// in the order they are tried.
QString rekordboxExportPath();
QString rekordboxExportAlternativePath();
// The first candidate that names an existing file below driveRoot (never a file outside the
// drive); empty when there is none.
QString findRekordboxExport(const QString& driveRoot);

} // namespace locations
} // namespace librarian
