// The operations of librarian::List that write or read a list's entries as tracks: appending,
// adding (with the references of tracks of other databases), setting, removing and moving
// entries, re-reading the ordering, and filling a track collection with the list's tracks;
// and the free list operations on hierarchy rows, path prefixes, crate tracks and freshly
// loaded lists. Every writing operation runs in a DatabaseWriteScope of the list's database.
#include "librarian/List.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/DatabaseWriteScope.h"
#include "librarian/Device.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "librarian/ListHierarchy.h"
#include "librarian/ListNotification.h"
#include "librarian/ListTrackList.h"
#include "librarian/ListTrackQuery.h"
#include "librarian/MappingClassBase.h"
#include "librarian/MultipleDatabaseConnectionInterface.h"
#include "librarian/Track.h"
#include "librarian/TrackCollection.h"
#include "librarian/exception.h"

#include <algorithm>
#include <map>

namespace librarian {

namespace {

// Runs a write step again while it answers busy, a bounded number of times: each attempt has
// already waited out the connection's busy budget.
int retryWhileBusy(const std::function<int()>& step)
{
    int rc = step();
    for (int attempt = 0; rc == DatabaseBusy && attempt < List::kBusyRetries; ++attempt)
        rc = step();
    return rc;
}

// The source flags of a list's own collection by its type.
int collectionFlagsOfListType(int listType)
{
    switch (listType) {
    case Playlist: return TrackCollection::NumberedListSource;
    case HistoryList: return TrackCollection::HistoryListSource;
    case PrepareList: return TrackCollection::NumberedListSource;
    case Crate: return TrackCollection::CrateSource;
    default: return TrackCollection::MainDatabaseTracks;
    }
}

// The entry values of `track` (a row of the list's database): where the track comes from.
void setEntryOrigin(ListTrackList& entry, const Track& track, const std::string& ownUuid)
{
    entry.trackId = track.id.getValue();
    if (track.isExternalTrack.getValue() && !track.idTrackInExternalDatabase.isNull()) {
        entry.trackIdInOriginDatabase = track.idTrackInExternalDatabase.getValue();
        entry.databaseUuid = track.uuidOfExternalDatabase.getValue();
    } else {
        entry.trackIdInOriginDatabase = track.id.getValue();
        entry.databaseUuid = ownUuid;
    }
}

} // namespace

// ---- Appending one track -------------------------------------------------------------------

int List::appendTrackByUniversalId(long long universalTrackId, long long addedTime)
{
    const std::shared_ptr<Database> database = m_database.lock();
    if (!database)
        return kStorageDatabaseGone;
    if (!database->holdsTrackUniversalId(universalTrackId))
        return kTrackOfAnotherDatabase;
    DatabaseWriteScope scope(database);
    if (scope.status() != Success)
        return scope.status() == LeaseFailed ? kNoMetaDataConnection : scope.status();
    DatabaseConnectionInterface& connection = *scope.metaData();
    const std::shared_ptr<Track> track = database->getTrackByUniversalId(universalTrackId);
    if (!track)
        return scope.finish(kNoSuchTrack);
    ListTrackList entry;
    entry.listId = id.getValue();
    entry.listType = type.getValue();
    setEntryOrigin(entry, *track, connection.getDatabaseUuid());
    entry.trackNumber = 0;
    int rc = entry.insert(connection);
    if (rc != Success)
        return scope.finish(rc);
    std::string addedText;
    const int formatted = connection.formatDateTime(
        static_cast<unsigned long long>(std::max(0LL, addedTime)), addedText);
    const std::shared_ptr<Librarian> librarian = m_librarian.lock();
    if (!librarian)
        return scope.finish(LibrarianGone);
    ListNotification::TrackCountChanged changed;
    changed.list = getUniversalId();
    scope.post(changed);
    scope.post(ListNotification::TracksAdded{getUniversalId(), {universalTrackId}, -1});
    rc = scope.finish(Success);
    return rc != Success ? rc : formatted;
}

// ---- Adding tracks -------------------------------------------------------------------------

int List::addTrack(const std::shared_ptr<Track>& track, int position, bool viaCratePath,
                   bool shiftFollowing)
{
    return addTracks({track}, position, viaCratePath, shiftFollowing);
}

int List::addTracksByUniversalIds(const std::vector<long long>& universalIds, int position)
{
    const std::shared_ptr<Librarian> librarian = m_librarian.lock();
    if (!librarian)
        return LibrarianGone;
    std::vector<std::shared_ptr<Track>> tracks;
    tracks.reserve(universalIds.size());
    for (long long universalId : universalIds) {
        if (std::shared_ptr<Track> track = librarian->getTrackByUniversalId(universalId))
            tracks.push_back(std::move(track));
    }
    return addTracks(tracks, position, true, true);
}

int List::addTracks(const std::vector<std::shared_ptr<Track>>& tracks, int position,
                    bool viaCratePath, bool shiftFollowing)
{
    const bool crate = !type.isNull() && type.getValue() == Crate;
    if (viaCratePath && crate) {
        const std::shared_ptr<Librarian> librarian = m_librarian.lock();
        if (!librarian)
            return LibrarianGone;
        std::vector<std::string> names;
        int rc = pathNames(names);
        if (rc == Success)
            rc = librarian->addTracksToList(tracks, names, m_databaseType, position);
        if (rc == Success)
            notifyTrackCountChanged(*librarian);
        else
            librarian->log<LoggingObject::Warning>()
                << "addTracksToCrateWithListPath failed " << rc;
        return rc;
    }

    std::vector<std::shared_ptr<Track>> copy = tracks;
    if (crate) {
        // A crate holds a track once.
        if (const std::shared_ptr<TrackCollection> current =
                getTrackCollection(DatabaseInterruptor())) {
            std::vector<long long> ids;
            for (const std::shared_ptr<Track>& track : copy)
                ids.push_back(track ? track->getUniversalId() : -1);
            const std::vector<long long> held = current->filterContained(ids);
            copy.erase(std::remove_if(copy.begin(), copy.end(),
                                      [&held](const std::shared_ptr<Track>& track) {
                                          return track &&
                                                 std::find(held.begin(), held.end(),
                                                           track->getUniversalId()) != held.end();
                                      }),
                       copy.end());
        }
    }

    const std::shared_ptr<Database> database = m_database.lock();
    if (!database)
        return kNoListDatabase;
    const std::shared_ptr<Librarian> librarian = m_librarian.lock();
    if (!librarian)
        return LibrarianGone;
    if (copy.empty())
        return Success;
    DatabaseWriteScope scope(database);
    if (scope.status() != Success)
        return scope.status() == LeaseFailed ? kNoMetaDataConnection : scope.status();
    DatabaseConnectionInterface& connection = *scope.metaData();
    const std::string ownUuid = connection.getDatabaseUuid();

    long long count = 0;
    int rc = readTrackEntryCount(count);
    if (rc != Success)
        return scope.finish(rc);
    const int first = position == -1 ? static_cast<int>(count) + 1 : position + 1;
    if (shiftFollowing) {
        rc = retryWhileBusy([&] {
            return ListTrackList::shiftTrackNumbers(connection, id.getValue(), type.getValue(),
                                                    first, static_cast<int>(copy.size()));
        });
        if (rc != Success) {
            librarian->log<LoggingObject::Warning>()
                << "increaseTrackNumberByWhereTrackNumberLargerThan failed " << rc;
            librarian->log<LoggingObject::Warning>() << "Could not add track " << rc;
            return scope.finish(rc);
        }
    }

    std::vector<long long> written;
    int number = first;
    for (std::shared_ptr<Track>& element : copy) {
        if (!element) {
            rc = kTrackMissing;
        } else {
            std::shared_ptr<Track> track = element;
            const std::shared_ptr<Database> trackDatabase = track->getDatabase();
            if (track->isExternalTrack.getValue() &&
                ((m_databaseType & ITunesDatabase) == 0 ||
                 (trackDatabase && (trackDatabase->getType() & SeratoDatabase) != 0))) {
                std::shared_ptr<Track> referenced = track->getExternalTrack(*librarian);
                if (!referenced) {
                    librarian->log<LoggingObject::Warning>()
                        << "Unable to add track to list - referenced track not found. ("
                        << track->absolutePath() << ")";
                    continue;
                }
                track = referenced;
            }
            std::shared_ptr<Track> taken = Track::create();
            if (!track->isInMainDatabase() && (m_databaseType & MainDatabase) != 0)
                rc = librarian->moveTrack(track, *taken);
            else
                track->copyValuesTo(*taken);
            if (rc == Success && !database->holdsTrackUniversalId(taken->getUniversalId())) {
                long long referenceId = -1;
                rc = librarian->copyOrUpdateTrackReferenceToDatabase(database, *taken, referenceId);
                if (rc != Success) {
                    librarian->log<LoggingObject::Warning>()
                        << "copyOrUpdateTrackReferenceToDatabase failed " << rc;
                } else {
                    taken =
                        database->getTrackByUniversalId(database->getUniversalTrackId(referenceId));
                    if (!taken)
                        rc = kTrackMissing;
                }
            }
            if (rc == Success) {
                element = taken;
                ListTrackList entry;
                entry.listId = id.getValue();
                entry.listType = type.getValue();
                setEntryOrigin(entry, *taken, ownUuid);
                entry.trackNumber = number;
                rc = retryWhileBusy([&] { return entry.insert(connection); });
                if (rc == Success) {
                    written.push_back(taken->getUniversalId());
                    ++number;
                }
            }
        }
        if (rc != Success) {
            librarian->log<LoggingObject::Warning>() << "Could not add track " << rc;
            return scope.finish(rc);
        }
    }
    if (written.empty())
        return scope.finish(Success);
    ListNotification::TrackCountChanged changed;
    rc = trackCountNotification(changed);
    if (rc == Success) {
        scope.post(changed);
        scope.post(ListNotification::TracksAdded{getUniversalId(), written, first});
    }
    return scope.finish(rc);
}

int List::writeEntries(const EntryWriteCodes& codes,
                       const std::function<int(DatabaseWriteScope&, Database&)>& body)
{
    const std::shared_ptr<Database> database = m_database.lock();
    if (!database)
        return codes.databaseGone;
    if (codes.needsLibrarian && !m_librarian.lock())
        return LibrarianGone;
    DatabaseWriteScope scope(database);
    if (scope.status() != Success)
        return codes.noScope;
    return scope.finish(body(scope, *database));
}

int List::setTracksByUniversalIds(const std::vector<long long>& universalIds)
{
    return writeEntries({Success, true, Success},
                        [&](DatabaseWriteScope& scope, Database& database) {
                            DatabaseConnectionInterface& connection = *scope.metaData();
                            const std::string uuid = connection.getDatabaseUuid();
                            std::vector<std::shared_ptr<ListTrackList>> rows;
                            int number = 1;
                            for (long long universalId : universalIds) {
                                const long long localId = database.getLocalTrackId(universalId);
                                if (localId == -1)
                                    continue;
                                auto row = std::make_shared<ListTrackList>();
                                row->listId = id.getValue();
                                row->listType = type.getValue();
                                row->trackId = localId;
                                row->trackIdInOriginDatabase = localId;
                                row->databaseUuid = uuid;
                                row->trackNumber = number++;
                                rows.push_back(std::move(row));
                            }
                            if (rows.empty())
                                return static_cast<int>(Success);
                            const int rc = MappingClassBase::insertBatchInChunks(connection, rows);
                            if (rc == Success)
                                postTrackCountChanged(scope);
                            return rc;
                        });
}

// ---- Removing and moving entries -------------------------------------------------------------

void List::postTrackCountChanged(DatabaseWriteScope& scope) const
{
    ListNotification::TrackCountChanged changed;
    if (trackCountNotification(changed) == Success)
        scope.post(changed);
}

int List::removeTracksByUniversalIds(const std::vector<long long>& universalIds)
{
    if (universalIds.empty())
        return Success;
    return writeEntries({kStorageDatabaseGone, true, kStorageDatabaseGone},
                        [&](DatabaseWriteScope& scope, Database&) {
                            DatabaseConnectionInterface& connection = *scope.metaData();
                            for (long long universalId : universalIds) {
                                const int rc = ListTrackList::removeTrack(
                                    connection, id.getValue(), type.getValue(), universalId);
                                if (rc != Success)
                                    return rc;
                            }
                            // The remaining entries keep their order, ids and origin values.
                            const int rc =
                                ListTrackList::renumber(connection, id.getValue(), type.getValue());
                            if (rc == Success)
                                postTrackCountChanged(scope);
                            return rc;
                        });
}

int List::removeTracksByTrackNumbers(const std::vector<int>& trackNumbers)
{
    if (trackNumbers.empty())
        return Success;
    return writeEntries({kStorageDatabaseGone, false, kStorageDatabaseGone},
                        [&](DatabaseWriteScope& scope, Database&) {
                            DatabaseConnectionInterface& connection = *scope.metaData();
                            for (int number : trackNumbers) {
                                const int rc = ListTrackList::removeTrackAt(
                                    connection, id.getValue(), type.getValue(), number);
                                if (rc != Success)
                                    return rc;
                            }
                            const int rc =
                                ListTrackList::renumber(connection, id.getValue(), type.getValue());
                            if (rc == Success && m_librarian.lock())
                                postTrackCountChanged(scope);
                            return rc;
                        });
}

int List::moveTracks(const std::vector<IndexRange>& ranges, unsigned destination)
{
    const std::shared_ptr<TrackCollection> collection = getTrackCollection(DatabaseInterruptor());
    if (!collection)
        return kNoTrackCollection;
    const int moved = collection->moveListEntries(ranges, destination);
    if (moved != Success)
        return moved;
    return writeEntries({Success, true, Success}, [&](DatabaseWriteScope& scope,
                                                      Database& database) {
        DatabaseConnectionInterface& connection = *scope.metaData();
        // What each stored entry says of its origin, kept across the rewrite.
        std::vector<std::shared_ptr<ListTrackList>> stored;
        int rc = Database::selectJoined<ListTrackList>(connection, id.getValue(), type.getValue(),
                                                       stored);
        if (rc != Success)
            return rc;
        std::map<long long, std::shared_ptr<ListTrackList>> byEntryId;
        for (const std::shared_ptr<ListTrackList>& row : stored)
            byEntryId[row->id.getValue()] = row;
        rc = ListTrackList::removeAllTracksOfList(type.getValue(), id.getValue(), connection);
        if (rc != Success)
            return rc;
        const std::vector<TrackCollectionListEntry> entries = collection->getListEntries();
        const std::string uuid = connection.getDatabaseUuid();
        std::vector<std::shared_ptr<ListTrackList>> rows;
        int number = 1;
        for (const TrackCollectionListEntry& entry : entries) {
            auto row = std::make_shared<ListTrackList>();
            row->id = entry.listEntryId;
            row->listId = id.getValue();
            row->listType = type.getValue();
            row->trackId = database.getLocalTrackId(entry.universalId);
            auto found = byEntryId.find(entry.listEntryId);
            if (found != byEntryId.end()) {
                row->trackIdInOriginDatabase = found->second->trackIdInOriginDatabase.getValue();
                row->databaseUuid = found->second->databaseUuid.getValue();
            } else {
                row->trackIdInOriginDatabase = row->trackId.getValue();
                row->databaseUuid = uuid;
            }
            row->trackNumber = number++;
            rows.push_back(std::move(row));
        }
        rc = MappingClassBase::insertBatchInChunks(connection, rows);
        if (rc == Success)
            scope.post(ListNotification::TracksRearranged{getUniversalId(), false});
        return rc;
    });
}

int List::reloadOrdering()
{
    const std::shared_ptr<Database> database = m_database.lock();
    if (!database)
        return Success;
    const std::shared_ptr<DatabaseConnectionInterface> connection =
        database->getMetaDataConnection();
    if (!connection)
        return Success;
    std::vector<std::shared_ptr<List>> rows;
    const int rc = Database::selectWhere<List>(
        *connection, {{&id, Equal, id.getVariant()}, {&type, Equal, type.getVariant()}}, And, {},
        rows);
    if (rc != Success || rows.size() != 1)
        return Success;
    const std::shared_ptr<Librarian> librarian = connection->getLibrarian();
    if (!librarian)
        return Success;
    const List& row = *rows.front();
    if (!row.ordering.isNull() &&
        (ordering.isNull() || ordering.getValue() != row.ordering.getValue()))
        ordering.setValue(row.ordering.getValue());
    if (const std::shared_ptr<zul::Notifier>& notifier = librarian->getNotifier())
        notifier->notify(ListNotification::OrderChanged{getUniversalId()});
    return Success;
}

// ---- Collections -------------------------------------------------------------------------

std::shared_ptr<TrackCollection> List::getTrackCollection(const DatabaseInterruptor& interruptor)
{
    return getTrackCollection(TrackOrdering(), interruptor);
}

std::shared_ptr<TrackCollection> List::getTrackCollection(const TrackOrdering& sorting,
                                                          const DatabaseInterruptor& interruptor)
{
    const std::shared_ptr<Librarian> librarian = m_librarian.lock();
    if (!librarian)
        return nullptr;
    std::shared_ptr<TrackCollection> collection = TrackCollection::create(
        librarian, collectionFlagsOfListType(type.isNull() ? 0 : type.getValue()), true);
    if (fillTrackCollection(collection, sorting, interruptor) != Success)
        return nullptr;
    return collection;
}

int List::loadIntoTrackCollection(DatabaseConnectionInterface& connection,
                                  const std::vector<std::string>& allWords,
                                  const std::vector<std::string>& anyWords,
                                  const std::vector<ValueBase*>& excludedColumns,
                                  const TrackOrdering& sorting, const TrackCollection& source,
                                  const std::shared_ptr<TrackCollection>& target,
                                  const DatabaseInterruptor& interruptor)
{
    const std::shared_ptr<List> self = weak_from_this().lock();
    if (!self)
        return NotSharedObject;
    return loadListIntoTrackCollection(self, connection, allWords, anyWords, excludedColumns,
                                       sorting, source, target, interruptor);
}

int List::fillTrackCollection(std::shared_ptr<TrackCollection>& collection,
                              const TrackOrdering& sorting, DatabaseInterruptor interruptor)
{
    if (!collection)
        return kNoCollection;
    const std::shared_ptr<Database> database = m_database.lock();
    if (!database)
        return kStorageDatabaseGone;
    const std::shared_ptr<List> self = weak_from_this().lock();
    if (!self)
        return NotSharedObject;
    if (!type.isNull() && type.getValue() == Crate) {
        collection =
            collectCrateTracks(self, database->getType(), collection, sorting, interruptor);
        return Success;
    }
    const std::shared_ptr<Librarian> librarian = m_librarian.lock();
    if (!librarian)
        return LibrarianGone;
    const std::shared_ptr<DatabaseConnectionInterface> connection =
        database->getMetaDataConnection();
    if (!connection)
        return kNoConnectionLeased;
    collection->setSourceList(self);
    collection->setSorting(sorting);
    std::vector<std::string> names;
    int rc = pathNames(names);
    if (rc != Success)
        return rc;
    DatabaseInterruptorGuard guard(interruptor, connection);
    const std::shared_ptr<MultipleDatabaseConnectionInterface> lease =
        librarian->getMultipleDatabaseConnection();
    if (!lease)
        return LeaseFailed;
    return findListTracksWithOrder(*lease, type.getValue(), names, isFolder.getValue(),
                                   {connection}, sorting, true, collection, interruptor);
}

// ---- Free list operations ------------------------------------------------------------------

int writeListHierarchyRows(DatabaseConnectionInterface& connection, long long listId, int listType,
                           const std::vector<ListKey>& relatedLists)
{
    for (const ListKey& related : relatedLists) {
        if (related.first == listId)
            continue;
        ListHierarchy row;
        row.listId = listId;
        row.listType = listType;
        row.listIdChild = related.first;
        row.listTypeChild = related.second;
        const int rc = row.insert(connection);
        if (rc != Success)
            return rc;
    }
    return Success;
}

int renameListPathPrefix(DatabaseConnectionInterface& connection, int listType,
                         const std::vector<std::string>& oldNames,
                         const std::vector<std::string>& newNames)
{
    std::string oldPath;
    std::string newPath;
    try {
        oldPath = List::joinPath(oldNames);
        newPath = List::joinPath(newNames);
    } catch (const exception& error) {
        return error.code;
    }
    const std::shared_ptr<Database> database = connection.getDatabase();
    if (!database)
        return List::kStorageDatabaseGone;
    DatabaseWriteScope scope(database);
    if (scope.status() != Success)
        return scope.status();
    DatabaseConnectionInterface& writer = *scope.metaData();
    const List prototype;
    std::vector<std::shared_ptr<List>> lists;
    int rc = Database::selectWhere<List>(writer, {{&prototype.type, Equal, ValueVariant(listType)}},
                                         And, {}, lists);
    if (rc == Success)
        rc = attachListsToDatabase(database, lists);
    for (const std::shared_ptr<List>& list : lists) {
        if (rc != Success)
            break;
        const std::string path = list->path.getValue();
        if (path.compare(0, oldPath.size(), oldPath) != 0)
            continue;
        list->path.setValue(newPath + path.substr(oldPath.size()));
        rc = list->update();
    }
    return scope.finish(rc);
}

std::shared_ptr<TrackCollection> collectCrateTracks(const std::shared_ptr<List>& list,
                                                    int databaseTypeMask,
                                                    std::shared_ptr<TrackCollection> collection,
                                                    const TrackOrdering& sorting,
                                                    const DatabaseInterruptor& interruptor)
{
    if (!list)
        return nullptr;
    if (collection)
        collection->setSourceList(list);
    const std::shared_ptr<Librarian> librarian = list->getLibrarian();
    if (!librarian)
        return nullptr;
    std::vector<std::shared_ptr<Device>> devices;
    for (const std::weak_ptr<Device>& weak : list->getDevices()) {
        if (std::shared_ptr<Device> device = weak.lock())
            devices.push_back(std::move(device));
    }
    if (!devices.empty())
        return librarian->getTracksOfListOnDevices(list, sorting, devices, databaseTypeMask,
                                                   std::move(collection), interruptor);
    if (list->path.getValue().empty())
        return librarian->findAllTracksWithOrder(sorting, databaseTypeMask, std::move(collection),
                                                 interruptor);
    return librarian->getTracksOfListFromAttachedDatabases(list, sorting, databaseTypeMask,
                                                           std::move(collection), interruptor);
}

std::shared_ptr<TrackCollection>
collectCrateTracksIfCrate(const std::shared_ptr<List>& list, int databaseTypeMask,
                          std::shared_ptr<TrackCollection> collection, const TrackOrdering& sorting,
                          const DatabaseInterruptor& interruptor)
{
    if (!list || list->type.isNull() || list->type.getValue() != Crate)
        return nullptr;
    return collectCrateTracks(list, databaseTypeMask, std::move(collection), sorting, interruptor);
}

int attachListsToDatabase(const std::shared_ptr<Database>& database,
                          const std::vector<std::shared_ptr<List>>& lists)
{
    if (!database)
        return List::kStorageDatabaseGone;
    for (const std::shared_ptr<List>& list : lists) {
        if (!list)
            continue;
        list->setDatabase(database);
        if (const std::shared_ptr<Librarian> librarian = database->getLibrarian())
            list->subscribeToTrackCountChanges(librarian);
    }
    return Success;
}

} // namespace librarian
