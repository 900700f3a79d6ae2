#include "library/controllers/TrackCollectionCache.h"

#include "didiro/Configuration.h"
#include "librarian/TrackCollection.h"

#include <QMutexLocker>

#include <limits>

TrackCollectionCache::TrackCollectionCache(int maximumCost, QObject* parent)
    : QObject(parent), m_cache(maximumCost)
{}

TrackCollectionCache::~TrackCollectionCache() = default;

int TrackCollectionCache::maximumCostFor(StateMap* stateMap)
{
    return Configuration::isPlayerOrConsole(stateMap) ? kPlayerOrConsoleMaximumCost : kMaximumCost;
}

int TrackCollectionCache::costOf(const librarian::TrackCollection* collection)
{
    const unsigned tracks = collection ? collection->size() : 0u;
    const unsigned limit = unsigned(std::numeric_limits<int>::max() - kEntryCost);
    return int(tracks < limit ? tracks : limit) + kEntryCost;
}

bool TrackCollectionCache::insert(const CollectionJobSettings& request)
{
    const int cost = costOf(request.collectionForResult.get());
    QMutexLocker lock(&m_mutex);
    // QCache deletes the copy itself when it does not fit.
    return m_cache.insert(request, new CollectionJobSettings(request), cost);
}

std::optional<CollectionJobSettings>
TrackCollectionCache::find(const CollectionJobSettings& request)
{
    QMutexLocker lock(&m_mutex);
    if (const CollectionJobSettings* stored = m_cache.object(request))
        return *stored;
    return std::nullopt;
}

bool TrackCollectionCache::contains(const CollectionJobSettings& request) const
{
    QMutexLocker lock(&m_mutex);
    return m_cache.contains(request);
}

bool TrackCollectionCache::remove(const CollectionJobSettings& request)
{
    QMutexLocker lock(&m_mutex);
    return m_cache.remove(request);
}

void TrackCollectionCache::clear()
{
    QMutexLocker lock(&m_mutex);
    m_cache.clear();
}

int TrackCollectionCache::count() const
{
    QMutexLocker lock(&m_mutex);
    return m_cache.count();
}

int TrackCollectionCache::totalCost() const
{
    QMutexLocker lock(&m_mutex);
    return m_cache.totalCost();
}

int TrackCollectionCache::maximumCost() const
{
    QMutexLocker lock(&m_mutex);
    return m_cache.maxCost();
}
