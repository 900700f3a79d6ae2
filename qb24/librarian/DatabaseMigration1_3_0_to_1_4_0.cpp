#include "librarian/DatabaseMigration1_3_0_to_1_4_0.h"

#include "librarian/CopiedTrack.h"
#include "librarian/DatabaseConnectionInterface.h"

namespace librarian {

int DatabaseMigration1_3_0_to_1_4_0::runFirstPass(Database& database,
                                                  DatabaseInterruptor interruptor,
                                                  DatabaseMigrationManagerInterface&)
{
    const auto metaData = database.getMetaDataConnection();
    if (!metaData)
        return 14;
    if (!database.getPerformanceDataConnection())
        return 15;
    DatabaseInterruptorGuard guard(interruptor, metaData);
    return MappingClassBase::createTableIfMissing<CopiedTrack>(*metaData);
}

int DatabaseMigration1_3_0_to_1_4_0::runSecondPass(Database&, DatabaseInterruptor,
                                                   DatabaseMigrationManagerInterface&)
{
    return noPass();
}

} // namespace librarian
