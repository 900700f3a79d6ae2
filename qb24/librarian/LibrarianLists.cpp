// The list share of librarian::Librarian: the track queries of lists and collections through a
// leased multi-database connection, the in-memory and current-device list lookup, the list
// notifications, list trees across databases, crates by path (adding tracks, removing lists).
#include "librarian/Librarian.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/Device.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/EListType.h"
#include "librarian/List.h"
#include "librarian/ListNotification.h"
#include "librarian/ListParentList.h"
#include "librarian/ListStructureNode.h"
#include "librarian/ListTrackList.h"
#include "librarian/ListTrackQuery.h"
#include "librarian/MultipleDatabaseConnectionInterface.h"
#include "librarian/MultipleDatabaseConnectionSqlite.h"
#include "librarian/StatementCache.h"
#include "librarian/StatementInterface.h"
#include "librarian/Track.h"
#include "librarian/TrackCollection.h"
#include "librarian/TrackQueryBuilder.h"

#include <iostream>
#include "librarian/ValueVariantAccess.h"
#include "librarian/exception.h"
#include "statemap/base/Notifier.h"

#include <algorithm>
#include <mutex>

namespace librarian {

namespace {

const char* const kNoResultPointer = "Unable to pass result back, pointer was empty!";
const char* const kNoMultipleConnection = "Failed to retrieve multiple database connection";

// The list query of a list through a lease, logged as the list operations log it.
void runListTrackQuery(Librarian& librarian, MultipleDatabaseConnectionInterface& lease,
                       const List& list, const TrackOrdering& sorting,
                       const std::vector<std::shared_ptr<DatabaseConnectionInterface>>& connections,
                       const std::shared_ptr<TrackCollection>& collection,
                       const DatabaseInterruptor& interruptor)
{
    std::vector<std::string> names;
    int rc = list.pathNames(names);
    if (rc == Success)
        rc = findListTracksWithOrder(lease, list.type.getValue(), names, list.isFolder.getValue(),
                                     connections, sorting, true, collection, interruptor);
    if (rc == Interrupted)
        librarian.log<LoggingObject::Info>() << "Retrieving tracks of crate was interrupted";
    else if (rc != Success)
        librarian.log<LoggingObject::Warning>()
            << "Failure while retrieving tracks of crate. Error code: " << rc;
}

// The lease's own connections of the databases of `connections` (matched by their Database),
// in attachment order: the query builder compares attached connections.
std::vector<std::shared_ptr<DatabaseConnectionInterface>>
attachedConnectionsFor(MultipleDatabaseConnectionInterface& lease,
                       const std::vector<std::shared_ptr<DatabaseConnectionInterface>>& connections)
{
    std::vector<std::shared_ptr<Database>> wanted;
    for (const auto& connection : connections) {
        if (connection && connection->getDatabase())
            wanted.push_back(connection->getDatabase());
    }
    std::vector<std::shared_ptr<DatabaseConnectionInterface>> attached;
    for (const auto& connection : lease.getConnections()) {
        if (connection &&
            std::find(wanted.begin(), wanted.end(), connection->getDatabase()) != wanted.end())
            attached.push_back(connection);
    }
    return attached;
}

int addChildListsWithLease(
    MultipleDatabaseConnectionInterface& lease, int listType, const std::vector<std::string>& path,
    const std::vector<std::shared_ptr<DatabaseConnectionInterface>>& databases, int ordering,
    ListStructureNode& node);

// Hangs the lists under `node` - a title met twice at one level is kept once, the first wins -
// each with its child lists in the databases, recursively through the one lease of the walk.
int addListNodes(MultipleDatabaseConnectionInterface& lease,
                 const std::vector<std::shared_ptr<List>>& lists,
                 const std::vector<std::shared_ptr<DatabaseConnectionInterface>>& databases,
                 int ordering, ListStructureNode& node)
{
    for (const std::shared_ptr<List>& list : lists) {
        if (!list || node.hasChildWithTitle(list->title.getValue()))
            continue;
        auto* child = new ListStructureNode(list, &node);
        node.addChild(child);
        std::vector<std::string> names;
        int rc = list->pathNames(names);
        if (rc == Success)
            rc = addChildListsWithLease(lease, list->type.getValue(), names, databases, ordering,
                                        *child);
        if (rc != Success)
            return rc;
    }
    return Success;
}

// The child nodes of `node`: the children of the lists at path in the databases.
int addChildListsWithLease(
    MultipleDatabaseConnectionInterface& lease, int listType, const std::vector<std::string>& path,
    const std::vector<std::shared_ptr<DatabaseConnectionInterface>>& databases, int ordering,
    ListStructureNode& node)
{
    std::vector<long long> ids;
    int rc = List::findIdsByPath(lease, databases, listType, path, ids);
    if (rc != Success)
        return rc;
    std::vector<std::shared_ptr<List>> children;
    rc = MultipleDatabaseConnectionSqlite::selectChildLists(lease, ids, ordering, children);
    if (rc != Success)
        return rc;
    return addListNodes(lease, children, databases, ordering, node);
}

// The root lists of one database's connection of listType in the order of the ordering option
// (2 id ascending, 3 id descending, 1 upper-cased title ascending, 4 id ascending).
int selectRootListsOfConnection(DatabaseConnectionInterface& connection, int listType, int ordering,
                                std::vector<std::shared_ptr<List>>& lists)
{
    const List prototype;
    std::string names;
    for (const ValueBase* column : prototype.getColumns())
        names += (names.empty() ? "" : ", ") + column->columnName();
    std::string sql = "SELECT " + names + " FROM " + List::kTableName + " INNER JOIN " +
                      ListParentList::kTableName + " AS j1 ON " + List::kId + " = " +
                      ListParentList::kListOriginId + " AND " + List::kType + " = " +
                      ListParentList::kListOriginType + " WHERE j1." +
                      ListParentList::kListParentId + " = " + List::kId + " AND " + List::kType +
                      " = ?";
    if (ordering == 2 || ordering == 4)
        sql += " ORDER BY " + List::kId + " ASC";
    else if (ordering == 3)
        sql += " ORDER BY " + List::kId + " DESC";
    else if (ordering == 1)
        sql += " ORDER BY UPPER(" + List::kTitle + ") ASC";
    const std::shared_ptr<Database> database = connection.getDatabase();
    const std::shared_ptr<Librarian> librarian = connection.getLibrarian();
    return forEachRow(connection, sql, {ValueVariant(listType)}, [&](StatementInterface& row) {
        std::shared_ptr<List> list = List::create();
        if (list->readColumns(row) != Success)
            return static_cast<int>(Success);
        list->setDatabase(database);
        if (librarian)
            list->subscribeToTrackCountChanges(librarian);
        lists.push_back(std::move(list));
        return static_cast<int>(Success);
    });
}

} // namespace

// ---- Track queries -----------------------------------------------------------------------

std::shared_ptr<TrackCollection>
Librarian::getAllModifiedTracksOfDevice(const std::shared_ptr<Device>& device,
                                        const DatabaseInterruptor& interruptor)
{
    std::shared_ptr<TrackCollection> collection = TrackCollection::create(
        shared_from_this(),
        TrackCollection::ModifiedTracksSource | TrackCollection::MainDatabaseTracks, true);
    collection->setDevice(device);
    const std::vector<std::shared_ptr<DatabaseConnectionInterface>> connections =
        device ? device->getMainMetaDataConnections()
               : std::vector<std::shared_ptr<DatabaseConnectionInterface>>();
    if (connections.empty()) {
        std::cerr << "Failure in Librarian::getAllModifiedTracksOfDevice: no metadata db "
                     "connections found"
                  << std::endl;
        return collection;
    }
    // Only the first main database is searched.
    DatabaseInterruptorGuard guard(interruptor, connections.front());
    const int rc = Track::findModifiedTracks(*connections.front(), *collection);
    if (rc != Success)
        std::cerr << "Failure in Track::findModifiedTracks. Error code: " << rc << std::endl;
    return collection;
}

std::shared_ptr<TrackCollection> Librarian::getAllTracksOfDatabaseType(int databaseType,
                                                                       const TrackOrdering& sorting)
{
    int flags = 0;
    switch (databaseType) {
    case ITunesDatabase: flags = TrackCollection::ITunesSource; break;
    case SeratoDatabase: flags = TrackCollection::SeratoSource; break;
    case TraktorDatabase: flags = TrackCollection::TraktorSource; break;
    case RekordboxDatabase: flags = TrackCollection::RekordboxSource; break;
    default: return nullptr;
    }
    std::shared_ptr<TrackCollection> collection =
        TrackCollection::create(weak_from_this().lock(), flags, true);
    const DatabaseInterruptor interruptor;
    const std::shared_ptr<MultipleDatabaseConnectionInterface> lease =
        getMultipleDatabaseConnection();
    if (!lease)
        return collection;
    const int rc = TrackQueryBuilder::findAllContainingTextWithOrderGetUniversalIds(
        *lease, *this, {}, getExcludedSearchColumns(), sorting, databaseType, *collection, false,
        collection, interruptor);
    if (rc != Success)
        log<Warning>() << "Track::findAllContainingTextWithOrderGetUniversalIds with error code "
                       << rc;
    return collection;
}

std::shared_ptr<TrackCollection>
Librarian::findAllTracksWithOrder(const TrackOrdering& sorting, int databaseMask,
                                  std::shared_ptr<TrackCollection> result,
                                  const DatabaseInterruptor& interruptor)
{
    const std::shared_ptr<MultipleDatabaseConnectionInterface> lease =
        getMultipleDatabaseConnection();
    if (!lease)
        return result;
    DatabaseInterruptorGuard guard(interruptor, lease);
    const int rc = Track::findAllWithOrderGetUniversalIds(*lease, sorting, databaseMask, result);
    if (rc == Interrupted)
        log<Info>() << "Track::findAllWithOrderGetUniversalIds was interrupted";
    else if (rc != Success)
        log<Warning>() << "Failure in Track::findAllWithOrderGetUniversalIds. Error code: " << rc;
    return result;
}

std::shared_ptr<TrackCollection> Librarian::getTracksOfListFromConnections(
    const std::shared_ptr<List>& list, const TrackOrdering& sorting,
    const std::vector<std::shared_ptr<DatabaseConnectionInterface>>& connections,
    std::shared_ptr<TrackCollection> collection, const DatabaseInterruptor& interruptor)
{
    if (!collection) {
        log<Warning>() << kNoResultPointer;
        return collection;
    }
    if (!list)
        return collection;
    collection->setSourceFlags(collection->getSourceFlags());
    collection->setSorting(sorting);
    collection->setSourceList(list);
    const std::shared_ptr<MultipleDatabaseConnectionInterface> lease =
        getMultipleDatabaseConnection();
    if (!lease) {
        log<Warning>() << kNoMultipleConnection;
        return collection;
    }
    // The interruptor reaches the query through the lease.
    DatabaseInterruptorGuard guard(interruptor, lease);
    runListTrackQuery(*this, *lease, *list, sorting, connections, collection, interruptor);
    return collection;
}

std::shared_ptr<TrackCollection> Librarian::getTracksOfListFromAttachedDatabases(
    const std::shared_ptr<List>& list, const TrackOrdering& sorting, int databaseMask,
    std::shared_ptr<TrackCollection> collection, const DatabaseInterruptor& interruptor)
{
    // One lease serves both the choice of the databases and the query.
    const std::shared_ptr<MultipleDatabaseConnectionInterface> lease =
        getMultipleDatabaseConnection();
    if (!lease)
        return nullptr;
    if (!collection) {
        log<Warning>() << kNoResultPointer;
        return collection;
    }
    if (!list)
        return collection;
    std::vector<std::shared_ptr<DatabaseConnectionInterface>> connections;
    for (const auto& connection : lease->getConnections()) {
        const std::shared_ptr<Database> database = connection ? connection->getDatabase() : nullptr;
        if (database && (database->getType() & databaseMask) != 0)
            connections.push_back(connection);
    }
    collection->setSourceFlags(collection->getSourceFlags());
    collection->setSorting(sorting);
    collection->setSourceList(list);
    DatabaseInterruptorGuard guard(interruptor, lease);
    runListTrackQuery(*this, *lease, *list, sorting, connections, collection, interruptor);
    return collection;
}

std::shared_ptr<TrackCollection>
Librarian::getTracksOfListOnDevices(const std::shared_ptr<List>& list, const TrackOrdering& sorting,
                                    const std::vector<std::shared_ptr<Device>>& devices,
                                    int databaseMask, std::shared_ptr<TrackCollection> collection,
                                    const DatabaseInterruptor& interruptor)
{
    if (devices.empty())
        return getTracksOfListFromAttachedDatabases(list, sorting, databaseMask,
                                                    std::move(collection), interruptor);
    const bool hasPath = list && !list->path.getValue().empty();
    if (!collection) {
        if (hasPath)
            log<Warning>() << kNoResultPointer;
        return collection;
    }
    if (list) {
        collection->setSourceFlags(
            TrackCollection::sourceFlags(list->type.getValue(), databaseMask));
        collection->setSorting(sorting);
        collection->setSourceList(list);
    }
    std::vector<std::shared_ptr<DatabaseConnectionInterface>> connections;
    for (const std::shared_ptr<Device>& device : devices) {
        if (!device)
            continue;
        for (const std::shared_ptr<Database>& database : device->getDatabasePointers()) {
            if (!database || (database->getType() & databaseMask) == 0)
                continue;
            if (std::shared_ptr<DatabaseConnectionInterface> connection =
                    database->getMetaDataConnection())
                connections.push_back(std::move(connection));
        }
    }
    if (hasPath) {
        const std::shared_ptr<MultipleDatabaseConnectionInterface> lease =
            getMultipleDatabaseConnection();
        if (!lease) {
            log<Warning>() << kNoMultipleConnection;
            return collection;
        }
        DatabaseInterruptorGuard guard(interruptor, lease);
        runListTrackQuery(*this, *lease, *list, sorting, connections, collection, interruptor);
        return collection;
    }
    if (connections.empty()) {
        collection->updateTotals(true, DatabaseInterruptor());
        return collection;
    }
    const std::shared_ptr<MultipleDatabaseConnectionInterface> lease =
        getMultipleDatabaseConnection();
    if (!lease) {
        log<Warning>() << kNoMultipleConnection;
        return collection;
    }
    DatabaseInterruptorGuard guard(interruptor, lease);
    const int rc = Track::findAllWithOrderGetUniversalIds(
        *lease, sorting, attachedConnectionsFor(*lease, connections), collection);
    if (rc != Success)
        log<Warning>() << "Failure in Track::getAllTracksOfDevices. Error code: " << rc;
    return collection;
}

int Librarian::getList(int listType, const std::vector<std::string>& path, int databaseMask,
                       List& list)
{
    if (listType == Crate) {
        // A list the librarian keeps in memory (a collection job's crate): never stored.
        list.id.setValue(-1);
        list.type.setValue(Crate);
        int rc = Success;
        try {
            list.path.setValue(List::joinPath(path));
            list.title.setValue(path.empty() ? std::string() : path.back());
        } catch (const exception& error) {
            rc = error.code;
        }
        list.isFolder.setValue(false);
        const std::shared_ptr<Librarian> self = weak_from_this().lock();
        list.setLibrarian(self, 0);
        if (self)
            list.subscribeToTrackCountChanges(self);
        return rc;
    }
    const std::shared_ptr<Device> device = getCurrentDevice();
    if (!device)
        return kNoCurrentDevice;
    return moveList(device, listType, path, databaseMask, list);
}

// ---- Notifications -----------------------------------------------------------------------

void Librarian::notifyTracksAdded(const ListNotification::TracksAdded& added)
{
    if (m_notifier)
        m_notifier->notify(added);
}

void Librarian::notifyTrackCountChanged(long long listUniversalId, bool flag)
{
    ListNotification::TrackCountChanged notification;
    notification.byUniversalId = true;
    notification.flag = flag;
    notification.list = listUniversalId;
    if (m_notifier)
        m_notifier->notify(notification);
}

int Librarian::notifyTrackCountChangedByPath(const std::vector<std::string>& path, int listType,
                                             bool flag)
{
    notifyTrackCountChangedByPath(path, listType, 0, flag);
    return Success;
}

void Librarian::notifyTrackCountChangedByPath(const std::vector<std::string>& path, int listType,
                                              std::uint64_t batchKey, bool flag)
{
    ListNotification::TrackCountChanged notification;
    notification.byUniversalId = false;
    notification.flag = flag;
    notification.list = ListNotification::ListPath{std::string(), listType, path};
    if (!m_notifier)
        return;
    if (batchKey)
        m_notifier->notifyDeferred(batchKey, notification);
    else
        m_notifier->notify(notification);
}

int Librarian::renumberListTracks(long long listUniversalId)
{
    for (const std::shared_ptr<Device>& device : getDeviceList()) {
        for (const std::shared_ptr<Database>& database : device->getDatabasePointers()) {
            if (!database || !database->holdsListUniversalId(listUniversalId))
                continue;
            const ListKey key = database->getListKeyOfUniversalId(listUniversalId);
            const std::shared_ptr<DatabaseConnectionInterface> connection =
                database->getMetaDataConnection();
            if (!connection)
                return kNoMetaDataConnection;
            return ListTrackList::renumber(*connection, key.first, key.second);
        }
    }
    return NoMoreRows;
}

// ---- List trees ----------------------------------------------------------------------------

int Librarian::addChildListsToTree(
    int listType, const std::vector<std::string>& path,
    const std::vector<std::shared_ptr<DatabaseConnectionInterface>>& databases, int ordering,
    ListStructureNode& node)
{
    const std::shared_ptr<MultipleDatabaseConnectionInterface> lease =
        getMultipleDatabaseConnection();
    if (!lease)
        return kNoListConnection;
    return addChildListsWithLease(*lease, listType, path, databases, ordering, node);
}

int Librarian::getListTreeOfDatabase(int listType, Database& database, int ordering,
                                     ListStructureNode& root)
{
    const std::shared_ptr<DatabaseConnectionInterface> connection =
        database.getMetaDataConnection();
    if (!connection)
        return kNoMetaDataConnection;
    std::vector<std::shared_ptr<List>> tops;
    int rc = selectRootListsOfConnection(*connection, listType, ordering, tops);
    if (rc != Success)
        return rc;
    if (tops.empty())
        return Success;
    const std::shared_ptr<MultipleDatabaseConnectionInterface> lease =
        getMultipleDatabaseConnection();
    if (!lease)
        return kNoListConnection;
    return addListNodes(*lease, tops, {connection}, ordering, root);
}

int Librarian::getListTree(int listType, unsigned databaseMask, int ordering,
                           ListStructureNode& root)
{
    const std::shared_ptr<MultipleDatabaseConnectionInterface> lease =
        getMultipleDatabaseConnection();
    if (!lease)
        return kNoTreeConnection;
    const std::vector<std::shared_ptr<DatabaseConnectionInterface>> connections =
        lease->getConnectionsOfType(static_cast<int>(databaseMask));
    std::vector<std::shared_ptr<List>> tops;
    int rc = MultipleDatabaseConnectionSqlite::selectRootLists(listType, *lease, connections,
                                                               ordering, tops);
    if (rc != Success)
        return rc;
    return addListNodes(*lease, tops, connections, ordering, root);
}

// ---- Crates by path ------------------------------------------------------------------------

int Librarian::crateTargetOf(std::shared_ptr<Track>& track, int databaseMask,
                             std::shared_ptr<Database>& database)
{
    database.reset();
    if (!track)
        return kUnknownTrack;
    if (track->isExternalTrack.getValue()) {
        track = track->getExternalTrack(*this);
        if (!track)
            return kReferencedTrackGone;
    }
    database = track->getDatabase();
    if (!database || (database->getType() & databaseMask) != 0)
        return Success;
    if (const std::shared_ptr<Device> device = getDeviceOfDatabase(*database)) {
        database = device->getDatabase(databaseMask);
        if (!database)
            return kNoDatabaseOfKind;
    }
    return Success;
}

int Librarian::addTrackToCrateByPath(long long universalTrackId,
                                     const std::vector<std::string>& path, unsigned databaseMask)
{
    std::shared_ptr<Track> track = getTrackByUniversalId(universalTrackId);
    std::shared_ptr<Database> database;
    int rc = crateTargetOf(track, static_cast<int>(databaseMask), database);
    if (rc != Success)
        return rc;
    if (!database)
        return kTrackDatabaseGone;
    const std::shared_ptr<List> list = List::create();
    rc = database->getOrCreateListByPath(Crate, path, false, -1, *list);
    if (rc != Success)
        return rc;
    list->subscribeToTrackCountChanges(shared_from_this());
    return list->addTrack(track, -1, false, true);
}

int Librarian::addTracksToList(const std::vector<std::shared_ptr<Track>>& tracks,
                               const std::vector<std::string>& path, int databaseMask, int position)
{
    if (path.empty())
        return Success;
    // One group per database, in order of first appearance; nothing is written before every
    // track found its database.
    std::vector<std::pair<std::shared_ptr<Database>, std::vector<std::shared_ptr<Track>>>> groups;
    for (std::shared_ptr<Track> track : tracks) {
        std::shared_ptr<Database> database;
        const int rc = crateTargetOf(track, databaseMask, database);
        if (rc != Success)
            return rc;
        if (!database)
            continue;
        auto group = std::find_if(groups.begin(), groups.end(), [&database](const auto& entry) {
            return entry.first == database;
        });
        if (group == groups.end()) {
            groups.emplace_back(database, std::vector<std::shared_ptr<Track>>());
            group = groups.end() - 1;
        }
        group->second.push_back(track);
    }
    std::shared_ptr<Librarian> self;
    try {
        self = shared_from_this();
    } catch (const std::bad_weak_ptr&) {
        return NotSharedObject;
    }
    bool anyEntry = false;
    for (const auto& group : groups) {
        const std::shared_ptr<List> list = List::create();
        int rc = group.first->getOrCreateListByPath(Crate, path, false, -1, *list);
        if (rc != Success)
            return rc;
        list->subscribeToTrackCountChanges(self);
        rc = list->addTracks(group.second, position, false, true);
        if (rc != Success)
            return rc;
        anyEntry = anyEntry || !group.second.empty();
    }
    if (anyEntry)
        notifyTrackCountChangedByPath(path, Crate, false);
    return Success;
}

int Librarian::removeListByPath(int listType, const std::vector<std::string>& path,
                                int databaseMask)
{
    for (const std::weak_ptr<Device>& weak : getDevices()) {
        const std::shared_ptr<Device> device = weak.lock();
        if (!device)
            continue;
        const int rc = removeListByPath(device, databaseMask, listType, path);
        if (rc != Success)
            return rc;
    }
    return Success;
}

int Librarian::removeListByPath(const std::shared_ptr<Device>& device, int databaseMask,
                                int listType, const std::vector<std::string>& path)
{
    if (!device)
        return kNoDevice;
    std::string pathText;
    try {
        pathText = List::joinPath(path);
    } catch (const exception& error) {
        return error.code;
    }
    for (const std::shared_ptr<Database>& database : device->getDatabasePointers()) {
        if (!database || (database->getType() & databaseMask) == 0)
            continue;
        const std::shared_ptr<DatabaseConnectionInterface> connection =
            database->getMetaDataConnection();
        if (!connection)
            continue;
        if (!path.empty()) {
            List found;
            int rc = getListByPath(database, listType, path, found);
            if (rc == NoMoreRows)
                continue;
            if (rc != Success)
                return rc;
            // The list and every list below it: an exact, case-sensitive prefix of the stored
            // path; the names are values, never patterns.
            rc = connection->execute(
                "DELETE FROM " + List::kTableName + " WHERE " + List::kType + " = ? AND substr(" +
                    List::kPath + ", 1, length(?)) = ?",
                {ValueVariant(listType), ValueVariant(pathText), ValueVariant(pathText)});
            if (rc != Success)
                return rc;
            connection->markForCompaction();
        }
        if (m_notifier)
            m_notifier->notify(
                ListNotification::Removed{{connection->getDatabaseUuid(), listType, path}});
    }
    return Success;
}

int Librarian::getOrCreateList(int listType, const std::shared_ptr<Database>& database,
                               const std::vector<std::string>& path, bool isFolder,
                               const std::shared_ptr<List>& list)
{
    return getOrCreateList(listType, database, path, isFolder, -1, list);
}

int Librarian::getOrCreateTopLevelList(int listType, const std::shared_ptr<Database>& database,
                                       const std::string& name, const std::shared_ptr<List>& list)
{
    if (name.empty())
        return kEmptyListPath;
    return getOrCreateList(listType, database, std::vector<std::string>{name}, true, 0, list);
}

int Librarian::removeTracksFromListEverywhere(const List& list, int databaseMask,
                                              const std::vector<long long>& universalTrackIds)
{
    const int listType = list.type.getValue();
    std::vector<std::string> names;
    std::string pathText;
    int rc = Success;
    try {
        names = List::splitPath(list.path.getValue());
        pathText = List::joinPath(names);
    } catch (const exception& error) {
        rc = error.code;
    }
    for (const std::weak_ptr<Device>& weak : getDevices()) {
        const std::shared_ptr<Device> device = weak.lock();
        if (rc != Success)
            break;
        if (!device)
            continue;
        for (const std::shared_ptr<Database>& database : device->getDatabasePointers()) {
            if (!database || (database->getType() & databaseMask) == 0)
                continue;
            std::string ids;
            for (const long long universalId : universalTrackIds) {
                if (!database->holdsTrackUniversalId(universalId))
                    continue;
                ids += (ids.empty() ? "" : ", ") +
                       std::to_string(database->getLocalTrackId(universalId));
            }
            if (ids.empty())
                continue;
            const std::shared_ptr<DatabaseConnectionInterface> connection =
                database->getMetaDataConnection();
            if (!connection)
                continue;
            // The list and every list below it of its own kind: an exact, case-sensitive prefix
            // of the stored path (the names are values, never patterns).
            rc = connection->execute(
                "DELETE FROM " + ListTrackList::kTableName + " WHERE (" +
                    ListTrackList::kListId + ", " + ListTrackList::kListType + ") IN (SELECT " +
                    List::kId + ", " + List::kType + " FROM " + List::kTableName + " WHERE " +
                    List::kType + " = ? AND substr(" + List::kPath + ", 1, length(?)) = ?) AND " +
                    ListTrackList::kTrackId + " IN (" + ids + ")",
                {ValueVariant(listType), ValueVariant(pathText), ValueVariant(pathText)});
            if (rc != Success)
                break;
        }
    }
    if (rc != Success) {
        log<Warning>() << "Failed to remove tracks from list. Error code: " << rc
                       << " list path: " << list.path.getValue();
        return rc;
    }
    if (m_notifier)
        m_notifier->notify(ListNotification::TrackCountChanged{
            false, false, ListNotification::ListPath{std::string(), listType, names}});
    log<Info>() << "Removed tracks from list";
    return Success;
}

} // namespace librarian
