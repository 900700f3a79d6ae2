// librarian::DatabaseMigration1_7_0_to_1_7_1: the schema migration step from 1.7.0 to 1.7.1.
// Stateless; runs on the migrating thread inside the step's transaction, on that thread's
// connections.
#pragma once

#include "librarian/DatabaseMigrationBase.h"

namespace librarian {

// First pass: adds Track.pdbImportKey (default 0) where an earlier player left it out. Columns are
// typed as a new library's are.
class DatabaseMigration1_7_0_to_1_7_1 : public DatabaseMigrationBase
{
public:
    DatabaseMigration1_7_0_to_1_7_1() : DatabaseMigrationBase({1, 7, 0}, {1, 7, 1}) {}

    int runFirstPass(Database& database, DatabaseInterruptor interruptor,
                     DatabaseMigrationManagerInterface& manager) override;
    int runSecondPass(Database& database, DatabaseInterruptor interruptor,
                      DatabaseMigrationManagerInterface& manager) override;
};

} // namespace librarian
