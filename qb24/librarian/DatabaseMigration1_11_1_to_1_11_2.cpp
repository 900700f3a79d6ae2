#include "librarian/DatabaseMigration1_11_1_to_1_11_2.h"

#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/PrivateUseCharacters.h"
#include "librarian/StatementInterface.h"

#include <filesystem>
#include <mutex>

namespace librarian {

int DatabaseMigration1_11_1_to_1_11_2::runFirstPass(Database&, DatabaseInterruptor,
                                                    DatabaseMigrationManagerInterface&)
{
    return noPass();
}

int DatabaseMigration1_11_1_to_1_11_2::runSecondPass(Database& database,
                                                     DatabaseInterruptor interruptor,
                                                     DatabaseMigrationManagerInterface&)
{
    const auto metaData = database.getMetaDataConnection();
    if (!metaData)
        return kNoMetaDataConnection;
    std::shared_ptr<StatementInterface> update;
    const int rc =
        metaData->createStatement("UPDATE Track SET path = ?, filename = ? WHERE id = ?", update);
    if (rc != Success)
        return rc;
    return forEachTrackPath(database, interruptor, [&](long long id, const std::string& path) {
        const std::string mapped = encodePrivateUseCharacters(path);
        const std::string filename = std::filesystem::path(mapped).filename().string();
        std::unique_lock<StatementInterface> lock(*update);
        int status = update->bindValues({ValueVariant(mapped), ValueVariant(filename),
                                         ValueVariant(std::in_place_type<long long>, id)});
        return status == Success ? update->execute() : status;
    });
}

} // namespace librarian
