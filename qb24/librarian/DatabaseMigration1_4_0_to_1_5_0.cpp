#include "librarian/DatabaseMigration1_4_0_to_1_5_0.h"

namespace librarian {

int DatabaseMigration1_4_0_to_1_5_0::runFirstPass(Database& database,
                                                  DatabaseInterruptor interruptor,
                                                  DatabaseMigrationManagerInterface&)
{
    return addColumns(
        database, interruptor,
        {
            {true, "PerformanceData", "hasSeratoValues", ValueVariant(false), int(KindBool)},
        });
}

int DatabaseMigration1_4_0_to_1_5_0::runSecondPass(Database&, DatabaseInterruptor,
                                                   DatabaseMigrationManagerInterface&)
{
    return noPass();
}

} // namespace librarian
