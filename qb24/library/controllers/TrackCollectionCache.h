// TrackCollectionCache: the collections a track list view built lately, kept by their request
// (CollectionJobSettings) so that going back to a list, a sort or a search shows it at once. A
// cost-bounded least-recently-used cache: an entry costs the tracks of its collection plus 256;
// the oldest entries go when a new one does not fit. Owned by a collection controller on the
// idle thread; every operation may be called from any thread (one lock).
#pragma once

#include "library/controllers/CollectionJobSettings.h"

#include <QCache>
#include <QMutex>
#include <QObject>

#include <memory>
#include <optional>

class StateMap;

class TrackCollectionCache : public QObject
{
    Q_OBJECT

public:
    // Maximum costs: player and console units, other units.
    static constexpr int kPlayerOrConsoleMaximumCost = 1000000;
    static constexpr int kMaximumCost = 5000000;
    // Added to the number of tracks of every entry.
    static constexpr int kEntryCost = 256;

    explicit TrackCollectionCache(int maximumCost, QObject* parent = nullptr);
    ~TrackCollectionCache() override;

    // The maximum cost for the unit ("/Configuration/Player" or "/Configuration/Console").
    static int maximumCostFor(StateMap* stateMap);
    // What a request with this collection costs.
    static int costOf(const librarian::TrackCollection* collection);

    // Keeps the request with its built collection (collectionForResult), replacing an equal
    // request's entry. False when the request alone costs more than the maximum (not kept).
    bool insert(const CollectionJobSettings& request);
    // The stored request equal to this one (its collectionForResult the collection built for
    // it), made the most recently used; none when no such entry is kept.
    std::optional<CollectionJobSettings> find(const CollectionJobSettings& request);
    bool contains(const CollectionJobSettings& request) const;
    bool remove(const CollectionJobSettings& request);
    // Drops every entry.
    void clear();

    int count() const;
    int totalCost() const;
    int maximumCost() const;

private:
    mutable QMutex m_mutex;
    QCache<CollectionJobSettings, CollectionJobSettings> m_cache;
};
