// librarian::DatabaseMigration1_11_1_to_1_11_2: the schema migration step from 1.11.1 to 1.11.2.
// Stateless; runs on the migrating thread inside the step's transaction, on that thread's meta
// connection.
#pragma once

#include "librarian/DatabaseMigrationBase.h"

namespace librarian {

// Second pass: maps the characters that drive file systems cannot hold in every track's path and
// file name to their private-use characters (already mapped paths stay).
class DatabaseMigration1_11_1_to_1_11_2 : public DatabaseMigrationBase
{
public:
    DatabaseMigration1_11_1_to_1_11_2() : DatabaseMigrationBase({1, 11, 1}, {1, 11, 2}) {}

    int runFirstPass(Database& database, DatabaseInterruptor interruptor,
                     DatabaseMigrationManagerInterface& manager) override;
    int runSecondPass(Database& database, DatabaseInterruptor interruptor,
                      DatabaseMigrationManagerInterface& manager) override;
};

} // namespace librarian
