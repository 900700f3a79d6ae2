// librarian::DatabaseMigration1_9_0_to_1_9_1: the schema migration step from 1.9.0 to 1.9.1.
// Stateless; runs on the migrating thread inside the step's transaction, on that thread's meta
// connection.
#pragma once

#include "librarian/DatabaseMigrationBase.h"

namespace librarian {

// Second pass: a track's analysed tempo, when missing, takes its tempo.
class DatabaseMigration1_9_0_to_1_9_1 : public DatabaseMigrationBase
{
public:
    DatabaseMigration1_9_0_to_1_9_1() : DatabaseMigrationBase({1, 9, 0}, {1, 9, 1}) {}

    int runFirstPass(Database& database, DatabaseInterruptor interruptor,
                     DatabaseMigrationManagerInterface& manager) override;
    int runSecondPass(Database& database, DatabaseInterruptor interruptor,
                      DatabaseMigrationManagerInterface& manager) override;
};

} // namespace librarian
