// librarian::DatabaseMigration1_10_2_to_1_10_3: the schema migration step from 1.10.2 to 1.10.3.
// Stateless; runs on the migrating thread inside the step's transaction, on that thread's meta
// connection.
#pragma once

#include "librarian/DatabaseMigrationBase.h"

namespace librarian {

// Second pass: a crate keeps one entry per track (the oldest), and the crates are recounted.
class DatabaseMigration1_10_2_to_1_10_3 : public DatabaseMigrationBase
{
public:
    DatabaseMigration1_10_2_to_1_10_3() : DatabaseMigrationBase({1, 10, 2}, {1, 10, 3}) {}

    int runFirstPass(Database& database, DatabaseInterruptor interruptor,
                     DatabaseMigrationManagerInterface& manager) override;
    int runSecondPass(Database& database, DatabaseInterruptor interruptor,
                      DatabaseMigrationManagerInterface& manager) override;
};

} // namespace librarian
