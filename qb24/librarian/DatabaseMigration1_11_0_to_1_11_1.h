// librarian::DatabaseMigration1_11_0_to_1_11_1: the schema migration step from 1.11.0 to 1.11.1.
// Stateless; runs on the migrating thread inside the step's transaction, on that thread's
// performance connection.
#pragma once

#include "librarian/DatabaseMigrationBase.h"

namespace librarian {

// Second pass: adds PerformanceData.hasTraktorValues (default 0).
class DatabaseMigration1_11_0_to_1_11_1 : public DatabaseMigrationBase
{
public:
    DatabaseMigration1_11_0_to_1_11_1() : DatabaseMigrationBase({1, 11, 0}, {1, 11, 1}) {}

    int runFirstPass(Database& database, DatabaseInterruptor interruptor,
                     DatabaseMigrationManagerInterface& manager) override;
    int runSecondPass(Database& database, DatabaseInterruptor interruptor,
                      DatabaseMigrationManagerInterface& manager) override;
};

} // namespace librarian
