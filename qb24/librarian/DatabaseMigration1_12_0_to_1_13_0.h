// librarian::DatabaseMigration1_12_0_to_1_13_0: the schema migration step from 1.12.0 to 1.13.0.
// Stateless; runs on the migrating thread inside the step's transaction, on that thread's meta
// connection.
#pragma once

#include "librarian/DatabaseMigrationBase.h"

namespace librarian {

// First pass: creates the table InternalDatabase.
class DatabaseMigration1_12_0_to_1_13_0 : public DatabaseMigrationBase
{
public:
    DatabaseMigration1_12_0_to_1_13_0() : DatabaseMigrationBase({1, 12, 0}, {1, 13, 0}) {}

    int runFirstPass(Database& database, DatabaseInterruptor interruptor,
                     DatabaseMigrationManagerInterface& manager) override;
    int runSecondPass(Database& database, DatabaseInterruptor interruptor,
                      DatabaseMigrationManagerInterface& manager) override;
};

} // namespace librarian
