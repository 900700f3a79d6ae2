#include "librarian/DatabaseMigration1_2_0_to_1_3_0.h"

#include "librarian/CopiedTrack1_3_0.h"
#include "librarian/DatabaseAlterationHelperSqlite.h"
#include "librarian/DatabaseMigrationManagerInterface.h"
#include "librarian/MetaData1_3_0.h"
#include "librarian/MetaDataInteger1_3_0.h"

namespace librarian {

int DatabaseMigration1_2_0_to_1_3_0::runFirstPass(Database& database,
                                                  DatabaseInterruptor interruptor,
                                                  DatabaseMigrationManagerInterface& manager)
{
    const auto metaData = database.getMetaDataConnection();
    if (!metaData)
        return database.getPerformanceDataConnection() ? 14 : 15;
    DatabaseInterruptorGuard guard(interruptor, metaData);
    const auto helper = createAlterationHelper(*metaData);
    const auto rebuild = [&](const std::string& table,
                             int (*create)(DatabaseConnectionInterface&)) {
        const std::string backup = table + "Backup";
        // The rename leaves other triggers' references to the table as they are.
        int rc = metaData->execute("PRAGMA legacy_alter_table = ON", {});
        if (rc == Success) {
            rc = helper->renameTable(table, backup);
            const int restored = metaData->execute("PRAGMA legacy_alter_table = OFF", {});
            if (rc == Success)
                rc = restored;
        }
        if (rc == Success)
            rc = dropIndexesAndTriggersOf(*metaData, backup);
        if (rc == Success)
            rc = create(*metaData);
        if (rc == Success)
            rc = copyKeptRows(database, *metaData, backup, table,
                              "WHERE id IN (SELECT id FROM Track)");
        if (rc == Success)
            rc = helper->dropTable(backup);
        return rc;
    };
    int rc = MappingClassBase::createTableIfMissing<CopiedTrack1_3_0>(*metaData);
    manager.addProgress(1.0f / 3);
    if (rc == Success)
        rc = rebuild(MetaData1_3_0::kTableName,
                     &MappingClassBase::createTableIfMissing<MetaData1_3_0>);
    manager.addProgress(1.0f / 3);
    if (rc == Success)
        rc = rebuild(MetaDataInteger1_3_0::kTableName,
                     &MappingClassBase::createTableIfMissing<MetaDataInteger1_3_0>);
    manager.addProgress(1.0f / 3);
    if (rc == Success && !database.getPerformanceDataConnection())
        rc = 15;
    return rc;
}

int DatabaseMigration1_2_0_to_1_3_0::runSecondPass(Database&, DatabaseInterruptor,
                                                   DatabaseMigrationManagerInterface&)
{
    return noPass();
}

} // namespace librarian
