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
    std::shared_ptr<StatementInterface> update;
    const int rc = metaData->createStatement("UPDATE Track SET fileBytes = ? WHERE id = ?", update);
    if (rc != Success)
        return rc;

    // Relative track paths start at the folder of the meta database (canonical: links resolved).
    fs::path base = fs::path(database.getFilePath(MetaDataSchema)).parent_path();
    if (base.is_relative())
        base = fs::current_path() / base;
    base = fs::canonical(base);

    long long updated = 0;
    long long lastPercent = 0;
    return forEachTrackPath(database, interruptor, [&](long long id, const std::string& path) {
        fs::path file(path);
        if (!file.has_root_directory())
            file = base / file;
        if (!fs::exists(fs::status(file)))
            return int(Success);
        std::error_code error;
        if (!fs::is_regular_file(file, error) || error)
            return int(Success);
        const std::uintmax_t size = fs::file_size(file, error);
        if (error)
            return int(Success);
        {
            std::unique_lock<StatementInterface> updateLock(*update);
            int status = update->bindValues(
                {ValueVariant(std::in_place_type<long long>, static_cast<long long>(size)),
                 ValueVariant(std::in_place_type<long long>, id)});
            if (status == Success)
                status = update->execute();
            if (status != Success)
                return status;
        }
        ++updated;
        const long long percent = updated * 100 / count;
        if (percent > lastPercent) {
            manager.addStepProgress(static_cast<float>(percent - lastPercent) * 0.01f);
            lastPercent = percent;
        }
        return int(Success);
    });
}

} // namespace librarian
