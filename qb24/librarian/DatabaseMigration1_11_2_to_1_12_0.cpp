#include "librarian/DatabaseMigration1_11_2_to_1_12_0.h"

#include "librarian/DatabaseAlterationHelperSqlite.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/DatabaseMigrationManagerInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/EListType.h"
#include "librarian/List.h"
#include "librarian/StatementInterface.h"

#include <mutex>
#include <vector>

namespace librarian {

int DatabaseMigration1_11_2_to_1_12_0::runFirstPass(Database& database,
                                                    DatabaseInterruptor interruptor,
                                                    DatabaseMigrationManagerInterface& manager)
{
    const auto metaData = database.getMetaDataConnection();
    if (!metaData)
        return kNoMetaDataConnection;
    DatabaseInterruptorGuard guard(interruptor, metaData);
    // Typed INTEGER and indexed, as a new library's column is; a column that is there stays as it
    // is.
    int rc = addIndexedColumn(*metaData, "List", "ordering", int(KindInt), ValueVariant(0));
    if (rc != Success)
        return rc;
    for (const int kind : {int(Playlist), int(HistoryList), int(PrepareList), int(Crate)}) {
        std::vector<long long> ids;
        {
            std::shared_ptr<StatementInterface> select;
            rc = metaData->createStatement(
                "SELECT id FROM List WHERE type = " + std::to_string(kind), select);
            if (rc != Success)
                return rc;
            std::unique_lock<StatementInterface> lock(*select);
            while ((rc = select->executeForNextResult()) == Success) {
                long long id = 0;
                rc = select->getColumnInt64(0, id);
                if (rc != Success)
                    return rc;
                ids.push_back(id);
            }
            if (rc != NoMoreRows)
                return rc;
        }
        for (std::size_t number = 0; number < ids.size(); ++number) {
            rc = metaData->execute("UPDATE List SET ordering = " + std::to_string(number) +
                                       " WHERE id = " + std::to_string(ids[number]) +
                                       " AND type = " + std::to_string(kind),
                                   {});
            if (rc != Success)
                return rc;
            manager.addProgress(0.25f / static_cast<float>(ids.size()));
        }
        if (ids.empty())
            manager.addProgress(0.25f);
    }
    return List::createOrderingTrigger(*metaData);
}

int DatabaseMigration1_11_2_to_1_12_0::runSecondPass(Database&, DatabaseInterruptor,
                                                     DatabaseMigrationManagerInterface&)
{
    return noPass();
}

} // namespace librarian
