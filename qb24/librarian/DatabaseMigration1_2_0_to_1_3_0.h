// librarian::DatabaseMigration1_2_0_to_1_3_0: the schema migration step from 1.2.0 to 1.3.0.
// Stateless; runs on the migrating thread inside the step's transaction, on that thread's meta
// connection.
#pragma once

#include "librarian/DatabaseMigrationBase.h"

namespace librarian {

// First pass: creates CopiedTrack when missing and rebuilds MetaData and MetaDataInteger with
// their keyed definitions, copying the rows table to table (never all in memory); rows of
// tracks that no longer exist, or that repeat a key, are left out and counted in the log.
class DatabaseMigration1_2_0_to_1_3_0 : public DatabaseMigrationBase
{
public:
    DatabaseMigration1_2_0_to_1_3_0() : DatabaseMigrationBase({1, 2, 0}, {1, 3, 0}) {}

    int runFirstPass(Database& database, DatabaseInterruptor interruptor,
                     DatabaseMigrationManagerInterface& manager) override;
    int runSecondPass(Database& database, DatabaseInterruptor interruptor,
                      DatabaseMigrationManagerInterface& manager) override;
};

} // namespace librarian
