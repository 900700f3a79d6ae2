// librarian::DatabaseMigration1_8_0_to_1_8_1: the schema migration step from 1.8.0 to 1.8.1.
// Stateless; runs on the migrating thread inside the step's transaction, on that thread's meta
// connection.
#pragma once

#include "librarian/DatabaseMigrationBase.h"

namespace librarian {

// First pass: rebuilds ListTrackList with its current definition, every row kept with its id,
// and renews the track-list views.
class DatabaseMigration1_8_0_to_1_8_1 : public DatabaseMigrationBase
{
public:
    DatabaseMigration1_8_0_to_1_8_1() : DatabaseMigrationBase({1, 8, 0}, {1, 8, 1}) {}

    int runFirstPass(Database& database, DatabaseInterruptor interruptor,
                     DatabaseMigrationManagerInterface& manager) override;
    int runSecondPass(Database& database, DatabaseInterruptor interruptor,
                      DatabaseMigrationManagerInterface& manager) override;
};

} // namespace librarian
