// The notification of a library database being brought to the current schema version: which
// database and how far its migration has come (0 to 1). The migration posts it through the
// librarian's zul::Notifier on the migrating thread after each pass; the drive's migration and
// the start-up progress display listen. A plain record, delivered synchronously.
#pragma once

#include <memory>

namespace librarian {

class Database;

namespace DatabaseMigrationNotification {

struct Progress
{
    std::shared_ptr<Database> database;
    float progress = 0.0f;
};

} // namespace DatabaseMigrationNotification
} // namespace librarian
