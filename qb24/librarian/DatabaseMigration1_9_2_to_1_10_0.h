// librarian::DatabaseMigration1_9_2_to_1_10_0: the schema migration step from 1.9.2 to 1.10.0.
// Stateless; runs on the migrating thread inside the step's transaction, on that thread's meta
// connection.
#pragma once

#include "librarian/DatabaseMigrationBase.h"

namespace librarian {

// Second pass: adds List.trackCount, fills it with each list's number of entries and adds the
// triggers that keep it when entries are added or removed.
class DatabaseMigration1_9_2_to_1_10_0 : public DatabaseMigrationBase
{
public:
    DatabaseMigration1_9_2_to_1_10_0() : DatabaseMigrationBase({1, 9, 2}, {1, 10, 0}) {}

    int runFirstPass(Database& database, DatabaseInterruptor interruptor,
                     DatabaseMigrationManagerInterface& manager) override;
    int runSecondPass(Database& database, DatabaseInterruptor interruptor,
                      DatabaseMigrationManagerInterface& manager) override;
};

} // namespace librarian
