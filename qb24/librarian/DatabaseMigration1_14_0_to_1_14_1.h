// librarian::DatabaseMigration1_14_0_to_1_14_1: the schema migration step from 1.14.0 to 1.14.1.
// Stateless; runs on the migrating thread inside the step's transaction, on that thread's meta
// connection.
#pragma once

#include "librarian/DatabaseMigrationBase.h"

namespace librarian {

// First pass: adds Track.uri with its index (nothing when the column exists). No second pass.
class DatabaseMigration1_14_0_to_1_14_1 : public DatabaseMigrationBase
{
public:
    DatabaseMigration1_14_0_to_1_14_1() : DatabaseMigrationBase({1, 14, 0}, {1, 14, 1}) {}

    int runFirstPass(Database& database, DatabaseInterruptor interruptor,
                     DatabaseMigrationManagerInterface& manager) override;
    int runSecondPass(Database& database, DatabaseInterruptor interruptor,
                      DatabaseMigrationManagerInterface& manager) override;
};

} // namespace librarian
