#include "librarian/DatabaseMigration1_3_0_to_1_4_0.h"

#include "librarian/CopiedTrack1_4_0.h"
#include "librarian/DatabaseAlterationHelperSqlite.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/ValueVariant.h"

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
    if (!metaData->tableExists(CopiedTrack1_4_0::kTableName))
        return MappingClassBase::createTableIfMissing<CopiedTrack1_4_0>(*metaData);
    // The table of 1.3.0 names only the copy: it gets the columns that say where it came from,
    // so that copies recorded from now on keep their origin.
    const auto helper = createAlterationHelper(*metaData);
    int rc = helper->addColumn(CopiedTrack1_4_0::kTableName,
                               CopiedTrack1_4_0::kUuidOfSourceDatabase, int(KindText));
    if (rc == Success)
        rc = helper->addColumn(CopiedTrack1_4_0::kTableName,
                               CopiedTrack1_4_0::kIdOfTrackInSourceDatabase, int(KindInt64));
    return rc;
}

int DatabaseMigration1_3_0_to_1_4_0::runSecondPass(Database&, DatabaseInterruptor,
                                                   DatabaseMigrationManagerInterface&)
{
    return noPass();
}

} // namespace librarian
