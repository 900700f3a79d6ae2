// librarian::DatabaseMigration1_13_1_to_1_13_2: the schema migration step from 1.13.1 to 1.13.2.
// Stateless; runs on the migrating thread inside the step's transaction, on that thread's meta
// connection.
#pragma once

#include "librarian/DatabaseMigrationBase.h"

namespace librarian {

// Second pass: a track's analysed tempo, when missing, takes its tempo; a statement that fails
// leaves the data and does not fail the step.
class DatabaseMigration1_13_1_to_1_13_2 : public DatabaseMigrationBase
{
public:
    DatabaseMigration1_13_1_to_1_13_2() : DatabaseMigrationBase({1, 13, 1}, {1, 13, 2}) {}

    int runFirstPass(Database& database, DatabaseInterruptor interruptor,
                     DatabaseMigrationManagerInterface& manager) override;
    int runSecondPass(Database& database, DatabaseInterruptor interruptor,
                      DatabaseMigrationManagerInterface& manager) override;
};

} // namespace librarian
