// The collection request as the key of the track-collection cache: which fields make two requests
// the same entry (the drive included: one list path on two drives is two collections), filter
// sets compared as sets, and the cache's cost bound with least-recently-used eviction.
#include "library/controllers/TrackCollectionCache.h"

#include "librarian/Device.h"
#include "librarian/TrackCollection.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/Property.h"

#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

std::shared_ptr<librarian::Device> makeDevice(const std::string& root)
{
    return std::make_shared<librarian::Device>(librarian::Device::LogCallback(), root,
                                               librarian::Device::Drive, nullptr);
}

std::shared_ptr<librarian::TrackCollection> collectionOf(int tracks)
{
    auto collection = librarian::TrackCollection::create(nullptr, 0, false);
    std::vector<long long> ids;
    for (int i = 0; i < tracks; ++i)
        ids.push_back(1000 + i);
    collection->addTracks(ids);
    return collection;
}

CollectionJobSettings crateRequest(const std::shared_ptr<librarian::Device>& device)
{
    CollectionJobSettings s;
    s.searchString = QStringLiteral("deep house");
    s.searchConstraint = {1, 2};
    s.sorting = {{librarian::TrackColumnArtist, librarian::OrderAscending},
                 {librarian::TrackColumnBpm, librarian::OrderDescending}};
    s.listType = 4;
    s.listId = 77;
    s.device = device;
    s.trackCollectionType = 4;
    s.databaseType = 1;
    s.filterCriteria[librarian::TrackColumnGenre] = {std::string("House"), std::string("Techno")};
    s.filterCriteria[librarian::TrackColumnBpm] = {120.0, 128};
    s.filterCriteria[librarian::TrackColumnKey] = {};
    s.listPath = QStringList{QStringLiteral("Crates"), QStringLiteral("Warm up")};
    return s;
}

TEST(CollectionJobSettingsTest, TheKeyFieldsDecideTheEntry)
{
    const auto driveA = makeDevice("/media/A");
    const auto driveB = makeDevice("/media/B");
    const CollectionJobSettings base = crateRequest(driveA);

    struct Case
    {
        const char* name;
        std::function<void(CollectionJobSettings&)> change;
        bool sameEntry;
    };
    const std::vector<Case> cases = {
        {"nothing", [](CollectionJobSettings&) {}, true},
        {"result collection",
         [](CollectionJobSettings& s) { s.collectionForResult = collectionOf(3); }, true},
        {"collection searched within",
         [](CollectionJobSettings& s) { s.collectionToSearchWithin = collectionOf(2); }, true},
        {"filter values given in another order",
         [](CollectionJobSettings& s) {
             s.filterCriteria[librarian::TrackColumnGenre] = {std::string("Techno"),
                                                              std::string("House")};
         },
         true},
        {"a filter column without values left out",
         [](CollectionJobSettings& s) { s.filterCriteria.erase(librarian::TrackColumnKey); }, true},
        {"search text", [](CollectionJobSettings& s) { s.searchString = "deep"; }, false},
        {"search constraint order",
         [](CollectionJobSettings& s) {
             s.searchConstraint = {2, 1};
         },
         false},
        {"sort order",
         [](CollectionJobSettings& s) { s.sorting[1].second = librarian::OrderAscending; }, false},
        {"list type", [](CollectionJobSettings& s) { s.listType = 1; }, false},
        {"list id", [](CollectionJobSettings& s) { s.listId = 78; }, false},
        {"drive", [&driveB](CollectionJobSettings& s) { s.device = driveB; }, false},
        {"no drive", [](CollectionJobSettings& s) { s.device.reset(); }, false},
        {"collection type", [](CollectionJobSettings& s) { s.trackCollectionType = 2; }, false},
        {"database type", [](CollectionJobSettings& s) { s.databaseType = 8; }, false},
        {"filter value",
         [](CollectionJobSettings& s) {
             s.filterCriteria[librarian::TrackColumnGenre] = {std::string("House")};
         },
         false},
        {"filter value of another type (128 as a 64-bit integer)",
         [](CollectionJobSettings& s) {
             s.filterCriteria[librarian::TrackColumnBpm] = {120.0, 128LL};
         },
         false},
        {"filter column",
         [](CollectionJobSettings& s) { s.filterCriteria.erase(librarian::TrackColumnBpm); },
         false},
        {"list path order",
         [](CollectionJobSettings& s) {
             s.listPath = QStringList{QStringLiteral("Warm up"), QStringLiteral("Crates")};
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectionJobSettings other = base;
        c.change(other);
        EXPECT_EQ(other == base, c.sameEntry);
        if (c.sameEntry) {
            EXPECT_EQ(qHash(other, 17u), qHash(base, 17u));
        }

        // The cache agrees with the equality.
        TrackCollectionCache cache(TrackCollectionCache::kMaximumCost);
        CollectionJobSettings stored = base;
        stored.collectionForResult = collectionOf(5);
        ASSERT_TRUE(cache.insert(stored));
        const auto found = cache.find(other);
        EXPECT_EQ(found.has_value(), c.sameEntry);
        if (found) {
            EXPECT_EQ(found->collectionForResult, stored.collectionForResult);
        }
    }
}

TEST(CollectionJobSettingsTest, ValidWhenItNamesASource)
{
    CollectionJobSettings s;
    EXPECT_FALSE(s.isValid());
    s.trackCollectionType = 4;
    EXPECT_FALSE(s.isValid());
    s.listId = 3;
    EXPECT_TRUE(s.isValid());
    s.listId = -1;
    s.databaseType = 1;
    EXPECT_TRUE(s.isValid());
}

TEST(TrackCollectionCacheTest, CostBoundDropsTheLeastRecentlyUsed)
{
    // Each entry of 100 tracks costs 356: three fit in 1100, a fourth drops the oldest.
    TrackCollectionCache cache(1100);
    std::vector<CollectionJobSettings> requests;
    for (int i = 0; i < 4; ++i) {
        CollectionJobSettings s;
        s.trackCollectionType = 1;
        s.listId = i;
        s.collectionForResult = collectionOf(100);
        requests.push_back(s);
    }
    EXPECT_EQ(TrackCollectionCache::costOf(requests[0].collectionForResult.get()), 356);
    EXPECT_EQ(TrackCollectionCache::costOf(nullptr), 256);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(cache.insert(requests[i]));
    EXPECT_EQ(cache.totalCost(), 3 * 356);
    // Request 0 used again: request 1 is now the oldest.
    ASSERT_TRUE(cache.find(requests[0]).has_value());
    ASSERT_TRUE(cache.insert(requests[3]));
    EXPECT_TRUE(cache.contains(requests[0]));
    EXPECT_FALSE(cache.contains(requests[1]));
    EXPECT_TRUE(cache.contains(requests[2]));
    EXPECT_TRUE(cache.contains(requests[3]));

    // A request that alone costs more than the maximum is not kept and drops nothing.
    CollectionJobSettings huge;
    huge.trackCollectionType = 1;
    huge.listId = 99;
    huge.collectionForResult = collectionOf(1000);
    EXPECT_FALSE(cache.insert(huge));
    EXPECT_FALSE(cache.contains(huge));
    EXPECT_EQ(cache.count(), 3);

    // Emptied from another thread (the librarian's callback runs on any thread).
    std::thread other([&cache] { cache.clear(); });
    other.join();
    EXPECT_EQ(cache.count(), 0);
    EXPECT_EQ(cache.totalCost(), 0);
}

TEST(TrackCollectionCacheTest, MaximumCostFollowsTheUnit)
{
    struct Case
    {
        const char* key;
        const char* value;
        int maximum;
    };
    const Case cases[] = {
        {nullptr, nullptr, TrackCollectionCache::kMaximumCost},
        {"/Configuration/Player", "1", TrackCollectionCache::kPlayerOrConsoleMaximumCost},
        {"/Configuration/Console", "true", TrackCollectionCache::kPlayerOrConsoleMaximumCost},
        {"/Configuration/Player", "0", TrackCollectionCache::kMaximumCost},
    };
    for (const Case& c : cases) {
        zul::refptr<StateMap> map(new BrellixStateMap(new BrellixTranslatorFactory));
        map->setIdleThread(QThread::currentThreadId());
        if (c.key)
            map->getProperty(c.key)->setState(State::makeString(c.value));
        EXPECT_EQ(TrackCollectionCache::maximumCostFor(map.get()), c.maximum)
            << (c.key ? c.key : "");
    }
}

} // namespace
