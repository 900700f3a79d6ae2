#include "librarian/DatabaseMigration1_11_0_to_1_11_1.h"

#include "librarian/DatabaseAlterationHelperSqlite.h"
#include "librarian/DatabaseConnectionInterface.h"

namespace librarian {

int DatabaseMigration1_11_0_to_1_11_1::runFirstPass(Database&, DatabaseInterruptor,
                                                    DatabaseMigrationManagerInterface&)
{
    return noPass();
}

int DatabaseMigration1_11_0_to_1_11_1::runSecondPass(Database& database,
                                                     DatabaseInterruptor interruptor,
                                                     DatabaseMigrationManagerInterface&)
{
    const auto performance = database.getPerformanceDataConnection();
    if (!performance)
        return 47;
    DatabaseInterruptorGuard guard(interruptor, performance);
    // A number, typed as a new library's column is.
    return createAlterationHelper(*performance)
        ->addColumn("PerformanceData", "hasTraktorValues", ValueVariant(false), int(KindBool));
}

} // namespace librarian
