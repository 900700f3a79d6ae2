// librarian::DatabaseMigration1_11_2_to_1_12_0: the schema migration step from 1.11.2 to 1.12.0.
// Stateless; runs on the migrating thread inside the step's transaction, on that thread's meta
// connection.
#pragma once

#include "librarian/DatabaseMigrationBase.h"

namespace librarian {

// First pass: adds List.ordering, numbers the lists of each kind 0, 1, 2, ... and adds the trigger
// that gives a new list the next number.
class DatabaseMigration1_11_2_to_1_12_0 : public DatabaseMigrationBase
{
public:
    DatabaseMigration1_11_2_to_1_12_0() : DatabaseMigrationBase({1, 11, 2}, {1, 12, 0}) {}

    int runFirstPass(Database& database, DatabaseInterruptor interruptor,
                     DatabaseMigrationManagerInterface& manager) override;
    int runSecondPass(Database& database, DatabaseInterruptor interruptor,
                      DatabaseMigrationManagerInterface& manager) override;
};

} // namespace librarian
