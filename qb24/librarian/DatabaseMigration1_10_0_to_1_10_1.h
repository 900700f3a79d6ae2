// librarian::DatabaseMigration1_10_0_to_1_10_1: the schema migration step from 1.10.0 to 1.10.1.
// Stateless; runs on the migrating thread inside the step's transaction, on that thread's meta
// connection.
#pragma once

#include "librarian/DatabaseMigrationBase.h"

namespace librarian {

// Second pass: adds the trigger that gives a new list without a track count the count 0.
class DatabaseMigration1_10_0_to_1_10_1 : public DatabaseMigrationBase
{
public:
    DatabaseMigration1_10_0_to_1_10_1() : DatabaseMigrationBase({1, 10, 0}, {1, 10, 1}) {}

    int runFirstPass(Database& database, DatabaseInterruptor interruptor,
                     DatabaseMigrationManagerInterface& manager) override;
    int runSecondPass(Database& database, DatabaseInterruptor interruptor,
                      DatabaseMigrationManagerInterface& manager) override;
};

} // namespace librarian
