#include "librarian/DatabaseMigration1_13_2_to_1_14_0.h"

#include "librarian/DatabaseAlterationHelperSqlite.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/DatabaseMigrationManagerInterface.h"
#include "librarian/DatabaseMigrationManagerSqlite.h"
#include "librarian/EErrorCode.h"
#include "librarian/EDatabaseType.h"
#include "librarian/StatementInterface.h"

#include <filesystem>

namespace librarian {

namespace {
constexpr int kNoMetaDataConnection = 46;
} // namespace

int DatabaseMigration1_13_2_to_1_14_0::runFirstPass(Database& database, DatabaseInterruptor,
                                                    DatabaseMigrationManagerInterface&)
{
    const auto metaData = database.getMetaDataConnection();
    if (!metaData)
        return kNoMetaDataConnection;
    return createAlterationHelper(*metaData)->addColumn("Track", "fileBytes", int(KindInt64));
}

int DatabaseMigration1_13_2_to_1_14_0::runSecondPass(Database& database,
                                                     DatabaseInterruptor interruptor,
                                                     DatabaseMigrationManagerInterface& manager)
{
    namespace fs = std::filesystem;
    const auto metaData = database.getMetaDataConnection();
    if (!metaData)
        return kNoMetaDataConnection;
    long long count = 0;
    {
        std::shared_ptr<StatementInterface> counter;
        int rc = metaData->createStatement("SELECT COUNT(*) FROM Track", counter);
        if (rc != Success)
            return rc;
        std::unique_lock<StatementInterface> lock(*counter);
        rc = counter->executeForNextResult();
        if (rc == Success)
            rc = counter->getColumnInt64(0, count);
        if (rc != Success)
            return rc;
    }
    std::shared_ptr<StatementInterface> select;
    std::shared_ptr<StatementInterface> update;
    int rc = metaData->createStatement("SELECT id, path FROM Track", select);
    if (rc == Success)
        rc = metaData->createStatement("UPDATE Track SET fileBytes = ? WHERE id = ?", update);
    if (rc != Success)
        return rc;

    // Relative track paths start at the folder of the meta database (canonical: links resolved).
    fs::path base = fs::path(database.getFilePath(MetaDataSchema)).parent_path();
    if (base.is_relative())
        base = fs::current_path() / base;
    base = fs::canonical(base);

    long long updated = 0;
    long long lastPercent = 0;
    std::unique_lock<StatementInterface> selectLock(*select);
    for (;;) {
        if (interruptor.isInterrupted())
            return Interrupted;
        rc = select->executeForNextResult();
        if (rc == NoMoreRows)
            return setDatabaseVersion(database, toVersion());
        if (rc != Success)
            return rc;
        long long id = 0;
        std::string path;
        rc = select->getColumnInt64(0, id);
        if (rc == Success)
            rc = select->getColumnString(1, path);
        if (rc != Success)
            return rc;
        fs::path file(path);
        if (!file.has_root_directory())
            file = base / file;
        if (!fs::exists(fs::status(file)))
            continue;
        std::error_code error;
        if (!fs::is_regular_file(file, error) || error)
            continue;
        const std::uintmax_t size = fs::file_size(file, error);
        if (error)
            continue;
        {
            std::unique_lock<StatementInterface> updateLock(*update);
            rc = update->bindValues(
                {ValueVariant(std::in_place_type<long long>, static_cast<long long>(size)),
                 ValueVariant(std::in_place_type<long long>, id)});
            if (rc == Success)
                rc = update->execute();
            if (rc != Success)
                return rc;
        }
        ++updated;
        const long long percent = updated * 100 / count;
        if (percent > lastPercent) {
            manager.addStepProgress(static_cast<float>(percent - lastPercent) * 0.01f);
            lastPercent = percent;
        }
    }
}

} // namespace librarian
