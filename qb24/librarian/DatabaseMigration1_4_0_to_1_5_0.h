// librarian::DatabaseMigration1_4_0_to_1_5_0: the schema migration step from 1.4.0 to 1.5.0.
// Stateless; runs on the migrating thread inside the step's transaction, on that thread's
// connections.
#pragma once

#include "librarian/DatabaseMigrationBase.h"

namespace librarian {

// First pass: adds PerformanceData.hasSeratoValues (default 0). Columns are typed as a new
// library's are.
class DatabaseMigration1_4_0_to_1_5_0 : public DatabaseMigrationBase
{
public:
    DatabaseMigration1_4_0_to_1_5_0() : DatabaseMigrationBase({1, 4, 0}, {1, 5, 0}) {}

    int runFirstPass(Database& database, DatabaseInterruptor interruptor,
                     DatabaseMigrationManagerInterface& manager) override;
    int runSecondPass(Database& database, DatabaseInterruptor interruptor,
                      DatabaseMigrationManagerInterface& manager) override;
};

} // namespace librarian
