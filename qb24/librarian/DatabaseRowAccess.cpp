// The table-layer share of librarian::Database: the caches that give every thread the same live
// Track and PerformanceData object for one universal id, the lookups of rows by universal id and
// by path, the collections of all and of unanalysed tracks, and the generic row selections.
#include "librarian/Database.h"

#include "librarian/CopiedTrack.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "librarian/List.h"
#include "librarian/ListTrackList.h"
#include "librarian/DatabaseInterruptor.h"
#include "librarian/MappingClassBase.h"
#include "librarian/MetaData.h"
#include "librarian/MetaDataType.h"
#include "librarian/PerformanceData.h"
#include "librarian/PrivateUseCharacters.h"
#include "librarian/StatementCache.h"
#include "librarian/StatementInterface.h"
#include "librarian/StatementSqlite.h"
#include "librarian/Track.h"
#include "librarian/TrackCollection.h"
#include "librarian/TrackNotification.h"
#include "librarian/ValueBase.h"
#include "librarian/ValueVariantAccess.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <unordered_map>

namespace librarian {

struct Database::RowAccess
{
    // Live Track objects by universal id; entries never keep their object alive.
    struct CacheEntry
    {
        Track* object = nullptr;
        std::weak_ptr<Track> reference;
    };
    mutable std::mutex trackCacheMutex;
    std::unordered_map<long long, CacheEntry> trackCache;
    // Live PerformanceData objects by universal track id, the same way.
    struct PerformanceDataEntry
    {
        PerformanceData* object = nullptr;
        std::weak_ptr<PerformanceData> reference;
    };
    mutable std::mutex performanceDataCacheMutex;
    std::unordered_map<long long, PerformanceDataEntry> performanceDataCache;
};

namespace {

// A cached track may be handed out while it is alive, not made stale by a notification, and
// still linked to its database.
std::shared_ptr<Track> usableTrack(const std::weak_ptr<Track>& reference)
{
    std::shared_ptr<Track> track = reference.lock();
    if (track && track->isCurrent() && track->getDatabase())
        return track;
    return nullptr;
}

} // namespace

Database::RowAccess& Database::rowAccess() const
{
    std::call_once(m_rowAccessOnce, [this] { m_rowAccess = std::make_shared<RowAccess>(); });
    return *m_rowAccess;
}

std::shared_ptr<Track> Database::getTrackByUniversalId(long long universalTrackId)
{
    const std::shared_ptr<DatabaseConnectionInterface> lease = getMetaDataConnection();
    if (!lease)
        return nullptr;
    const std::shared_ptr<Database> database = lease->getDatabase();
    if (!database)
        return nullptr;
    const long long localId = database->getLocalTrackId(universalTrackId);
    if (localId == -1)
        return nullptr;

    RowAccess& rows = rowAccess();
    {
        std::lock_guard<std::mutex> guard(rows.trackCacheMutex);
        auto found = rows.trackCache.find(universalTrackId);
        if (found != rows.trackCache.end()) {
            if (std::shared_ptr<Track> track = usableTrack(found->second.reference))
                return track;
        }
    }

    // Loaded outside the cache lock; two threads may load the same id at once, the re-check
    // below keeps one object per id.
    auto track = std::make_shared<Track>();
    if (Track::loadById(localId, *lease, *track) != Success)
        return nullptr;
    track->setUniversalId(universalTrackId);
    track->registerForNotifications(m_librarian.lock());

    std::lock_guard<std::mutex> guard(rows.trackCacheMutex);
    RowAccess::CacheEntry& entry = rows.trackCache[universalTrackId];
    if (std::shared_ptr<Track> winner = usableTrack(entry.reference))
        return winner;
    entry.object = track.get();
    entry.reference = track;
    return track;
}

std::shared_ptr<List> Database::getListByUniversalId(long long universalListId)
{
    const std::shared_ptr<DatabaseConnectionInterface> lease = getMetaDataConnection();
    if (!lease || !holdsListUniversalId(universalListId))
        return nullptr;
    ListKey key;
    try {
        key = getListKeyOfUniversalId(universalListId);
    } catch (const std::out_of_range&) {
        return nullptr;
    }
    std::shared_ptr<List> list = List::create();
    list->id.setValue(key.first);
    list->type.setValue(key.second);
    list->setDatabase(shared_from_this());
    if (list->loadByPrimaryKey(*lease) != Success)
        return nullptr;
    return list;
}

std::shared_ptr<Track> Database::getTrackByPath(const std::string& path)
{
    const std::shared_ptr<DatabaseConnectionInterface> lease = getMetaDataConnection();
    if (!lease)
        return nullptr;
    const std::shared_ptr<Database> owner = lease->getDatabase();
    if (!owner)
        return nullptr;
    const std::string stored = toDatabaseRelativePath(toDatabaseRelativePath(path, *this), *owner);
    // The path as given and with the private-use characters of file names restored: a row
    // written from either spelling is found.
    const std::shared_ptr<Track> track = Track::create();
    Track restored;
    track->path.setValue(stored);
    restored.path.setValue(normalizePrivateUseCharacters(stored));
    std::vector<std::shared_ptr<Track>> found;
    if (Track::findByColumnValues({&track->path, &restored.path}, true, *lease, found) != Success ||
        found.empty())
        return nullptr;
    if (found.front() != track)
        found.front()->copyValuesTo(*track);
    track->clearModifiedFlags();
    track->setDatabase(owner);
    track->setUniversalId(owner->getUniversalTrackId(track->id.getValue()));
    return track;
}

bool Database::hasCachedRow(long long universalTrackId) const
{
    RowAccess& rows = rowAccess();
    std::lock_guard<std::mutex> guard(rows.trackCacheMutex);
    return rows.trackCache.count(universalTrackId) != 0;
}

void Database::forgetTrackIds(const std::vector<long long>& localIds)
{
    std::vector<long long> universalIds;
    for (long long localId : localIds) {
        const long long universalId = m_trackIds.findUniversalId(localId);
        if (universalId != -1)
            universalIds.push_back(universalId);
        m_trackIds.forget(localId);
    }
    // The live objects of those ids are no rows of this database any more.
    RowAccess& rows = rowAccess();
    std::lock_guard<std::mutex> guard(rows.trackCacheMutex);
    for (long long universalId : universalIds)
        rows.trackCache.erase(universalId);
}

void Database::forgetAllTrackIds()
{
    m_trackIds.clear();
    RowAccess& rows = rowAccess();
    std::lock_guard<std::mutex> guard(rows.trackCacheMutex);
    rows.trackCache.clear();
}

void Database::purgeExpiredEntries()
{
    RowAccess& rows = rowAccess();
    {
        std::lock_guard<std::mutex> guard(rows.trackCacheMutex);
        for (auto it = rows.trackCache.begin(); it != rows.trackCache.end();) {
            if (it->second.reference.expired())
                it = rows.trackCache.erase(it);
            else
                ++it;
        }
    }
    std::lock_guard<std::mutex> guard(rows.performanceDataCacheMutex);
    for (auto it = rows.performanceDataCache.begin(); it != rows.performanceDataCache.end();) {
        if (it->second.reference.expired())
            it = rows.performanceDataCache.erase(it);
        else
            ++it;
    }
}

std::size_t Database::cachedRowCount() const
{
    RowAccess& rows = rowAccess();
    std::size_t count = 0;
    {
        std::lock_guard<std::mutex> guard(rows.trackCacheMutex);
        count += rows.trackCache.size();
    }
    std::lock_guard<std::mutex> guard(rows.performanceDataCacheMutex);
    return count + rows.performanceDataCache.size();
}

void Database::storeInTrackCache(const std::shared_ptr<Track>& track)
{
    if (!track)
        return;
    RowAccess& rows = rowAccess();
    std::lock_guard<std::mutex> guard(rows.trackCacheMutex);
    RowAccess::CacheEntry& entry = rows.trackCache[track->getUniversalId()];
    entry.object = track.get();
    entry.reference = track;
}

std::shared_ptr<PerformanceData>
Database::getPerformanceDataByUniversalId(long long universalTrackId)
{
    const std::shared_ptr<DatabaseConnectionInterface> lease = getPerformanceDataConnection();
    if (!lease)
        return nullptr;
    const std::shared_ptr<Database> database = lease->getDatabase();
    if (!database)
        return nullptr;
    const long long localId = database->getLocalTrackId(universalTrackId);
    if (localId == -1)
        return nullptr;

    RowAccess& rows = rowAccess();
    {
        std::lock_guard<std::mutex> guard(rows.performanceDataCacheMutex);
        auto found = rows.performanceDataCache.find(universalTrackId);
        if (found != rows.performanceDataCache.end()) {
            if (std::shared_ptr<PerformanceData> row = found->second.reference.lock())
                return row;
        }
    }

    // Read outside the cache lock; the re-check keeps one object per id.
    std::shared_ptr<PerformanceData> row = PerformanceData::create();
    if (row->load(*lease, localId) != Success)
        return nullptr;

    std::lock_guard<std::mutex> guard(rows.performanceDataCacheMutex);
    RowAccess::PerformanceDataEntry& entry = rows.performanceDataCache[universalTrackId];
    if (std::shared_ptr<PerformanceData> winner = entry.reference.lock())
        return winner;
    entry.object = row.get();
    entry.reference = row;
    return row;
}

void Database::storeInPerformanceDataCache(long long universalTrackId,
                                           const std::shared_ptr<PerformanceData>& row)
{
    if (!row || universalTrackId == -1)
        return;
    RowAccess& rows = rowAccess();
    std::lock_guard<std::mutex> guard(rows.performanceDataCacheMutex);
    RowAccess::PerformanceDataEntry& entry = rows.performanceDataCache[universalTrackId];
    entry.object = row.get();
    entry.reference = row;
}

void Database::onPerformanceDataChanged(
    const TrackNotification::PerformanceDataChanged& notification)
{
    if (!notification.flag)
        return;
    RowAccess& rows = rowAccess();
    std::lock_guard<std::mutex> guard(rows.performanceDataCacheMutex);
    rows.performanceDataCache.erase(notification.universalId);
}

int Database::hasCopiedTrack(DatabaseConnectionInterface& connection, long long trackId,
                             bool& found)
{
    CopiedTrack row;
    const int rc = getCopiedTrackByTrackId(trackId, connection, row);
    found = rc == Success;
    return rc;
}

int Database::getCopiedTrackByTrackId(long long trackId, DatabaseConnectionInterface& connection,
                                      CopiedTrack& row)
{
    row.trackId.setValue(trackId);
    std::vector<std::shared_ptr<CopiedTrack>> rows;
    const int rc = CopiedTrack::selectWhere({&row.trackId}, true, connection, rows);
    if (rc != Success)
        return rc;
    if (rows.empty())
        return NoMoreRows;
    row = *rows.front();
    return Success;
}

std::shared_ptr<TrackCollection> Database::getAllTracks()
{
    const std::shared_ptr<DatabaseConnectionInterface> lease = getMetaDataConnection();
    if (!lease)
        return nullptr;
    std::vector<long long> localIds;
    // In the order the tracks were added, whichever index the query walks.
    if (selectIds(*lease,
                  "SELECT " + Track::kId + " FROM " + Track::kTableName + " ORDER BY " + Track::kId,
                  {}, localIds) != Success)
        return nullptr;
    const std::shared_ptr<Librarian> librarian = m_librarian.lock();
    if (!librarian)
        return nullptr;
    std::shared_ptr<TrackCollection> collection =
        TrackCollection::create(librarian, TrackCollection::MainDatabaseTracks, true);
    // Row ids are unique: no search for duplicates.
    collection->addTracks(translateIds(*this, localIds), true);
    return collection;
}

std::shared_ptr<TrackCollection>
Database::getUnanalyzedTracks(const DatabaseInterruptor& interruptor)
{
    std::shared_ptr<TrackCollection> collection;
    if (const std::shared_ptr<DatabaseConnectionInterface> lease = getMetaDataConnection()) {
        std::vector<long long> localIds;
        const std::string sql = "SELECT " + MetaData::kId + " FROM " + MetaData::kTableName +
                                " WHERE " + MetaData::kType + " = ? AND (" + MetaData::kText +
                                " = 0 OR " + MetaData::kText + " is NULL)";
        const int rc = selectIds(*lease, sql,
                                 {ValueVariant(std::in_place_type<long long>,
                                               static_cast<long long>(MetaDataType::Analyzed))},
                                 localIds);
        const std::shared_ptr<Librarian> librarian = m_librarian.lock();
        if (rc == Success && librarian) {
            collection =
                TrackCollection::create(librarian, TrackCollection::MainDatabaseTracks, true);
            collection->addTracks(translateIds(*this, localIds), true);
        } else if (rc != Success) {
            log<Warning>() << "Failed to read the unanalysed tracks of database " << m_rootPath
                           << " (Error code: " << rc << ")";
        }
    }
    if (interruptor.isInterrupted() || !collection)
        return collection;
    if (const std::shared_ptr<DatabaseConnectionInterface> lease = getPerformanceDataConnection()) {
        std::vector<long long> localIds;
        const std::string sql = "SELECT " + PerformanceData::kId + " FROM " +
                                PerformanceData::kTableName + " WHERE " +
                                PerformanceData::kIsAnalyzed + " = 0";
        if (selectIds(*lease, sql, {}, localIds) == Success)
            collection->addTracks(translateIds(*this, localIds));
    }
    return collection;
}

long long translateId(Database& database, long long localTrackId)
{
    return database.getUniversalTrackId(localTrackId);
}

std::vector<long long> translateIds(Database& database, const std::vector<long long>& localTrackIds)
{
    std::vector<long long> universalIds;
    universalIds.reserve(localTrackIds.size());
    for (long long localId : localTrackIds)
        universalIds.push_back(translateId(database, localId));
    return universalIds;
}

} // namespace librarian

// ---- Generic row selections ----------------------------------------------------------------

namespace librarian {

const char* comparisonText(int comparison)
{
    static const char* const kTexts[] = {"<", "<=", "=", "!=", ">", ">=", "LIKE"};
    return comparison >= 0 && comparison <= Like ? kTexts[comparison] : "";
}

const char* conjunctionText(int conjunction)
{
    return conjunction == Or ? " OR " : " AND ";
}

int Database::prepareSelectWhereRows(DatabaseConnectionInterface& connection,
                                     const std::string& tableName, RowFactory makeRow,
                                     const std::vector<ColumnCondition>& conditions,
                                     EConjunction conjunction,
                                     const std::vector<ColumnOrder>& order,
                                     std::shared_ptr<StatementInterface>& statement)
{
    std::string key = tableName;
    for (const ColumnCondition& condition : conditions) {
        if (!condition.column)
            return BindFailed;
        key += condition.column->tableName() + condition.column->columnName() +
               condition.column->referenceTable() + condition.column->referenceKeyColumn() +
               std::to_string(static_cast<int>(condition.comparison));
    }
    key += std::to_string(static_cast<int>(conjunction));
    // Statements that differ only in their ordering must not serve each other: the ordering
    // is part of the key whenever there is one.
    for (const ColumnOrder& entry : order) {
        if (!entry.column)
            return BindFailed;
        key += std::string(1, '\0') + entry.column->columnName() + (entry.descending ? "D" : "A");
    }
    return cachedStatement(
        connection, key, kSelectWhereKind,
        [&] {
            const std::shared_ptr<MappingClassBase> scratch = makeRow();
            std::string sql = "SELECT ";
            bool first = true;
            for (const ValueBase* column :
                 static_cast<const MappingClassBase&>(*scratch).getColumns()) {
                if (column->isReference())
                    continue;
                sql += (first ? "t." : ", t.") + column->columnName();
                first = false;
            }
            sql += " FROM " + tableName + " as t ";
            bool hasJoins = false;
            if (!conditions.empty()) {
                // One alias per condition on a side table: two categories of one side table
                // are two rows of it.
                std::vector<std::string> joined;
                std::vector<std::size_t> aliases;
                for (const ColumnCondition& condition : conditions) {
                    if (!condition.column->isReference()) {
                        aliases.push_back(0);
                        continue;
                    }
                    joined.push_back(condition.column->referenceTable());
                    const std::size_t alias = joined.size();
                    const std::string j = "j" + std::to_string(alias);
                    sql += "INNER JOIN " + joined.back() + " as " + j + " on t." +
                           condition.column->columnName() + " = " + j + "." +
                           condition.column->referenceKeyColumn() + " ";
                    aliases.push_back(alias);
                }
                hasJoins = !joined.empty();
                sql += " WHERE ";
                for (std::size_t i = 0; i < conditions.size(); ++i) {
                    const ColumnCondition& condition = conditions[i];
                    if (i)
                        sql += conjunctionText(conjunction);
                    if (aliases[i]) {
                        const std::string j = "j" + std::to_string(aliases[i]);
                        sql += j + "." + condition.column->categoryColumn() + " = ?" + " AND " + j +
                               "." + condition.column->referenceValueColumn();
                    } else {
                        // With a side table joined, a bare name such as "id" would be ambiguous.
                        sql += (joined.empty() ? "" : "t.") + condition.column->columnName();
                    }
                    sql += std::string(" ") + comparisonText(condition.comparison) + " ?";
                }
            }
            if (!order.empty()) {
                sql += " ORDER BY ";
                for (std::size_t i = 0; i < order.size(); ++i)
                    sql += (i ? ", " : "") + (hasJoins ? std::string("t.") : std::string()) +
                           order[i].column->columnName() + (order[i].descending ? " DESC" : " ASC");
            }
            return sql;
        },
        statement);
}

int Database::selectWhereRows(DatabaseConnectionInterface& connection, const std::string& tableName,
                              RowFactory makeRow, const std::vector<ColumnCondition>& conditions,
                              EConjunction conjunction, const std::vector<ColumnOrder>& order,
                              const RowSink& append)
{
    std::shared_ptr<StatementInterface> statement;
    int rc = prepareSelectWhereRows(connection, tableName, makeRow, conditions, conjunction, order,
                                    statement);
    if (rc != Success)
        return rc;
    std::unique_lock<StatementInterface> lock(*statement);
    rc = StatementSqlite::executeWithValues(*statement, conditions);
    if (rc != Success)
        return rc;
    for (;;) {
        rc = statement->executeForNextResult();
        if (rc == NoMoreRows)
            return Success;
        if (rc != Success)
            return rc;
        const std::shared_ptr<MappingClassBase> row = makeRow();
        int position = 0;
        for (ValueBase* column : row->getColumns()) {
            if (column->isReference())
                continue;
            rc = readColumnInto(*statement, column->typeCode(), position++, *column);
            // A NULL in a column that cannot hold one leaves the column's default.
            if (rc != Success && rc != ValueIsNull)
                return rc;
        }
        append(row);
    }
}

template <>
int Database::selectJoined<ListTrackList>(DatabaseConnectionInterface& connection, long long listId,
                                          int listType,
                                          std::vector<std::shared_ptr<ListTrackList>>& entries)
{
    const ListTrackList prototype;
    const std::vector<ColumnCondition> conditions = {
        {&prototype.listId, Equal, ValueVariant(std::in_place_type<long long>, listId)},
        {&prototype.listType, Equal, ValueVariant(std::in_place_type<int>, listType)},
    };
    const std::vector<ColumnOrder> order = {{&prototype.trackNumber, false}};
    const std::size_t first = entries.size();
    const int rc = selectWhere<ListTrackList>(connection, conditions, And, order, entries);
    if (rc != Success)
        return rc;
    const std::shared_ptr<Librarian> librarian = connection.getLibrarian();
    if (!librarian)
        return Success;
    // One lookup per distinct uuid.
    std::map<std::string, std::shared_ptr<Database>> databases;
    for (std::size_t i = first; i < entries.size(); ++i) {
        ListTrackList& entry = *entries[i];
        const std::string uuid = entry.databaseUuid.getValue();
        auto found = databases.find(uuid);
        if (found == databases.end())
            found = databases.emplace(uuid, librarian->getDatabaseForUuid(uuid)).first;
        entry.trackUniversalId =
            found->second ? found->second->getUniversalTrackId(entry.trackId.getValue()) : -1;
    }
    return Success;
}

} // namespace librarian
