// librarian::DatabaseMigration1_10_1_to_1_10_2: the schema migration step from 1.10.1 to 1.10.2.
// Stateless; runs on the migrating thread inside the step's transaction, on that thread's meta
// connection.
#pragma once

#include "librarian/DatabaseMigrationBase.h"

namespace librarian {

// Second pass: every track without an integer metadata row of type 12 gets one with the value 2 (a
// row there stays as it is).
class DatabaseMigration1_10_1_to_1_10_2 : public DatabaseMigrationBase
{
public:
    DatabaseMigration1_10_1_to_1_10_2() : DatabaseMigrationBase({1, 10, 1}, {1, 10, 2}) {}

    int runFirstPass(Database& database, DatabaseInterruptor interruptor,
                     DatabaseMigrationManagerInterface& manager) override;
    int runSecondPass(Database& database, DatabaseInterruptor interruptor,
                      DatabaseMigrationManagerInterface& manager) override;
};

} // namespace librarian
