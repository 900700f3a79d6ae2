// The track share of librarian::Librarian: adding batches of tracks to the databases of their
// drives, references of a track in other databases, the history list across databases, moving
// a track into the main database of its drive, removing tracks everywhere and marking files
// available or missing.
#include "librarian/Librarian.h"

#include "librarian/CopiedTrack.h"
#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/DatabaseWriteScope.h"
#include "librarian/Device.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/List.h"
#include "librarian/MappingClassBase.h"
#include "librarian/MetaDataType.h"
#include "librarian/PerformanceData.h"
#include "librarian/StatementCache.h"
#include "librarian/StatementInterface.h"
#include "librarian/Track.h"
#include "librarian/TrackNotification.h"
#include "statemap/base/Notifier.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>

namespace librarian {

namespace {

// Marks every column changed, so that a save writes the whole row.
void markAllColumnsChanged(PerformanceData& row)
{
    for (ValueBase* column : row.getColumns())
        column->setChanged(true);
}

// Inserts the CopiedTrack row of a track unless it has one.
int markTrackCopied(DatabaseConnectionInterface& connection, long long trackId)
{
    CopiedTrack row;
    row.trackId = trackId;
    bool found = false;
    const int rc = CopiedTrack::exists({&row.trackId}, connection, found);
    if (rc != Success || found)
        return rc;
    return row.insert(connection);
}

// The ids of the reference rows of `target` that stand for (uuid, id).
int findReferenceRows(DatabaseConnectionInterface& connection, const std::string& uuid,
                      long long id, std::vector<long long>& found)
{
    return selectIds(connection,
                     "SELECT " + Track::kId + " FROM " + Track::kTableName + " WHERE " +
                         Track::kIdTrackInExternalDatabase + " = ? AND " +
                         Track::kUuidOfExternalDatabase + " = ? ORDER BY " + Track::kId,
                     {ValueVariant(id), ValueVariant(uuid)}, found);
}

} // namespace

// ---- Adding tracks -----------------------------------------------------------------------

int Librarian::addTracks(const std::vector<std::shared_ptr<Track>>& tracks, bool rememberCopies,
                         int targetKind, const DatabaseInterruptor& interruptor, bool /*replace*/)
{
    struct Group
    {
        std::shared_ptr<Database> database;
        std::vector<std::shared_ptr<Track>> tracks;
        std::vector<std::pair<std::string, long long>> origins;
    };
    std::vector<Group> groups;
    std::vector<std::string> absolutePaths;
    for (const std::shared_ptr<Track>& track : tracks) {
        if (!track)
            continue;
        const std::string path = track->path.getValue();
        const std::shared_ptr<Database> target = getDatabase(path, targetKind);
        if (!target)
            continue;
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&target](const Group& g) { return g.database == target; });
        if (group == groups.end()) {
            groups.push_back(Group{target, {}, {}});
            group = groups.end() - 1;
        }
        // Where the track comes from, before it becomes a row of the target.
        std::string uuid;
        if (const std::shared_ptr<Database> owner = track->getDatabase())
            uuid = owner->getUuid();
        group->origins.emplace_back(uuid, track->id.isNull() ? -1 : track->id.getValue());
        group->tracks.push_back(track);
        absolutePaths.push_back(path);
    }

    int result = Success;
    std::vector<std::shared_ptr<DatabaseConnectionInterface>> held;
    for (Group& group : groups) {
        // The group's tracks, their performance data and their copy records: all or nothing.
        DatabaseWriteScope scope(group.database);
        int rc = scope.status();
        std::vector<std::pair<std::shared_ptr<Track>, std::shared_ptr<PerformanceData>>> batch;
        for (const std::shared_ptr<Track>& track : group.tracks) {
            track->path.setValue(
                Database::toDatabaseRelativePath(track->path.getValue(), *group.database));
            // A new row of the target: its key is generated there (a stored track is never
            // replaced).
            track->id.setNull();
            batch.emplace_back(track, PerformanceData::create());
        }
        if (rc == Success)
            rc = group.database->insertTracksWithPerformanceData(batch, interruptor, false);
        if (rc == Success && rememberCopies) {
            std::vector<std::shared_ptr<CopiedTrack>> copies;
            for (std::size_t i = 0; i < group.tracks.size(); ++i) {
                auto copy = std::make_shared<CopiedTrack>();
                copy->trackId = group.tracks[i]->id.getValue();
                copy->uuidOfSourceDatabase = group.origins[i].first;
                copy->idOfTrackInSourceDatabase = group.origins[i].second;
                copies.push_back(std::move(copy));
            }
            rc = MappingClassBase::insertBatchInChunks(*scope.metaData(), copies);
            if (rc != Success)
                log<Warning>() << "Failure while remembering copied tracks. Error code: " << rc;
        }
        rc = scope.finish(rc);
        if (rc != Success) {
            if (result == Success)
                result = rc;
            continue;
        }
        runTracksAddedCallback();
        if (std::shared_ptr<DatabaseConnectionInterface> connection =
                group.database->getMetaDataConnection())
            held.push_back(std::move(connection));
    }

    if (result == Success && (targetKind & FileSystemDatabase) == 0) {
        // The added files leave the file-system browsing database.
        std::vector<long long> browsed;
        for (const std::string& path : absolutePaths) {
            if (const std::shared_ptr<Track> track = getFileSystemTrackByPath(path))
                browsed.push_back(track->getUniversalId());
        }
        if (!browsed.empty() && !removeTracks(browsed))
            result = kNoCopiesTaken;
    }
    runTracksAddedCallback();
    for (const std::shared_ptr<DatabaseConnectionInterface>& connection : held) {
        const std::shared_ptr<Database> database = connection->getDatabase();
        const std::uint64_t key = database && database->isTransactionConnection(connection.get())
                                      ? Database::Transaction::identifierOf(connection.get())
                                      : 0;
        notifyTrackCountChangedByPath({}, Crate, key, false);
    }
    return result;
}

// ---- References ----------------------------------------------------------------------------

int Librarian::copyOrUpdateTrackReferenceToDatabase(const std::shared_ptr<Database>& target,
                                                    const Track& track)
{
    long long referenceId = -1;
    return copyOrUpdateTrackReferenceToDatabase(target, track, referenceId);
}

int Librarian::copyOrUpdateTrackReferenceToDatabase(const std::shared_ptr<Database>& target,
                                                    const Track& track, long long& referenceId)
{
    if (!target)
        return kTrackDatabaseGone;
    Track reference(track);
    const std::shared_ptr<PerformanceData> sourcePerformance =
        getOrCreatePerformanceDataByUniversalId(track.getUniversalId());
    if (!sourcePerformance)
        return kNoPerformanceData;
    PerformanceData performance(*sourcePerformance);
    const std::shared_ptr<Database> source = track.getDatabase();
    if (!source)
        return kTrackDatabaseGone;
    if (source == target || source->isSameDatabase(*target)) {
        log<Warning>() << "creating reference to track of same database (doesn't make sense)!";
        return kSameDatabase;
    }
    const std::shared_ptr<DatabaseConnectionInterface> sourceConnection =
        source->getMetaDataConnection();
    if (!sourceConnection)
        return kTrackDatabaseGone;
    DatabaseWriteScope scope(target);
    if (scope.status() != Success)
        return kTrackDatabaseGone;
    DatabaseConnectionInterface& metaData = *scope.metaData();
    DatabaseConnectionInterface& performanceData = *scope.performanceData();

    reference.isExternalTrack.setValue(true);
    if (!track.isExternalTrack.getValue()) {
        reference.uuidOfExternalDatabase.setValue(sourceConnection->getDatabaseUuid());
        reference.idTrackInExternalDatabase.setValue(track.id.getValue());
    }
    // A reference never names another reference: a given reference is copied as it stands.
    std::vector<long long> existing;
    findReferenceRows(metaData, reference.uuidOfExternalDatabase.getValue(),
                      reference.idTrackInExternalDatabase.getValue(), existing);
    if (!existing.empty())
        reference.id.setValue(existing.front());
    else
        reference.id.setNull();
    reference.path.setValue(track.absolutePath());

    int rc = Success;
    if (!reference.id.isNull()) {
        reference.setUniversalId(target->getUniversalTrackId(reference.id.getValue()));
        Track stored;
        rc = Track::loadById(reference.id.getValue(), metaData, stored);
        if (rc == Success) {
            reference.albumArtAddress.setValue("image://brellix/" +
                                               performanceData.getDatabaseUuid() + "/" +
                                               std::to_string(reference.id.getValue()));
            reference.dateCreated.setValue(0);
            reference.dateAdded.setValue(0);
            reference.setDatabase(target);
            rc = reference.storeAlbumArt(metaData);
        }
        if (rc == Success)
            rc = reference.updateWithConnection(true, metaData);
    } else {
        rc = reference.insertWithConnection(false, metaData);
        if (rc == Success) {
            // The album-art address names the row just written.
            reference.albumArtAddress.setValue("image://brellix/" +
                                               performanceData.getDatabaseUuid() + "/" +
                                               std::to_string(reference.id.getValue()));
            rc = reference.albumArtAddress.save(metaData);
            reference.albumArtAddress.setChanged(false);
        }
    }
    if (rc == Success) {
        referenceId = reference.id.getValue();
        performance.id.setValue(reference.id.getValue());
        markAllColumnsChanged(performance);
        rc = performance.save(performanceData);
    }
    if (rc == Success && track.packed.getValue())
        rc = markTrackCopied(metaData, reference.id.getValue());
    return scope.finish(rc);
}

int Librarian::addTrackToHistoryList(const Track& track, long long addedTime)
{
    // A reference leads to its track and a track of another database to its reference: two
    // steps at most reach the list's database.
    std::shared_ptr<Track> current = std::make_shared<Track>(track);
    for (int step = 0; step < 4; ++step) {
        const std::shared_ptr<List> list = getCurrentSessionHistoryList();
        if (!list)
            return kNoHistoryList;
        const std::shared_ptr<Database> listDatabase = list->getDatabase();
        if (!listDatabase)
            return kNoHistoryList;
        const std::shared_ptr<Database> trackDatabase = current->getDatabase();
        if (trackDatabase == listDatabase)
            return list->appendTrackByUniversalId(current->getUniversalId(), addedTime);
        if (!current->isExternalTrack.getValue()) {
            long long referenceId = -1;
            const int rc =
                copyOrUpdateTrackReferenceToDatabase(listDatabase, *current, referenceId);
            if (rc != Success)
                return rc;
            current =
                listDatabase->getTrackByUniversalId(listDatabase->getUniversalTrackId(referenceId));
        } else {
            current = current->getExternalTrack(*this);
        }
        if (!current)
            return kReferencedTrackGone;
    }
    return kReferencedTrackGone;
}

// ---- Moving a track into the main database -----------------------------------------------

int Librarian::moveTrack(const std::shared_ptr<Track>& track, Track& result)
{
    std::lock_guard<std::mutex> moving(m_moveMutex);
    if (!track)
        return kUnknownTrack;
    std::shared_ptr<Track> moved = Track::makeSharedCopy(*track);
    long long previous = -1;
    std::vector<long long> references;
    std::string uuidText;

    if (moved->isExternalTrack.getValue()) {
        const std::shared_ptr<Track> referenced = moved->getExternalTrack(*this);
        if (!referenced) {
            log<Warning>()
                << "Unable to find referenced track for track moving. Using reference of ("
                << moved->absolutePath();
        } else {
            const std::shared_ptr<Database> database = referenced->getDatabase();
            if (!referenced->isExternalTrack.getValue() && database &&
                (database->getType() & MainDatabase) != 0) {
                if (&result != referenced.get())
                    referenced->copyValuesTo(result);
                return Success;
            }
            moved = referenced;
        }
    }
    const std::string absolute = track->absolutePath();
    if (const std::shared_ptr<Track> known = getTrackByPath(absolute)) {
        const std::shared_ptr<Database> database = known->getDatabase();
        if (database && database != moved->getDatabase()) {
            references.push_back(moved->getUniversalId());
            uuidText = database->getUuid();
            moved = known;
        }
    }

    int rc = Success;
    const bool alreadyInMain = moved->isInMainDatabase();
    if (!alreadyInMain) {
        rc = findCopiesOfTrack(*moved, references);
        if (rc == Success) {
            previous = moved->getUniversalId();
            references.push_back(previous);
        }
    }
    if (!alreadyInMain && rc == Success) {
        const std::shared_ptr<Database> database = moved->getDatabase();
        const std::shared_ptr<DatabaseConnectionInterface> metaData =
            database ? database->getMetaDataConnection() : nullptr;
        const std::shared_ptr<DatabaseConnectionInterface> performanceData =
            database ? database->getPerformanceDataConnection() : nullptr;
        bool copied = false;
        PerformanceData performance;
        if (!database || !performanceData) {
            rc = kNoPerformanceData;
        } else {
            if (metaData) {
                CopiedTrack key;
                key.trackId = moved->id.getValue();
                rc = CopiedTrack::exists({&key.trackId}, *metaData, copied);
            }
            if (rc == Success) {
                rc = performance.load(*performanceData, moved->id.getValue());
                if (rc == NoMoreRows)
                    rc = Success;
            }
        }
        std::shared_ptr<Database> main;
        if (rc == Success) {
            main = getDatabase(moved->absolutePath(), MainDatabase);
            if (!main)
                rc = kNoDatabaseOfKind;
        }
        if (rc == Success) {
            DatabaseWriteScope scope(main);
            rc = scope.status();
            const long long oldId = moved->id.getValue();
            const long long oldDateAdded = moved->dateAdded.getValue();
            if (rc == Success) {
                uuidText = main->getUuid();
                moved->path.setValue(moved->absolutePath());
                moved->id.setNull();
                const auto now = std::chrono::system_clock::now();
                moved->dateAdded.setValue(static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch())
                        .count()));
                rc = moved->insertWithConnection(false, *scope.metaData());
            }
            if (rc == Success) {
                moved->dateAdded.setValue(oldDateAdded);
                moved->dateAdded.setChanged(true);
                performance.id.setValue(moved->id.getValue());
                markAllColumnsChanged(performance);
                rc = performance.save(*scope.performanceData());
                if (rc == Success && copied)
                    rc = markTrackCopied(*scope.metaData(), moved->id.getValue());
            }
            rc = scope.finish(rc);
            if (rc != Success) {
                // Nothing was written: the track keeps its row and its identity.
                moved->id.setValue(oldId);
                moved->setDatabase(database);
                moved->setUniversalId(database->getUniversalTrackId(oldId));
            }
        }
    }
    if (rc != Success)
        return rc;
    if (!alreadyInMain) {
        // Every former reference, and the old row itself, now stand for the moved track.
        for (long long universalId : references) {
            const std::shared_ptr<Track> reference = getTrackByUniversalId(universalId);
            if (!reference)
                continue;
            reference->isExternalTrack.setValue(true);
            reference->uuidOfExternalDatabase.setValue(uuidText);
            reference->idTrackInExternalDatabase.setValue(moved->id.getValue());
            rc = reference->update(true);
            if (rc != Success)
                return rc;
        }
    }
    if (&result != moved.get())
        moved->copyValuesTo(result);
    if (m_notifier)
        m_notifier->notify(TrackNotification::MovedToLibrarian{previous, result.getUniversalId()});
    return Success;
}

// ---- Removing tracks and file availability -------------------------------------------------

bool Librarian::removeTracks(const std::vector<long long>& universalIds)
{
    std::vector<long long> all = universalIds;
    for (long long universalId : universalIds) {
        const std::shared_ptr<Track> track = getTrackByUniversalId(universalId);
        if (!track)
            continue;
        if (!track->isExternalTrack.getValue()) {
            track->setUniversalId(universalId);
            findCopiesOfTrack(*track, all);
            continue;
        }
        // Removing a reference removes the track it stands for.
        const std::shared_ptr<Database> own = track->getDatabase();
        if (!own || (own->getType() & ITunesDatabase) != 0)
            continue;
        const std::shared_ptr<Database> origin =
            getDatabaseForUuid(track->uuidOfExternalDatabase.getValue());
        if (!origin || track->idTrackInExternalDatabase.isNull())
            continue;
        const long long originId =
            origin->getUniversalTrackId(track->idTrackInExternalDatabase.getValue());
        if (std::find(all.begin(), all.end(), originId) == all.end())
            all.push_back(originId);
    }
    bool result = true;
    for (const std::weak_ptr<Device>& weak : getDevices()) {
        const std::shared_ptr<Device> device = weak.lock();
        if (!device)
            continue;
        const std::vector<std::weak_ptr<Database>> databases = device->getDatabases();
        for (const std::weak_ptr<Database>& weakDatabase : databases) {
            if (const std::shared_ptr<Database> database = weakDatabase.lock())
                result = database->removeTracks(all) && result;
        }
    }
    for (const auto& entry : {FileSystemDatabase, TraktorDatabase, ITunesDatabase,
                              RekordboxDatabase, StreamingDatabase}) {
        if (const std::shared_ptr<Database> single = getSingleDatabase(entry))
            result = single->removeTracks(all) && result;
    }
    return result;
}

int Librarian::setFileAvailability(const std::vector<long long>& universalIds, bool available)
{
    for (const std::weak_ptr<Device>& weak : getDevices()) {
        const std::shared_ptr<Device> device = weak.lock();
        if (!device)
            continue;
        for (const std::shared_ptr<Database>& database : device->getDatabasePointers()) {
            if (!database)
                continue;
            const std::shared_ptr<DatabaseConnectionInterface> connection =
                database->getMetaDataConnection();
            if (!connection)
                return kNoMetaDataConnection;
            const std::shared_ptr<Database> owner = connection->getDatabase();
            if (!owner)
                return kNoDatabase;
            std::string ids;
            for (long long universalId : universalIds) {
                const long long localId = owner->getLocalTrackId(universalId);
                if (localId != -1)
                    ids += (ids.empty() ? "" : ", ") + std::to_string(localId);
            }
            if (ids.empty())
                continue;
            std::shared_ptr<StatementInterface> statement;
            int rc = connection->createStatement(
                "UPDATE MetaData SET text = ? WHERE type = " +
                    std::to_string(static_cast<int>(MetaDataType::FileFound)) + " AND id IN (" +
                    ids + ")",
                statement);
            if (rc != Success)
                return rc;
            if (!statement)
                return NoConnection;
            std::unique_lock<StatementInterface> lock(*statement);
            rc = statement->bindValues({ValueVariant(available)});
            if (rc == Success)
                rc = statement->execute();
            if (rc != Success)
                return rc;
        }
    }
    if (m_notifier) {
        for (long long universalId : universalIds)
            m_notifier->notify(TrackNotification::Changed{nullptr, false, universalId});
    }
    return Success;
}

std::shared_ptr<Database> Librarian::getDatabaseForUniversalId(long long universalTrackId)
{
    for (const std::weak_ptr<Device>& weak : getDevices()) {
        const std::shared_ptr<Device> device = weak.lock();
        if (!device)
            continue;
        for (const std::weak_ptr<Database>& weakDatabase : device->getDatabases()) {
            const std::shared_ptr<Database> database = weakDatabase.lock();
            if (database && database->hasCachedRow(universalTrackId))
                return database;
        }
    }
    return nullptr;
}

} // namespace librarian
