// The table-layer share of librarian::Database: the cache that gives every thread the same live
// Track object for one universal id, and the lookups of rows by universal id.
#include "librarian/Database.h"

#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "librarian/List.h"
#include "librarian/Track.h"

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

bool Database::hasCachedRow(long long universalTrackId) const
{
    RowAccess& rows = rowAccess();
    std::lock_guard<std::mutex> guard(rows.trackCacheMutex);
    return rows.trackCache.count(universalTrackId) != 0;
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

} // namespace librarian
