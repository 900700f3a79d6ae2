#include "librarian/AlbumArt.h"

#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/StatementInterface.h"

#include <QCryptographicHash>

#include <cstdint>
#include <cstdio>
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

std::string albumArtHash(const unsigned char* bytes, std::size_t length)
{
    if (!bytes || length == 0)
        return std::string();
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), static_cast<int>(length)),
        QCryptographicHash::Sha1);
    std::string text;
    for (int word = 0; word + 4 <= digest.size(); word += 4) {
        const auto at = [&digest, word](int i) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(digest[word + i]));
        };
        char hex[9];
        std::snprintf(hex, sizeof hex, "%02x",
                      static_cast<unsigned>(at(0) << 24 | at(1) << 16 | at(2) << 8 | at(3)));
        text += hex;
    }
    return text;
}

} // namespace librarian
