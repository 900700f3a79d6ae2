#include "librarian/DatabaseMigration1_13_1_to_1_13_2.h"

namespace librarian {

int DatabaseMigration1_13_1_to_1_13_2::runFirstPass(Database&, DatabaseInterruptor,
                                                    DatabaseMigrationManagerInterface&)
{
    return noPass();
}

int DatabaseMigration1_13_1_to_1_13_2::runSecondPass(Database& database,
                                                     DatabaseInterruptor interruptor,
                                                     DatabaseMigrationManagerInterface&)
{
    return runTolerantUpdate(
        database, interruptor,
        "UPDATE Track SET bpmAnalyzed = bpm WHERE bpmAnalyzed IS NULL AND bpm IS NOT NULL",
        "the analysed tempo");
}

} // namespace librarian
