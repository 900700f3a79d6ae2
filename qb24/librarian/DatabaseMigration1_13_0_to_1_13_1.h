// librarian::DatabaseMigration1_13_0_to_1_13_1: the schema migration step from 1.13.0 to 1.13.1.
// Stateless; runs on the migrating thread inside the step's transaction, on that thread's meta
// connection.
#pragma once

#include "librarian/DatabaseMigrationBase.h"

namespace librarian {

// Second pass: the integer metadata of type 12 of AAC tracks becomes 2; a statement that fails
// leaves the data and does not fail the step.
class DatabaseMigration1_13_0_to_1_13_1 : public DatabaseMigrationBase
{
public:
    DatabaseMigration1_13_0_to_1_13_1() : DatabaseMigrationBase({1, 13, 0}, {1, 13, 1}) {}

    int runFirstPass(Database& database, DatabaseInterruptor interruptor,
                     DatabaseMigrationManagerInterface& manager) override;
    int runSecondPass(Database& database, DatabaseInterruptor interruptor,
                      DatabaseMigrationManagerInterface& manager) override;
};

} // namespace librarian
