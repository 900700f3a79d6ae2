#include "librarian/DatabaseMigration1_6_0_to_1_7_0.h"

namespace librarian {

int DatabaseMigration1_6_0_to_1_7_0::runFirstPass(Database& database,
                                                  DatabaseInterruptor interruptor,
                                                  DatabaseMigrationManagerInterface&)
{
    return addColumns(
        database, interruptor,
        {
            {true, "Information", "lastRekordBoxLibraryImportReadCounter", ValueVariant(0),
             int(KindInt)},
            {true, "PerformanceData", "hasRekordboxValues", ValueVariant(false), int(KindBool)},
            {false, "Information", "lastRekordBoxLibraryImportReadCounter", ValueVariant(0),
             int(KindInt)},
            {false, "Track", "pdbImportKey", ValueVariant(0), int(KindInt)},
        });
}

int DatabaseMigration1_6_0_to_1_7_0::runSecondPass(Database&, DatabaseInterruptor,
                                                   DatabaseMigrationManagerInterface&)
{
    return noPass();
}

} // namespace librarian
