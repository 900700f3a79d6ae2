// The opening of a drive's library: the drive-level sequence that opens (creating when asked)
// the main database of a device in its library folder and, when that opened, its Serato and
// streaming databases, each registered with the librarian; and the registration of a mounted
// drive with the librarian that never leaves a drive registered without its main database.
// Any thread (the device search worker, the librarian controller); the librarian locks itself.
// Databases of an older schema are migrated as they open (progress in the log, AboutToMigrate
// and Migrated announced around the drive); the played indicator comes later.
#pragma once

#include <memory>
#include <string>

namespace librarian {
class Database;
class DatabaseInterruptor;
class Device;
class Librarian;
} // namespace librarian

// Opens the device's main database in the folder below its root (created when missing and
// `create` is set), then its Serato and streaming databases; answers the main database, null
// when it could not be opened (then nothing else is opened). Logs the time it took.
std::shared_ptr<librarian::Database>
openDeviceDatabases(librarian::Librarian& librarian,
                    const std::shared_ptr<librarian::Device>& device, const std::string& folder,
                    bool create, const librarian::DatabaseInterruptor& interruptor);

// The result of registering a drive.
struct DriveRegistration
{
    std::shared_ptr<librarian::Device> device; // the registered device, null when refused
    bool libraryFailed = false; // the drive's library could not be opened (it is not registered)
};

// Registers the drive whose root is drivePath (a folder directly below the librarian's mount
// root) with the librarian, creating its "Korvel Library" databases when missing. A drive that
// is registered already with its main database is answered as it is. A drive whose main
// database cannot be opened is taken out of the library again and answered as failed; a path
// that is no drive root is answered with neither.
DriveRegistration registerDriveWithLibrary(librarian::Librarian& librarian,
                                           const std::string& drivePath);
