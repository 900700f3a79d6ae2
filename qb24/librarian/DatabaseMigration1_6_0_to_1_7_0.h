// librarian::DatabaseMigration1_6_0_to_1_7_0: the schema migration step from 1.6.0 to 1.7.0.
// Stateless; runs on the migrating thread inside the step's transaction, on that thread's
// connections.
#pragma once

#include "librarian/DatabaseMigrationBase.h"

namespace librarian {

// First pass: adds Information.lastRekordBoxLibraryImportReadCounter to both databases,
// PerformanceData.hasRekordboxValues and Track.pdbImportKey (defaults 0). Columns are typed as a
// new library's are.
class DatabaseMigration1_6_0_to_1_7_0 : public DatabaseMigrationBase
{
public:
    DatabaseMigration1_6_0_to_1_7_0() : DatabaseMigrationBase({1, 6, 0}, {1, 7, 0}) {}

    int runFirstPass(Database& database, DatabaseInterruptor interruptor,
                     DatabaseMigrationManagerInterface& manager) override;
    int runSecondPass(Database& database, DatabaseInterruptor interruptor,
                      DatabaseMigrationManagerInterface& manager) override;
};

} // namespace librarian
