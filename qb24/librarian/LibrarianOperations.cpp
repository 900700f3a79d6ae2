#include "librarian/LibrarianOperations.h"

#include "librarian/AlbumArt.h"
#include "librarian/CopiedTrack.h"
#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/Device.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/EListType.h"
#include "librarian/Librarian.h"
#include "librarian/List.h"
#include "librarian/ListTrackQuery.h"
#include "librarian/StatementSqlite.h"
#include "librarian/Track.h"
#include "librarian/TrackCollection.h"

#include <cstring>
#include <iostream>

namespace librarian {

bool ColumnVariantLess::operator()(const ValueVariant& left, const ValueVariant& right) const
{
    if (left.index() != right.index())
        return left.index() < right.index();
    return std::visit(
        [&right](const auto& value) -> bool {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, NullValue>)
                return false;
            else
                return value < std::get<T>(right);
        },
        left);
}

bool startsWithNetScheme(const std::string& path)
{
    static const char kScheme[] = "net://";
    const std::size_t length = std::strlen(kScheme);
    return path.size() >= length && path.compare(0, length, kScheme) == 0;
}

int databaseTypeOfSourceFlags(int flags)
{
    if (flags & 0x800)
        return RekordboxDatabase;
    if (flags & 0x100)
        return TraktorDatabase;
    if (flags & 0x080)
        return SeratoDatabase;
    if (flags & 0x020)
        return ITunesDatabase;
    if (flags & 0x008)
        return FileSystemDatabase;
    return MainDatabase;
}

std::vector<std::pair<ValueBase*, int>>
columnValuesForSortKeys(Track& prototype, const std::vector<std::pair<int, int>>& sortKeys)
{
    std::vector<std::pair<ValueBase*, int>> result;
    result.reserve(sortKeys.size());
    for (const auto& key : sortKeys)
        result.emplace_back(&prototype.valueForColumn(key.first), key.second);
    return result;
}

bool columnSettingsEqual(const FilterMap& left, const FilterMap& right)
{
    static const FilterValueSet kEmpty;
    auto setOf = [](const FilterMap& map, int column) -> const FilterValueSet& {
        auto found = map.find(column);
        return found == map.end() ? kEmpty : found->second;
    };
    ColumnVariantLess less;
    auto sameSets = [&less](const FilterValueSet& a, const FilterValueSet& b) {
        if (a.size() != b.size())
            return false;
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
            if (less(*i, *j) || less(*j, *i))
                return false;
        }
        return true;
    };
    for (const auto& entry : left) {
        if (!sameSets(entry.second, setOf(right, entry.first)))
            return false;
    }
    for (const auto& entry : right) {
        if (!left.count(entry.first) && !entry.second.empty())
            return false;
    }
    return true;
}

void clearFilterColumn(FilterMap& filter, int column)
{
    filter[column].clear();
}

void addFilterValue(FilterMap& filter, int column, const ValueVariant& value)
{
    filter[column].insert(value);
}

std::vector<std::pair<ValueBase*, ValueVariant>>
buildListCriteria(Track& prototype, const std::vector<std::pair<int, ValueVariant>>& criteria,
                  const TrackCollection& collection)
{
    std::vector<std::pair<ValueBase*, ValueVariant>> result;
    const int flags = collection.getSourceFlags();
    const bool numbered = (flags & TrackCollection::NumberedListSource) != 0;
    const bool history = !numbered && (flags & TrackCollection::HistoryListSource) != 0;
    if (!numbered && !history)
        return result;
    const std::shared_ptr<List> list = collection.getSourceList();
    if (!list)
        return result;
    std::vector<std::pair<int, ValueVariant>> copied = criteria;
    if (numbered && !list->type.isNull() && list->type.getValue() == PrepareList) {
        auto first = std::find_if(copied.begin(), copied.end(), [](const auto& criterion) {
            return criterion.first == TrackColumnPlayOrder;
        });
        if (first != copied.end())
            first->first = TrackColumnPrepareListPlayOrder;
    }
    for (const auto& criterion : copied) {
        ValueBase& column = prototype.valueForColumn(criterion.first);
        result.emplace_back(&column, criterion.second);
        const bool bound = numbered ? (criterion.first == TrackColumnPlayOrder ||
                                       criterion.first == TrackColumnPrepareListPlayOrder)
                                    : criterion.first == TrackColumnId;
        // The category setter takes 32-bit numbers (list ids are far below the limit).
        const long long listId = list->id.getValue();
        if (bound && column.isReference() && listId >= 0 && listId <= 0x7fffffffLL)
            column.setCategoryFromVariant(ValueVariant(static_cast<int>(listId)));
    }
    return result;
}

std::shared_ptr<TrackCollection>
collectTracksOfCrate(Librarian& librarian, const std::shared_ptr<List>& crate,
                     const std::vector<std::shared_ptr<DatabaseConnectionInterface>>& databases,
                     std::shared_ptr<TrackCollection> collection,
                     const DatabaseInterruptor& interruptor)
{
    if (!collection) {
        std::cerr << "Unable to pass result back, pointer was empty!" << std::endl;
        return collection;
    }
    collection->setSourceFlags(collection->getSourceFlags() | TrackCollection::CrateSource);
    return librarian.getTracksOfListFromConnections(crate, List::kDefaultTrackOrdering, databases,
                                                    std::move(collection), interruptor);
}

int queryTracksOfList(MultipleDatabaseConnectionInterface& connection, int listType,
                      const std::vector<std::string>& path, bool isFolder,
                      const std::vector<std::shared_ptr<DatabaseConnectionInterface>>& databases,
                      const std::shared_ptr<TrackCollection>& collection,
                      const DatabaseInterruptor& interruptor)
{
    return findListTracksWithOrder(connection, listType, path, isFolder, databases,
                                   List::kDefaultTrackOrdering, false, collection, interruptor);
}

std::shared_ptr<TrackCollection> getUnanalyzedTracksOfDevice(const std::shared_ptr<Device>& device,
                                                             const DatabaseInterruptor& interruptor)
{
    const std::shared_ptr<Librarian> librarian = device ? device->getLibrarian() : nullptr;
    if (!librarian)
        return nullptr;
    std::shared_ptr<TrackCollection> collection =
        TrackCollection::create(librarian, TrackCollection::MainDatabaseTracks, true);
    for (const std::weak_ptr<Database>& weak : device->getDatabases()) {
        const std::shared_ptr<Database> database = weak.lock();
        if (!database || (database->getType() & MainDatabase) == 0)
            continue;
        if (const std::shared_ptr<TrackCollection> found =
                database->getUnanalyzedTracks(interruptor)) {
            if (found->size() > 0)
                collection->append(*found);
        }
    }
    return collection;
}

std::shared_ptr<Track> findCopyOfTrack(const Track& source, const std::shared_ptr<Database>& target)
{
    const std::shared_ptr<Database> sourceDatabase = source.getDatabase();
    if (!target || !sourceDatabase)
        return nullptr;
    const std::shared_ptr<DatabaseConnectionInterface> sourceConnection =
        sourceDatabase->getMetaDataConnection();
    const std::shared_ptr<DatabaseConnectionInterface> targetConnection =
        target->getMetaDataConnection();
    if (!sourceConnection || !targetConnection)
        return nullptr;
    CopiedTrack example;
    example.idOfTrackInSourceDatabase = source.id.getValue();
    example.uuidOfSourceDatabase = sourceConnection->getDatabaseUuid();
    std::vector<std::shared_ptr<CopiedTrack>> rows;
    if (Database::selectWhere<CopiedTrack>(
            {&example.idOfTrackInSourceDatabase, &example.uuidOfSourceDatabase}, *targetConnection,
            rows) != Success ||
        rows.empty())
        return nullptr;
    return target->getTrackByUniversalId(
        target->getUniversalTrackId(rows.front()->trackId.getValue()));
}

int selectTracksWithPlaceholderAlbumArt(DatabaseConnectionInterface& connection,
                                        std::vector<std::shared_ptr<Track>>& tracks)
{
    const std::shared_ptr<Database> database = connection.getDatabase();
    if (!database)
        return Track::kConnectionWithoutDatabase;
    const Track prototype;
    const std::size_t first = tracks.size();
    const int rc = Database::selectWhere<Track>(
        connection, {{&prototype.idAlbumArt, Equal, ValueVariant(1LL)}}, And, {}, tracks);
    if (rc != Success)
        return rc;
    for (std::size_t i = first; i < tracks.size(); ++i)
        tracks[i]->setDatabase(database);
    return Success;
}

int createStatementToFindAllTracksImported(DatabaseConnectionInterface& connection,
                                           int currentImportKey,
                                           std::shared_ptr<StatementInterface>& statement,
                                           std::unique_lock<StatementInterface>& lock)
{
    const Track prototype;
    const std::vector<ColumnCondition> conditions = {
        {&prototype.pdbImportKey, NotEqual, ValueVariant(currentImportKey)},
        {&prototype.pdbImportKey, NotEqual, ValueVariant(0)},
    };
    const int rc = Database::prepareSelectWhere<Track>(connection, conditions, And, {}, statement);
    if (rc != Success)
        return rc;
    if (lock.owns_lock())
        lock.unlock();
    lock = std::unique_lock<StatementInterface>(*statement);
    return StatementSqlite::executeWithValues(*statement, conditions);
}

std::vector<std::shared_ptr<List>> collectAllListsOfType1(Librarian& librarian)
{
    std::vector<std::shared_ptr<List>> lists;
    for (const std::shared_ptr<Device>& device : librarian.getDeviceList()) {
        for (const std::shared_ptr<Database>& database : device->getDatabasePointers()) {
            if (!database)
                continue;
            const std::vector<std::shared_ptr<List>> found =
                database->getListsOfType(Playlist, database->getType());
            lists.insert(lists.end(), found.begin(), found.end());
        }
    }
    return lists;
}

int findAlbumArtIdForImport(const Track& holder, const std::string& hash, long long& id)
{
    const std::shared_ptr<Database> database = holder.getDatabase();
    if (!database)
        return NoMoreRows;
    const std::shared_ptr<DatabaseConnectionInterface> connection =
        database->getMetaDataConnection();
    if (!connection)
        return Librarian::kNoMetaDataConnection;
    return AlbumArt::findIdByHash(hash, *connection, id);
}

} // namespace librarian
