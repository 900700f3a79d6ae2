// librarian::DatabaseMigration1_9_1_to_1_9_2: the schema migration step from 1.9.1 to 1.9.2.
// Stateless; runs on the migrating thread inside the step's transaction, on that thread's meta
// connection.
#pragma once

#include "librarian/DatabaseMigrationBase.h"

namespace librarian {

// Second pass: removes the track entries of folder lists.
class DatabaseMigration1_9_1_to_1_9_2 : public DatabaseMigrationBase
{
public:
    DatabaseMigration1_9_1_to_1_9_2() : DatabaseMigrationBase({1, 9, 1}, {1, 9, 2}) {}

    int runFirstPass(Database& database, DatabaseInterruptor interruptor,
                     DatabaseMigrationManagerInterface& manager) override;
    int runSecondPass(Database& database, DatabaseInterruptor interruptor,
                      DatabaseMigrationManagerInterface& manager) override;
};

} // namespace librarian
