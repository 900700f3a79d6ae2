// librarian::DatabaseMigration1_3_0_to_1_4_0: the schema migration step from 1.3.0 to 1.4.0.
// Stateless; runs on the migrating thread inside the step's transaction, on that thread's
// connections.
#pragma once

#include "librarian/DatabaseMigrationBase.h"

namespace librarian {

// First pass: creates CopiedTrack when the library has none. Columns are typed as a new library's
// are.
class DatabaseMigration1_3_0_to_1_4_0 : public DatabaseMigrationBase
{
public:
    DatabaseMigration1_3_0_to_1_4_0() : DatabaseMigrationBase({1, 3, 0}, {1, 4, 0}) {}

    int runFirstPass(Database& database, DatabaseInterruptor interruptor,
                     DatabaseMigrationManagerInterface& manager) override;
    int runSecondPass(Database& database, DatabaseInterruptor interruptor,
                      DatabaseMigrationManagerInterface& manager) override;
};

} // namespace librarian
