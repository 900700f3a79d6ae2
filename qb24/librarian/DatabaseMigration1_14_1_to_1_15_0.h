// librarian::DatabaseMigration1_14_1_to_1_15_0: the schema migration step from 1.14.1 to 1.15.0.
// Stateless; runs on the migrating thread inside the step's transaction, on that thread's meta
// connection.
#pragma once

#include "librarian/DatabaseMigrationBase.h"

namespace librarian {

// First pass: adds List.isExplicitlyExported (default 0). Second pass: crates are marked
// exported, every other list not.
class DatabaseMigration1_14_1_to_1_15_0 : public DatabaseMigrationBase
{
public:
    DatabaseMigration1_14_1_to_1_15_0() : DatabaseMigrationBase({1, 14, 1}, {1, 15, 0}) {}

    int runFirstPass(Database& database, DatabaseInterruptor interruptor,
                     DatabaseMigrationManagerInterface& manager) override;
    int runSecondPass(Database& database, DatabaseInterruptor interruptor,
                      DatabaseMigrationManagerInterface& manager) override;
};

} // namespace librarian
