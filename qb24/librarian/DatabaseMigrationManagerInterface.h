// librarian::DatabaseMigrationManagerInterface: brings one library database pair (meta and
// performance database of a librarian::Database) from its stored schema version to the target
// version through a chain of registered steps, one transaction per step, reporting progress.
// Runs entirely on the thread that opens the database; the interruptor may be cancelled from any
// thread.
#pragma once

#include "librarian/DatabaseInterruptor.h"
#include "librarian/DatabaseVersion.h"

#include <memory>

namespace librarian {

class DatabaseMigrationBase;

class DatabaseMigrationManagerInterface
{
public:
    virtual ~DatabaseMigrationManagerInterface() = default;

    // Both databases store exactly the target version (true without steps).
    virtual bool isDatabaseUpToDate(DatabaseInterruptor interruptor) = 0;
    // Every database present stores the target's major version (true without steps).
    virtual bool isDatabaseCompatible(DatabaseInterruptor interruptor) = 0;
    // Runs every pending step: 0, or the failure's code (68 no step for the stored version, 73 no
    // database, 123 unreadable version, a pass's or a commit's code).
    virtual int migrateDatabase(DatabaseInterruptor interruptor) = 0;
    virtual DatabaseVersion targetVersion() const = 0;
    // Registers a step under its from-version (replacing one there); true when the target rose.
    virtual bool addMigration(const std::shared_ptr<DatabaseMigrationBase>& step) = 0;
    // A fraction of one step operation done, reported by a running pass.
    virtual void addProgress(float increment) = 0;
    virtual void addStepProgress(float increment) = 0;
    // Runs the step of the stored version and the following ones; stepIndex counts the steps
    // already run in this migration.
    virtual int migrateFrom(unsigned stepIndex, DatabaseInterruptor interruptor) = 0;
};

} // namespace librarian
