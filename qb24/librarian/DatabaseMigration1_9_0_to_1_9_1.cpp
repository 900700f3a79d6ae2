#include "librarian/DatabaseMigration1_9_0_to_1_9_1.h"

namespace librarian {

int DatabaseMigration1_9_0_to_1_9_1::runFirstPass(Database&, DatabaseInterruptor,
                                                  DatabaseMigrationManagerInterface&)
{
    return noPass();
}

int DatabaseMigration1_9_0_to_1_9_1::runSecondPass(Database& database,
                                                   DatabaseInterruptor interruptor,
                                                   DatabaseMigrationManagerInterface&)
{
    return runStatements(database, interruptor,
                         {"UPDATE Track SET bpmAnalyzed = bpm WHERE bpmAnalyzed IS NULL"});
}

} // namespace librarian
