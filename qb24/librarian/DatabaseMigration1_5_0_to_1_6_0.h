// librarian::DatabaseMigration1_5_0_to_1_6_0: the schema migration step from 1.5.0 to 1.6.0.
// Stateless; runs on the migrating thread inside the step's transaction, on that thread's
// connections.
#pragma once

#include "librarian/DatabaseMigrationBase.h"

namespace librarian {

// First pass: adds Information.currentPlayedIndiciator (default 0) to both databases. Columns are
// typed as a new library's are.
class DatabaseMigration1_5_0_to_1_6_0 : public DatabaseMigrationBase
{
public:
    DatabaseMigration1_5_0_to_1_6_0() : DatabaseMigrationBase({1, 5, 0}, {1, 6, 0}) {}

    int runFirstPass(Database& database, DatabaseInterruptor interruptor,
                     DatabaseMigrationManagerInterface& manager) override;
    int runSecondPass(Database& database, DatabaseInterruptor interruptor,
                      DatabaseMigrationManagerInterface& manager) override;
};

} // namespace librarian
