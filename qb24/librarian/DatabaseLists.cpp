// The list and track-batch share of librarian::Database: creating lists and list paths, the
// ancestors of a list, the lists of a type, inserting and removing batches of tracks, the
// transaction callbacks and the played indicator.
#include "librarian/Database.h"

#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/DatabaseInterruptor.h"
#include "librarian/DatabaseWriteScope.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/Information.h"
#include "librarian/Librarian.h"
#include "librarian/List.h"
#include "librarian/ListHierarchy.h"
#include "librarian/ListNotification.h"
#include "librarian/ListParentList.h"
#include "librarian/ListTrackList.h"
#include "librarian/MappingClassBase.h"
#include "librarian/PerformanceData.h"
#include "librarian/StatementCache.h"
#include "librarian/StatementInterface.h"
#include "librarian/Track.h"
#include "librarian/TrackNotification.h"
#include "librarian/exception.h"

#include <algorithm>
#include <mutex>

namespace librarian {

namespace {

// Runs the statement cached under (the List table, id) or prepared from sql, with values,
// reading column 0 of the first row as an int into `value`. 0 with the value; 87 for NULL;
// 9 without a row; else the failure.
int readListMaximum(DatabaseConnectionInterface& connection, int id, const std::string& sql,
                    const std::vector<ValueVariant>& values, int& value)
{
    std::shared_ptr<StatementInterface> statement;
    int rc = cachedStatement(connection, List::kTableName, id, sql, statement);
    if (rc != Success)
        return rc;
    std::unique_lock<StatementInterface> lock(*statement);
    rc = statement->bindValues(values);
    if (rc == Success)
        rc = statement->executeForNextResult();
    if (rc == Success)
        rc = statement->getColumnInt(0, value);
    return rc;
}

// The ordering after the last list: of the root lists of the type, or of the lists below the
// parent (for a child without siblings the ordering `current` of the list object, as the parent
// left it there); the highest plus one, 0 when it cannot be read.
int nextListOrdering(DatabaseConnectionInterface& connection, long long parentId, int listType,
                     int current)
{
    int maximum = -1;
    int rc = Success;
    if (parentId == -1) {
        rc = readListMaximum(connection, List::kMaxRootOrderingId,
                             "SELECT MAX(" + List::kOrdering + ") FROM " + List::kTableName +
                                 " WHERE " + List::kType + " = ?",
                             {ValueVariant(listType)}, maximum);
        if (rc == ValueIsNull || rc == NoMoreRows)
            maximum = 0;
    } else {
        rc = readListMaximum(connection, List::kMaxChildOrderingId,
                             "SELECT MAX(" + List::kOrdering + ") FROM " + List::kTableName +
                                 " WHERE (" + List::kId + ", " + List::kType + ") IN " +
                                 "(SELECT " + ListHierarchy::kListIdChild + ", " +
                                 ListHierarchy::kListTypeChild + " FROM " +
                                 ListHierarchy::kTableName + " WHERE " + ListHierarchy::kListId +
                                 " = ? AND " + ListHierarchy::kListType + " = ?)",
                             {ValueVariant(parentId), ValueVariant(listType)}, maximum);
        if (rc == ValueIsNull || rc == NoMoreRows)
            maximum = current;
    }
    if (rc != Success && rc != ValueIsNull && rc != NoMoreRows)
        maximum = -1;
    return maximum + 1;
}

// Makes room for a list at `ordering`: the lists of the type at or above it move up by one.
int shiftListOrderings(DatabaseConnectionInterface& connection, int listType, int ordering)
{
    std::shared_ptr<StatementInterface> statement;
    int rc = cachedStatement(connection, List::kTableName, List::kShiftOrderingId,
                             "UPDATE " + List::kTableName + " SET " + List::kOrdering + " = " +
                                 List::kOrdering + " + 1 WHERE " + List::kType + " = ? AND " +
                                 List::kOrdering + " >= ?",
                             statement);
    if (rc != Success)
        return rc;
    std::unique_lock<StatementInterface> lock(*statement);
    rc = statement->bindValues({ValueVariant(listType), ValueVariant(ordering)});
    if (rc != Success)
        return rc;
    return statement->execute();
}

// A scope that could not begin because no connection could be leased answers 14.
int scopeStatus(const DatabaseWriteScope& scope)
{
    return scope.status() == LeaseFailed ? List::kNoMetaDataConnection : scope.status();
}

} // namespace

// ---- Transaction callbacks ---------------------------------------------------------------

void Database::addTransactionCallback(std::uint64_t transaction, std::function<void()> callback)
{
    if (!callback)
        return;
    std::lock_guard<std::mutex> guard(m_callbacksMutex);
    auto it = m_transactionCallbacks.find(transaction);
    if (it == m_transactionCallbacks.end())
        it = m_transactionCallbacks.emplace(transaction, std::vector<std::function<void()>>());
    it->second.push_back(std::move(callback));
}

void Database::runTransactionCallbacks(std::uint64_t transaction)
{
    std::vector<std::function<void()>> callbacks;
    {
        std::lock_guard<std::mutex> guard(m_callbacksMutex);
        auto range = m_transactionCallbacks.equal_range(transaction);
        for (auto it = range.first; it != range.second; ++it) {
            for (auto& callback : it->second)
                callbacks.push_back(std::move(callback));
        }
        m_transactionCallbacks.erase(range.first, range.second);
    }
    // Run without the mutex: a callback may write through this database again.
    for (const auto& callback : callbacks)
        callback();
}

void Database::removeTransactionCallbacks(std::uint64_t transaction)
{
    std::vector<std::function<void()>> dropped;
    std::lock_guard<std::mutex> guard(m_callbacksMutex);
    auto range = m_transactionCallbacks.equal_range(transaction);
    for (auto it = range.first; it != range.second; ++it) {
        for (auto& callback : it->second)
            dropped.push_back(std::move(callback));
    }
    m_transactionCallbacks.erase(range.first, range.second);
}

// ---- Lists -------------------------------------------------------------------------------

int Database::createList(List& list, const std::string& name, long long parentId, int listType,
                         const std::vector<std::string>& parentNames, bool isFolder, int ordering)
{
    std::vector<std::string> names;
    if (parentId != -1)
        names = parentNames;
    names.push_back(name);
    std::string pathText;
    try {
        pathText = List::joinPath(names);
    } catch (const exception& error) {
        return error.code;
    }
    DatabaseWriteScope scope(shared_from_this());
    if (scope.status() != Success)
        return scopeStatus(scope);
    DatabaseConnectionInterface& connection = *scope.metaData();

    list.id.setNull();
    list.type.setValue(listType);
    if (ordering == -1)
        ordering = nextListOrdering(connection, parentId, listType,
                                    list.ordering.isNull() ? 0 : list.ordering.getValue());
    list.ordering.setValue(ordering);
    list.ordering.setChanged(true);
    int rc = shiftListOrderings(connection, listType, ordering);
    if (rc == Success) {
        list.title.setValue(name);
        list.path.setValue(pathText);
        list.isFolder.setValue(isFolder);
        list.trackCount.setValue(0);
        rc = list.insert(connection);
    }
    if (rc == Success) {
        ListParentList parent;
        parent.listOriginId = list.id.getValue();
        parent.listOriginType = listType;
        // A root list is its own parent.
        parent.listParentId = parentId == -1 ? list.id.getValue() : parentId;
        parent.listParentType = listType;
        rc = parent.insert(connection);
    }
    if (rc == Success) {
        if (std::shared_ptr<List> added = getListByUniversalId(list.getUniversalId()))
            scope.post(ListNotification::Added{added});
    }
    return scope.finish(rc);
}

int Database::getOrCreateListByPath(int listType, const std::vector<std::string>& path,
                                    bool isFolder, int ordering, List& list)
{
    if (path.empty())
        return Librarian::kEmptyListPath;
    DatabaseWriteScope scope(shared_from_this());
    if (scope.status() != Success)
        return scopeStatus(scope);
    DatabaseConnectionInterface& connection = *scope.metaData();

    long long parentId = -1;
    int parentType = 0;
    int rc = Success;
    for (std::size_t i = 0; i < path.size() && rc == Success; ++i) {
        const std::string& name = path[i];
        const int nameOrdering = i + 1 == path.size() ? ordering : -1;
        if (i == 0) {
            list.type.setValue(listType);
            rc = List::findRootByTitle(connection, listType, name, list);
            if (rc == NoMoreRows)
                rc = createList(list, name, -1, listType, {}, isFolder, nameOrdering);
        } else {
            const std::string parentPath = list.path.getValue();
            rc = List::findChildByTitle(connection, parentType, parentId, listType, name, list);
            if (rc == NoMoreRows) {
                std::vector<std::string> parentNames;
                try {
                    parentNames = List::splitPath(parentPath);
                } catch (const exception& error) {
                    rc = error.code;
                    break;
                }
                rc = createList(list, name, parentId, parentType, parentNames, isFolder,
                                nameOrdering);
            }
            if (rc == Success) {
                // The list hangs below its parent and below every ancestor of the parent.
                std::vector<ListKey> related;
                rc = getListAncestors(connection, parentId, listType, related);
                if (rc == Success) {
                    related.emplace_back(parentId, listType);
                    for (const ListKey& ancestor : related) {
                        ListHierarchy link;
                        link.listId = ancestor.first;
                        link.listType = ancestor.second;
                        link.listIdChild = list.id.getValue();
                        link.listTypeChild = list.type.getValue();
                        rc = link.insert(connection);
                        if (rc != Success)
                            break;
                    }
                }
            }
        }
        if (rc == Success) {
            parentId = list.id.getValue();
            parentType = list.type.getValue();
        }
    }
    return scope.finish(rc);
}

int Database::getListAncestors(DatabaseConnectionInterface& connection, long long childId,
                               int listType, std::vector<ListKey>& ancestors)
{
    const ListHierarchy prototype;
    std::vector<std::shared_ptr<ListHierarchy>> rows;
    const int rc =
        selectWhere<ListHierarchy>(connection,
                                   {{&prototype.listType, Equal, ValueVariant(listType)},
                                    {&prototype.listIdChild, Equal, ValueVariant(childId)}},
                                   And, {}, rows);
    if (rc != Success)
        return rc;
    for (const std::shared_ptr<ListHierarchy>& row : rows)
        ancestors.emplace_back(row->listId.getValue(), row->listType.getValue());
    return Success;
}

std::vector<std::shared_ptr<List>> Database::getListsOfType(int listType, int databaseTypeMask)
{
    std::vector<std::shared_ptr<List>> lists;
    if ((m_type & databaseTypeMask) == 0)
        return lists;
    const std::shared_ptr<DatabaseConnectionInterface> connection = getMetaDataConnection();
    if (!connection)
        return lists;
    const List prototype;
    int rc = selectWhere<List>(*connection, {{&prototype.type, Equal, ValueVariant(listType)}}, And,
                               {{&prototype.id, false}}, lists);
    if (rc == Success)
        rc = attachListsToDatabase(connection->getDatabase(), lists);
    if (rc != Success)
        log<Warning>() << "failure while retrieving all playlists of database. errorCode: " << rc;
    return lists;
}

int Database::renameList(DatabaseConnectionInterface& connection, int listType,
                         const std::vector<std::string>& names, const std::string& newTitle)
{
    if (names.empty())
        return Success;
    std::vector<std::string> newNames = names;
    newNames.back() = newTitle;
    const std::shared_ptr<Database> database = connection.getDatabase();
    if (!database)
        return List::kStorageDatabaseGone;
    DatabaseWriteScope scope(database);
    if (scope.status() != Success)
        return scopeStatus(scope);
    DatabaseConnectionInterface& writer = *scope.metaData();
    // The paths first: they refuse names and titles the path rules do not allow (115) before
    // anything is written; then the list, found at its new path, gets its title.
    int rc = renameListPathPrefix(writer, listType, names, newNames);
    std::shared_ptr<StatementInterface> statement;
    if (rc == Success)
        rc = cachedStatement(writer, List::kTableName, List::kRenameId,
                             "UPDATE " + List::kTableName + " SET " + List::kTitle + " = ? WHERE " +
                                 List::kPath + " = ? AND " + List::kType + " = ?",
                             statement);
    if (rc == Success) {
        std::unique_lock<StatementInterface> lock(*statement);
        rc = statement->bindValues({ValueVariant(newTitle), ValueVariant(List::joinPath(newNames)),
                                    ValueVariant(listType)});
        if (rc == Success)
            rc = statement->execute();
        if (rc == NoMoreRows)
            rc = Success;
    }
    return scope.finish(rc);
}

namespace {

// Runs a cached statement once with the values; the end of the statement counts as success.
int runCached(DatabaseConnectionInterface& connection, const std::string& key, int id,
              const std::string& sql, const std::vector<ValueVariant>& values)
{
    std::shared_ptr<StatementInterface> statement;
    int rc = cachedStatement(connection, key, id, sql, statement);
    if (rc != Success)
        return rc;
    std::unique_lock<StatementInterface> lock(*statement);
    rc = statement->bindValues(values);
    if (rc == Success)
        rc = statement->execute();
    return rc == NoMoreRows ? int(Success) : rc;
}

// The list (id, type) read afresh: 0, 9 when there is none, or the failure.
int readList(DatabaseConnectionInterface& connection, long long id, int type, List& list)
{
    const List prototype;
    std::vector<std::shared_ptr<List>> rows;
    const int rc = Database::selectWhere<List>(
        connection,
        {{&prototype.id, Equal, ValueVariant(id)}, {&prototype.type, Equal, ValueVariant(type)}},
        And, {}, rows);
    if (rc != Success)
        return rc;
    if (rows.empty())
        return NoMoreRows;
    list = *rows.front();
    return Success;
}

} // namespace

int Database::moveList(DatabaseConnectionInterface& connection, long long id, int listType,
                       long long parentId, int parentType)
{
    const std::shared_ptr<Database> database = connection.getDatabase();
    if (!database)
        return List::kStorageDatabaseGone;
    DatabaseWriteScope scope(database);
    if (scope.status() != Success)
        return scopeStatus(scope);
    DatabaseConnectionInterface& writer = *scope.metaData();
    const bool topLevel = parentId == id && parentType == listType;

    // The subtree of the list: its descendants in row order, then the list itself.
    std::vector<ListKey> members;
    std::shared_ptr<StatementInterface> descendants;
    int rc = cachedStatement(writer, ListHierarchy::kTableName, 61,
                             "SELECT " + ListHierarchy::kListIdChild + ", " +
                                 ListHierarchy::kListTypeChild + " FROM " +
                                 ListHierarchy::kTableName + " WHERE " + ListHierarchy::kListId +
                                 " = ? AND " + ListHierarchy::kListType + " = ?",
                             descendants);
    if (rc == Success) {
        std::unique_lock<StatementInterface> lock(*descendants);
        rc = descendants->bindValues({ValueVariant(id), ValueVariant(listType)});
        while (rc == Success && (rc = descendants->executeForNextResult()) == Success) {
            long long childId = 0;
            int childType = 0;
            if (descendants->getColumnInt64(0, childId) == Success &&
                descendants->getColumnInt(1, childType) == Success)
                members.emplace_back(childId, childType);
        }
        if (rc == NoMoreRows)
            rc = Success;
    }
    if (rc != Success)
        return scope.finish(rc);
    // A list cannot hang below its own subtree.
    if (!topLevel && std::find(members.begin(), members.end(), ListKey(parentId, parentType)) !=
                         members.end())
        return scope.finish(kMoveBelowItself);
    members.emplace_back(id, listType);

    rc = runCached(writer, ListParentList::kTableName, 63,
                   "DELETE FROM " + ListParentList::kTableName + " WHERE " +
                       ListParentList::kListOriginId + " = ? AND " +
                       ListParentList::kListOriginType + " = ?",
                   {ValueVariant(id), ValueVariant(listType)});
    // The links from the old ancestors to the subtree go; the links inside the subtree stay.
    std::vector<ListKey> oldAncestors;
    if (rc == Success)
        rc = getListAncestors(writer, id, listType, oldAncestors);
    for (std::size_t a = 0; rc == Success && a < oldAncestors.size(); ++a) {
        for (std::size_t i = 0; rc == Success && i < members.size(); ++i)
            rc = runCached(writer, ListHierarchy::kTableName, 22,
                           "DELETE FROM " + ListHierarchy::kTableName + " WHERE " +
                               ListHierarchy::kListId + " = ? AND " + ListHierarchy::kListType +
                               " = ? AND " + ListHierarchy::kListIdChild + " = ? AND " +
                               ListHierarchy::kListTypeChild + " = ?",
                           {ValueVariant(oldAncestors[a].first), ValueVariant(oldAncestors[a].second),
                            ValueVariant(members[i].first), ValueVariant(members[i].second)});
    }
    if (rc == Success) {
        ListParentList parent;
        parent.listOriginId = id;
        parent.listOriginType = listType;
        parent.listParentId = parentId;
        parent.listParentType = parentType;
        rc = parent.insert(writer);
    }
    // The new parent and its ancestors get links to the whole subtree (a top-level list keeps
    // only its own).
    if (rc == Success && !topLevel) {
        std::vector<ListKey> ancestors;
        rc = getListAncestors(writer, parentId, parentType, ancestors);
        ancestors.emplace_back(parentId, parentType);
        for (std::size_t i = 0; rc == Success && i < ancestors.size(); ++i)
            rc = writeListHierarchyRows(writer, ancestors[i].first, ancestors[i].second, members);
    }
    List parent;
    List moved;
    if (rc == Success)
        rc = readList(writer, parentId, parentType, parent);
    if (rc == Success)
        rc = readList(writer, id, listType, moved);
    if (rc == Success) {
        try {
            std::vector<std::string> newNames;
            if (!topLevel)
                newNames = List::splitPath(parent.path.getValue());
            newNames.push_back(moved.title.getValue());
            rc = renameListPathPrefix(writer, listType, List::splitPath(moved.path.getValue()),
                                      newNames);
        } catch (const exception& error) {
            rc = error.code;
        }
    }
    return scope.finish(rc);
}

int Database::shiftListOrdering(DatabaseConnectionInterface& connection, int listType, int amount,
                                int first, int last)
{
    const List prototype;
    std::vector<ColumnCondition> conditions{
        {&prototype.type, Equal, ValueVariant(listType)},
        {&prototype.ordering, GreaterOrEqual, ValueVariant(first)}};
    if (last != -1)
        conditions.push_back({&prototype.ordering, LessOrEqual, ValueVariant(last)});
    std::vector<std::shared_ptr<List>> lists;
    int rc = selectWhere<List>(connection, conditions, And, {}, lists);
    if (rc != Success)
        return rc;
    const std::shared_ptr<Database> database = connection.getDatabase();
    if (!database)
        return List::kStorageDatabaseGone;
    rc = attachListsToDatabase(database, lists);
    if (rc != Success)
        return rc;
    std::vector<ValueVariant> values{ValueVariant(amount), ValueVariant(listType),
                                     ValueVariant(first)};
    if (last != -1)
        values.emplace_back(last);
    rc = runCached(connection,
                   last == -1 ? "List_WITHOUT_END_ORDERING" : "List_WITH_END_ORDERING", 65,
                   "UPDATE " + List::kTableName + " SET " + List::kOrdering + " = " +
                       List::kOrdering + " + ? WHERE " + List::kType + " = ? AND " +
                       List::kOrdering + " >= ?" +
                       (last == -1 ? std::string() : " AND " + List::kOrdering + " <= ?"),
                   values);
    for (const std::shared_ptr<List>& list : lists)
        list->reloadOrdering();
    return rc;
}

int Database::removeEmptyLists(int listType)
{
    const std::shared_ptr<DatabaseConnectionInterface> connection = getMetaDataConnection();
    return connection ? List::deleteEmptyListsOfType(listType, *connection) : int(Success);
}

std::shared_ptr<List> Database::getCurrentHistoryList() const
{
    return std::atomic_load(&m_currentHistoryList);
}

void Database::setCurrentHistoryList(std::shared_ptr<List> list)
{
    std::atomic_store(&m_currentHistoryList, std::move(list));
}

// ---- Tracks ------------------------------------------------------------------------------

int Database::insertTracksWithPerformanceData(
    const std::vector<std::pair<std::shared_ptr<Track>, std::shared_ptr<PerformanceData>>>& batch,
    const DatabaseInterruptor& interruptor, bool /*skipAlbumArt*/)
{
    const std::shared_ptr<Database> self = shared_from_this();
    std::vector<std::shared_ptr<Track>> tracks;
    for (const auto& pair : batch) {
        if (pair.first) {
            pair.first->setDatabase(self);
            tracks.push_back(pair.first);
        }
    }
    if (interruptor.isInterrupted())
        return Interrupted;
    if (!getMetaDataConnection())
        return kBatchWithoutMetaData;
    if (!getPerformanceDataConnection())
        return kBatchWithoutPerformanceData;
    DatabaseWriteScope scope(self);
    if (scope.status() != Success)
        return scope.status();
    DatabaseInterruptorGuard guard(interruptor, scope.metaData());
    DatabaseConnectionInterface& metaData = *scope.metaData();

    // The album art of every track is looked up or stored inside the scope, so that a failed
    // batch leaves no picture behind.
    int rc = Track::storeAlbumArtOfTracks(metaData, tracks);
    if (rc == Success) {
        for (const std::shared_ptr<Track>& track : tracks)
            track->prepareInsert(*this);
        rc = MappingClassBase::insertBatchInChunks(metaData, tracks);
    }
    std::vector<std::shared_ptr<PerformanceData>> performance;
    if (rc == Success) {
        for (const auto& pair : batch) {
            if (!pair.first || !pair.second)
                continue;
            if (pair.second->id.isNull() || pair.second->id.getValue() != pair.first->id.getValue())
                pair.second->id.setValue(pair.first->id.getValue());
            performance.push_back(pair.second);
        }
        if (!performance.empty()) {
            const std::shared_ptr<DatabaseConnectionInterface>& performanceData =
                scope.performanceData();
            DatabaseInterruptorGuard performanceGuard(interruptor, performanceData);
            rc = MappingClassBase::insertBatchInChunks(*performanceData, performance);
        }
    }
    if (rc == Success && interruptor.isInterrupted())
        rc = Interrupted;
    rc = scope.finish(rc);
    if (rc != Success)
        return rc;
    for (const std::shared_ptr<Track>& track : tracks)
        track->setUniversalId(getUniversalTrackId(track->id.getValue()));
    return Success;
}

int Database::addTracks(const std::vector<std::shared_ptr<Track>>& tracks,
                        const DatabaseInterruptor& interruptor)
{
    const std::shared_ptr<Librarian> librarian = m_librarian.lock();
    if (!librarian)
        return LibrarianGone;
    const DatabaseInterruptor held = interruptor;
    return librarian->addTracks(tracks, true, MainDatabase, held, false);
}

bool Database::removeTracks(const std::vector<long long>& universalIds)
{
    std::vector<long long> localIds;
    std::vector<long long> removedUniversalIds;
    for (long long universalId : universalIds) {
        const long long localId = getLocalTrackId(universalId);
        if (localId == -1 || std::find(localIds.begin(), localIds.end(), localId) != localIds.end())
            continue;
        localIds.push_back(localId);
        removedUniversalIds.push_back(universalId);
    }
    if (localIds.empty())
        return true;
    DatabaseWriteScope scope(shared_from_this());
    if (scope.status() != Success) {
        log<Warning>() << "Unable to remove tracks of database " << m_rootPath
                       << " (error code: " << scope.status() << ")";
        return false;
    }
    DatabaseConnectionInterface& metaData = *scope.metaData();

    // The lists that lose entries, to be renumbered afterwards.
    std::string idList;
    for (long long localId : localIds)
        idList += (idList.empty() ? "" : ", ") + std::to_string(localId);
    std::vector<ListKey> lists;
    int rc = forEachRow(metaData,
                        "SELECT DISTINCT " + ListTrackList::kListId + ", " +
                            ListTrackList::kListType + " FROM " + ListTrackList::kTableName +
                            " WHERE " + ListTrackList::kTrackId + " IN (" + idList + ")",
                        {}, [&lists](StatementInterface& row) {
                            ListKey key;
                            int read = row.getColumnInt64(0, key.first);
                            if (read == Success)
                                read = row.getColumnInt(1, key.second);
                            if (read == Success)
                                lists.push_back(key);
                            return read;
                        });
    if (rc == Success)
        rc = Track::deleteTracks(metaData, localIds);
    if (rc == Success) {
        const PerformanceData prototype;
        rc = PerformanceData::deleteWhereKeyIn(*scope.performanceData(), prototype.id, localIds);
    }
    for (const ListKey& key : lists) {
        if (rc != Success)
            break;
        rc = ListTrackList::renumber(metaData, key.first, key.second);
    }
    if (rc == Success) {
        scope.post(TrackNotification::Removed{removedUniversalIds});
        for (const ListKey& key : lists) {
            ListNotification::TrackCountChanged changed;
            changed.byUniversalId = true;
            changed.list = getUniversalListId(key.first, key.second);
            scope.post(changed);
        }
        const std::weak_ptr<Database> weak = weak_from_this();
        scope.afterCommit([weak, localIds] {
            if (const std::shared_ptr<Database> database = weak.lock())
                database->forgetTrackIds(localIds);
        });
    }
    rc = scope.finish(rc);
    if (rc != Success) {
        log<Warning>() << "Unable to remove tracks of database " << m_rootPath
                       << " (error code: " << rc << ")";
        return false;
    }
    return true;
}

// ---- Played indicator --------------------------------------------------------------------

long long Database::getCurrentPlayedIndicator()
{
    {
        std::lock_guard<std::mutex> guard(m_playedIndicatorMutex);
        if (m_playedIndicatorLoaded)
            return m_playedIndicator;
    }
    const std::shared_ptr<DatabaseConnectionInterface> connection = getMetaDataConnection();
    if (!connection)
        return 0;
    Information information;
    if (information.load(*connection) != Success)
        return 0;
    std::lock_guard<std::mutex> guard(m_playedIndicatorMutex);
    m_playedIndicator = information.currentPlayedIndiciator.getValue();
    m_playedIndicatorLoaded = true;
    return m_playedIndicator;
}

void Database::setCurrentPlayedIndicator(long long value)
{
    const std::shared_ptr<DatabaseConnectionInterface> connection = getMetaDataConnection();
    if (!connection)
        return;
    Information information;
    if (information.load(*connection) != Success)
        return;
    if (information.currentPlayedIndiciator.getValue() != value) {
        information.currentPlayedIndiciator.setValue(value);
        information.update(*connection);
    }
    std::lock_guard<std::mutex> guard(m_playedIndicatorMutex);
    m_playedIndicator = value;
    m_playedIndicatorLoaded = true;
}

} // namespace librarian
