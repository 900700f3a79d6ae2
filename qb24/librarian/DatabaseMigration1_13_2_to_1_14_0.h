// librarian::DatabaseMigration1_13_2_to_1_14_0: the schema migration step from 1.13.2 to 1.14.0.
// Stateless; runs on the migrating thread inside the step's transaction, on that thread's meta
// connection.
#pragma once

#include "librarian/DatabaseMigrationBase.h"

namespace librarian {

// First pass: adds Track.fileBytes. Second pass: fills it with the size of each track's file
// (a missing or unreadable file leaves it empty) and reports progress per whole percent.
class DatabaseMigration1_13_2_to_1_14_0 : public DatabaseMigrationBase
{
public:
    DatabaseMigration1_13_2_to_1_14_0() : DatabaseMigrationBase({1, 13, 2}, {1, 14, 0}) {}

    int runFirstPass(Database& database, DatabaseInterruptor interruptor,
                     DatabaseMigrationManagerInterface& manager) override;
    int runSecondPass(Database& database, DatabaseInterruptor interruptor,
                      DatabaseMigrationManagerInterface& manager) override;
};

} // namespace librarian
