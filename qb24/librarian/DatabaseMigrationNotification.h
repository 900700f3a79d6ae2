// The notifications of a schema migration, posted through the librarian's zul::Notifier and
// delivered at once on the migrating thread: the progress of one database pair, and the
// progress of a drive whose databases are being prepared. Plain records.
#pragma once

#include <string>

namespace librarian {

class Database;

namespace DatabaseMigrationNotification {

struct Progress
{
    Database* database = nullptr; // valid during delivery
    float progress = 0.0f;        // 0..1: step operations done / operations of this run
};

} // namespace DatabaseMigrationNotification

namespace DeviceMigrationNotification {

struct Progress
{
    std::string devicePath; // the drive's root path
    float progress = 0.0f;  // 0..1 over the drive's databases
};

} // namespace DeviceMigrationNotification
} // namespace librarian
