#include "librarian/AlbumArt.h"

#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/StatementInterface.h"

#include <mutex>

namespace librarian {

const std::string AlbumArt::kTableName = "AlbumArt";
const std::string AlbumArt::kId = "id";
const std::string AlbumArt::kHash = "hash";
const std::string AlbumArt::kAlbumArt = "albumArt";

AlbumArt::AlbumArt()
    : id(kTableName, kId, true, true, false), hash(kTableName, kHash, true, false),
      albumArt(kTableName, kAlbumArt)
{
    clearModifiedFlags();
}

AlbumArt::~AlbumArt() = default;

const AlbumArt::ColumnTable& AlbumArt::columnTable()
{
    static const ColumnTable table = {
        [](AlbumArt& row) -> ValueBase& { return row.id; },
        [](AlbumArt& row) -> ValueBase& { return row.hash; },
        [](AlbumArt& row) -> ValueBase& { return row.albumArt; },
    };
    return table;
}

int AlbumArt::findIdByHash(const std::string& hash, DatabaseConnectionInterface& connection,
                           long long& id)
{
    std::shared_ptr<StatementInterface> statement =
        connection.getCachedStatement(kTableName, kFindByHashId);
    if (!statement) {
        const int rc = connection.createStatement(
            "SELECT " + kId + " FROM " + kTableName + " WHERE " + kHash + " = ?", statement);
        if (rc != Success)
            return rc;
        if (!statement)
            return NoConnection;
        connection.cacheStatement(kTableName, kFindByHashId, statement);
    }
    std::unique_lock<StatementInterface> lock(*statement);
    int rc = statement->bindValue(ValueVariant(hash), 1);
    if (rc != Success)
        return rc;
    rc = statement->executeForNextResult();
    if (rc != Success)
        return rc;
    long long found = 0;
    rc = statement->getColumnInt64(0, found);
    if (rc == Success)
        id = found;
    return rc;
}

} // namespace librarian
