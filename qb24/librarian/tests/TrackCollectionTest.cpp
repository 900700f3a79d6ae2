// TrackCollection: adding ids and list entries with the observers' reports, moving list
// entries, staleness from the librarian's notifications, comparison, source flags, and the
// totals, filter and distinct filter values computed over two real drives.
#include "SearchFixture.h"

#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/EListType.h"
#include "librarian/ListNotification.h"
#include "librarian/MultipleDatabaseConnectionInterface.h"
#include "librarian/TrackNotification.h"
#include "librarian/TrackQueryBuilder.h"
#include "statemap/base/Notifier.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace librarian;
using searchtest::RecordingObserver;
using searchtest::TrackSpec;

namespace {

class TrackCollectionTest : public ::testing::Test
{
protected:
    std::shared_ptr<TrackCollection> observed(std::shared_ptr<RecordingObserver>& observer,
                                              int flags = 1)
    {
        auto collection = f.collection(flags);
        observer = std::make_shared<RecordingObserver>();
        collection->addObserver(observer);
        return collection;
    }
    zul::Notifier& notifier() { return *f.librarian().getNotifier(); }

    searchtest::SearchFixture f;
};

std::vector<TrackCollectionListEntry> entries(int count)
{
    std::vector<TrackCollectionListEntry> list;
    for (int i = 1; i <= count; ++i)
        list.push_back({100 + i, i, 1000 + i});
    return list;
}

} // namespace

TEST_F(TrackCollectionTest, AddingIdsTellsTheObserversOncePerBatch)
{
    std::shared_ptr<RecordingObserver> observer;
    auto unique = observed(observer);
    EXPECT_EQ(unique->addTracks({5, 5, 7}, false), Success);
    EXPECT_EQ(unique->getUniversalIds(), (std::vector<long long>{5, 7}));
    ASSERT_EQ(observer->inserts().size(), 1u);
    EXPECT_EQ(observer->inserts()[0].index, 0u);
    EXPECT_EQ(observer->inserts()[0].count, 2u);
    // Only ids it holds: nothing added, nobody told.
    EXPECT_EQ(unique->addTracks({7, 5}), Success);
    EXPECT_EQ(observer->inserts().size(), 1u);

    std::shared_ptr<RecordingObserver> second;
    auto all = observed(second);
    EXPECT_EQ(all->addTracks({5, 5, 7}, true), Success);
    ASSERT_EQ(second->inserts().size(), 1u);
    EXPECT_EQ(second->inserts()[0].count, 3u);
    EXPECT_EQ(all->size(), 3u);
    EXPECT_EQ(all->getUniversalIdAt(3), -1);
    EXPECT_EQ(all->getUniversalIdAt(2), 7);

    // A track without universal id adds -1, once; an empty track is skipped.
    auto track = Track::create();
    track->setUniversalId(-1);
    auto none = f.collection();
    none->addTrack(track);
    none->addTracks(std::vector<std::shared_ptr<Track>>{nullptr, track});
    EXPECT_EQ(none->getUniversalIds(), std::vector<long long>{-1});
    EXPECT_FALSE(none->getTrackAt(0));
    EXPECT_FALSE(none->getTrackAt(1));

    // append copies ids without telling anyone.
    unique->append(*all);
    EXPECT_EQ(unique->size(), 5u);
    EXPECT_EQ(observer->inserts().size(), 1u);
}

TEST_F(TrackCollectionTest, ObserversAreHeldWeaklyAndOnce)
{
    std::shared_ptr<RecordingObserver> first;
    auto collection = observed(first);
    collection->addObserver(first);
    auto gone = std::make_shared<RecordingObserver>();
    collection->addObserver(gone);
    auto last = std::make_shared<RecordingObserver>();
    collection->addObserver(last);
    gone.reset();
    collection->notifyChanged();
    EXPECT_EQ(first->changed(), 1);
    EXPECT_EQ(last->changed(), 1);
    collection->removeObserver(first);
    collection->notifyChanged();
    EXPECT_EQ(first->changed(), 1);
    EXPECT_EQ(last->changed(), 2);
}

TEST_F(TrackCollectionTest, ListEntriesAndTheirMoves)
{
    std::shared_ptr<RecordingObserver> observer;
    auto collection = observed(observer, 0x10);
    EXPECT_EQ(collection->moveListEntries({{0, 0}}, 0), TrackCollection::kNothingToMove);
    EXPECT_EQ(collection->addListEntries(entries(5)), Success);
    ASSERT_EQ(observer->inserts().size(), 1u);
    EXPECT_EQ(observer->inserts()[0].count, 5u);
    EXPECT_EQ(collection->size(), 5u);

    EXPECT_EQ(collection->moveListEntries({{0, 0}}, 6), TrackCollection::kDestinationBeyondEnd);
    EXPECT_EQ(collection->moveListEntries({}, 1), TrackCollection::kNothingToMove);
    EXPECT_EQ(collection->moveListEntries({{2, 1}}, 1), TrackCollection::kNothingToMove);

    // The fourth and fifth entry go behind the first one.
    EXPECT_EQ(collection->moveListEntries({{3, 4}}, 1), Success);
    const auto moved = collection->getListEntries();
    const std::vector<long long> order{101, 104, 105, 102, 103};
    ASSERT_EQ(moved.size(), 5u);
    for (std::size_t i = 0; i < moved.size(); ++i) {
        EXPECT_EQ(moved[i].universalId, order[i]);
        EXPECT_EQ(moved[i].position, static_cast<int>(i) + 1);
    }
    // The ids keep their order: the list itself rewrites the stored order.
    EXPECT_EQ(collection->getUniversalIds(), (std::vector<long long>{101, 102, 103, 104, 105}));
}

TEST_F(TrackCollectionTest, LibraryNotificationsMakeItStale)
{
    auto database = f.mainDatabase("USB1");
    ASSERT_TRUE(database);
    auto playlist = f.makeList(database, Playlist, "Set", {});
    ASSERT_TRUE(playlist);
    auto lease = database->getMetaDataConnection();
    const std::string uuid = lease->getDatabaseUuid();
    lease.reset();

    std::shared_ptr<RecordingObserver> observer;
    auto collection = observed(observer, 0);
    collection->setSourceList(playlist);
    collection->addTracks({11, 12});

    const long long listId = playlist->getUniversalId();
    const struct
    {
        const char* name;
        std::function<void()> post;
        bool stale;
    } cases[] = {
        {"changed track of another collection",
         [&] {
             notifier().notify(TrackNotification::Changed{nullptr, false, 99});
         },
         false},
        {"changed track",
         [&] {
             notifier().notify(TrackNotification::Changed{nullptr, false, 12});
         },
         true},
        {"new id of a track",
         [&] {
             notifier().notify(TrackNotification::UniversalIdChanged{11, 40});
         },
         true},
        {"moved track",
         [&] {
             notifier().notify(TrackNotification::MovedToLibrarian{13, 41});
         },
         false},
        {"removed tracks, whichever", [&] { notifier().notify(TrackNotification::Removed{{99}}); },
         true},
        {"tracks added to the list",
         [&] {
             notifier().notify(ListNotification::TracksAdded{listId, {1}, -1});
         },
         true},
        {"tracks added to another list",
         [&] {
             notifier().notify(ListNotification::TracksAdded{listId + 100, {1}, -1});
         },
         false},
        {"list rearranged", [&] { notifier().notify(ListNotification::TracksRearranged{listId}); },
         true},
        {"track count by id",
         [&] {
             notifier().notify(ListNotification::TrackCountChanged{true, false, listId});
         },
         true},
        {"a list below it removed",
         [&] {
             notifier().notify(ListNotification::Removed{{uuid, Playlist, {"Set", "Inner"}}});
         },
         true},
        {"another list removed",
         [&] {
             notifier().notify(ListNotification::Removed{{uuid, Playlist, {"Other"}}});
         },
         false},
        {"a list of another database",
         [&] {
             notifier().notify(ListNotification::Removed{{"elsewhere", Playlist, {"Set"}}});
         },
         false},
        {"crate count by path",
         [&] {
             notifier().notify(ListNotification::TrackCountChanged{
                 false, false, ListNotification::ListPath{"", Crate, {"Set"}}});
         },
         true},
    };
    for (const auto& c : cases) {
        const int before = observer->changed();
        c.post();
        EXPECT_EQ(observer->changed() - before, c.stale ? 1 : 0) << c.name;
    }
    // A collection of main-database tracks also follows lists of other databases.
    collection->setSourceFlags(collection->getSourceFlags() | TrackCollection::MainDatabaseTracks);
    const int before = observer->changed();
    notifier().notify(ListNotification::Removed{{"elsewhere", Playlist, {"Set"}}});
    EXPECT_EQ(observer->changed(), before + 1);

    // A collection that is gone is no longer called.
    std::weak_ptr<TrackCollection> weak = collection;
    collection.reset();
    EXPECT_TRUE(weak.expired());
    notifier().notify(TrackNotification::Removed{{1}});
}

TEST_F(TrackCollectionTest, SourceFlagsAndComparison)
{
    EXPECT_EQ(TrackCollection::sourceFlags(Playlist, MainDatabase), 0x10);
    EXPECT_EQ(TrackCollection::sourceFlags(HistoryList, SeratoDatabase), 0x40 | 0x80);
    EXPECT_EQ(TrackCollection::sourceFlags(Crate, RekordboxDatabase), 0x04 | 0x800);
    EXPECT_EQ(TrackCollection::sourceFlags(9, FileSystemDatabase), 0x08);
    EXPECT_EQ(TrackCollection::sourceFlags(PrepareList, StreamingDatabase), 0x10);

    auto database = f.mainDatabase("USB1");
    auto one = f.makeList(database, Playlist, "One", {});
    auto two = f.makeList(database, Playlist, "Two", {});
    ASSERT_TRUE(one && two);
    auto make = [&](const std::shared_ptr<List>& list, std::vector<long long> ids) {
        auto collection = f.collection(0);
        collection->setSourceList(list);
        collection->setSorting({{TrackColumnTitle, OrderAscending}});
        collection->addTracks(ids);
        return collection;
    };
    auto a = make(one, {1, 2});
    EXPECT_EQ(a->compare(*make(one, {1, 2})), Identical);
    EXPECT_EQ(a->compare(*make(one, {2, 1})), DifferentContent);
    auto sorted = make(one, {1, 2});
    sorted->setSorting({{TrackColumnTitle, OrderDescending}});
    EXPECT_EQ(a->compare(*sorted), DifferentSettings);
    auto filtered = make(one, {1, 2});
    filtered->setFilter({{TrackColumnGenre, {ValueVariant(std::string("House"))}}});
    EXPECT_EQ(a->compare(*filtered), DifferentSettings);
    // An empty filter column equals no filter.
    filtered->setFilter({{TrackColumnGenre, {}}});
    EXPECT_EQ(a->compare(*filtered), Identical);
    EXPECT_EQ(a->compare(*make(two, {1, 2})), DifferentSource);
}

TEST_F(TrackCollectionTest, FilterIsNormalised)
{
    auto collection = f.collection();
    const ValueVariant empty{std::string()};
    const ValueVariant house{std::string("House")};
    const ValueVariant null{NullValue()};
    collection->setFilter(
        {{TrackColumnGenre, {empty, house}}, {TrackColumnYear, {ValueVariant(1)}}});
    EXPECT_TRUE(collection->isFilterActive());
    FilterMap stored = collection->getFilter();
    EXPECT_EQ(stored[TrackColumnGenre], (FilterValueSet{null, house}));
    EXPECT_EQ(stored[TrackColumnYear], (FilterValueSet{ValueVariant(1)}));

    collection->setFilter({{TrackColumnGenre, {empty, null}}});
    EXPECT_EQ(collection->getFilter()[TrackColumnGenre], (FilterValueSet{null}));
    collection->setFilter({{TrackColumnGenre, {}}, {TrackColumnYear, {}}});
    EXPECT_FALSE(collection->isFilterActive());
}

TEST_F(TrackCollectionTest, TotalsAndDistinctFilterValuesOverTwoDrives)
{
    auto usb1 = f.mainDatabase("USB1");
    auto usb2 = f.mainDatabase("USB2");
    ASSERT_TRUE(usb1 && usb2);
    TrackSpec a{"A", "x", "", "House"};
    a.length = 100;
    a.fileBytes = 100;
    a.bpm = 128;
    TrackSpec b{"B", "y", "", "house"};
    b.length = 50;
    b.fileBytes = 100;
    b.bpm = 90;
    TrackSpec c{"C", "z", "", "Techno"};
    c.length = 7;
    c.fileBytes = 100;
    c.bpm = 128;
    TrackSpec d{"D", "w"};
    d.fileBytes = 100;
    ASSERT_EQ(f.insertSpecs(usb1, {a, b}).size(), 2u);
    ASSERT_EQ(f.insertSpecs(usb2, {c, d}).size(), 2u);
    EXPECT_EQ(searchtest::SearchFixture::integrity(usb1), "ok");
    EXPECT_EQ(searchtest::SearchFixture::integrity(usb2), "ok");

    f.librarian().setFilterColumns({TrackColumnGenre, TrackColumnBpm});
    std::shared_ptr<RecordingObserver> observer;
    auto collection = observed(observer);
    ASSERT_EQ(f.search({}, {{TrackColumnTitle, OrderAscending}}, collection), Success);
    ASSERT_EQ(collection->size(), 4u);
    EXPECT_TRUE(collection->isComplete());
    EXPECT_EQ(observer->completed(), 1);
    // Two sums of 200 on the two drives both count.
    EXPECT_EQ(collection->getTotalFileBytes(), 400);
    EXPECT_EQ(collection->getTotalLength(), 100 + 50 + 7 + 200);

    // Distinct values, case-insensitively sorted, NULL first; numbers by value.
    const UniqueFilterValues values = collection->getUniqueFilterValues();
    EXPECT_EQ(values.at(TrackColumnGenre),
              (std::vector<ValueVariant>{NullValue(), std::string("House"), std::string("house"),
                                         std::string("Techno")}));
    EXPECT_EQ(values.at(TrackColumnBpm), (std::vector<ValueVariant>{NullValue(), 90, 128}));
    EXPECT_EQ(collection->getCategoryCount(TrackColumnGenre), 4u);
    EXPECT_EQ(collection->getCategoryCount(TrackColumnArtist), 0u);
    // One value as text: texts only; NULL leaves the output, other kinds clear it.
    struct CategoryCase
    {
        int index;
        int column;
        int result;
        std::string text;
    };
    const CategoryCase categoryCases[] = {
        {1, TrackColumnGenre, Success, "House"},
        {3, TrackColumnGenre, Success, "Techno"},
        {0, TrackColumnGenre, 87, "before"},
        {-1, TrackColumnGenre, 2, "before"},
        {4, TrackColumnGenre, 2, "before"},
        {0, TrackColumnArtist, 2, "before"},
        {1, TrackColumnBpm, 2, ""},
    };
    for (const CategoryCase& c : categoryCases) {
        std::string text = "before";
        EXPECT_EQ(collection->getCategoryValue(c.index, c.column, text), c.result)
            << c.index << " " << c.column;
        EXPECT_EQ(text, c.text) << c.index << " " << c.column;
    }

    // A sum over the selected tracks; ids no database holds give 0.
    long long sum = -1;
    EXPECT_EQ(
        collection->sumOfColumn({collection->getUniversalIdAt(0), collection->getUniversalIdAt(2)},
                                "length", sum),
        Success);
    EXPECT_EQ(sum, 107);
    EXPECT_EQ(collection->sumOfColumn({987654}, "length", sum), Success);
    EXPECT_EQ(sum, 0);
    // Only a column of Track can be summed.
    EXPECT_EQ(collection->sumOfColumn({1}, "length) FROM Track; --", sum),
              TrackCollection::kNotATrackColumn);

    // A whole new id list: the old one comes back, the totals follow the new one.
    std::vector<long long> ids{collection->getUniversalIdAt(0), collection->getUniversalIdAt(1)};
    ASSERT_EQ(collection->replaceUniversalIds(ids, DatabaseInterruptor()), Success);
    EXPECT_EQ(ids.size(), 4u);
    EXPECT_EQ(collection->getTotalLength(), 150);
    EXPECT_EQ(collection->getUniqueFilterValues().at(TrackColumnBpm),
              (std::vector<ValueVariant>{90, 128}));
    EXPECT_EQ(observer->completed(), 2);

    // Not run: nothing changes; without totals the collection still completes.
    EXPECT_EQ(collection->updateTotals(false, DatabaseInterruptor()), Success);
    EXPECT_EQ(observer->completed(), 2);
    auto noTotals = TrackCollection::create(f.librarianPointer(), 1, false);
    ASSERT_EQ(f.search({}, {}, noTotals), Success);
    EXPECT_EQ(noTotals->getTotalFileBytes(), 0);
    EXPECT_EQ(noTotals->getTotalLength(), 0);
    EXPECT_TRUE(noTotals->isComplete());
}

TEST_F(TrackCollectionTest, AnInterruptedComputationLeavesTheCollectionAlone)
{
    auto usb1 = f.mainDatabase("USB1");
    ASSERT_EQ(f.insertSpecs(usb1, {{"A", "x", "", "House"}}).size(), 1u);
    f.librarian().setFilterColumns({TrackColumnGenre});
    std::shared_ptr<RecordingObserver> observer;
    auto collection = observed(observer);
    auto connection = f.librarian().getMultipleDatabaseConnection();
    ASSERT_TRUE(connection);
    auto base = f.collection();
    DatabaseInterruptor interruptor;
    interruptor.interrupt();
    EXPECT_EQ(TrackQueryBuilder::findAllContainingTextWithOrderGetUniversalIds(
                  *connection, f.librarian(), {}, {}, {}, MainDatabase, *base, false, collection,
                  interruptor),
              Interrupted);
    EXPECT_EQ(collection->size(), 1u);
    EXPECT_FALSE(collection->isComplete());
    EXPECT_EQ(observer->completed(), 0);
}

TEST_F(TrackCollectionTest, RebuildWithSorting)
{
    auto usb1 = f.mainDatabase("USB1");
    ASSERT_EQ(f.insertSpecs(usb1, {{"b"}, {"C"}, {"a"}}).size(), 3u);
    auto source = f.collection();
    ASSERT_EQ(f.search({}, {{TrackColumnTitle, OrderAscending}}, source), Success);

    auto fresh = TrackCollection::rebuildWithSorting(*source, {}, nullptr, DatabaseInterruptor());
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->size(), 0u);
    EXPECT_EQ(fresh->getSourceFlags(), source->getSourceFlags());

    auto target = f.collection();
    auto rebuilt = TrackCollection::rebuildWithSorting(
        *source, {{TrackColumnTitle, OrderDescending}}, target, DatabaseInterruptor());
    EXPECT_EQ(rebuilt, target);
    EXPECT_EQ(f.titles(*rebuilt), (std::vector<std::string>{"C", "b", "a"}));
    EXPECT_EQ(rebuilt->getSorting(), (TrackOrdering{{TrackColumnTitle, OrderDescending}}));

    // A playlist gives its own collection.
    auto tracks = f.insertSpecs(usb1, {{"z"}, {"y"}});
    auto list = f.makeList(usb1, Playlist, "P", tracks);
    ASSERT_TRUE(list);
    auto shown = f.collection(0);
    shown->setSourceList(list);
    auto listed = TrackCollection::rebuildWithSorting(*shown, {{TrackColumnTitle, OrderAscending}},
                                                      f.collection(0), DatabaseInterruptor());
    ASSERT_TRUE(listed);
    EXPECT_EQ(f.titles(*listed), (std::vector<std::string>{"y", "z"}));
    EXPECT_EQ(listed->getSourceList(), list);
}

TEST_F(TrackCollectionTest, ReadersRunWhileAJobFillsIt)
{
    auto collection = f.collection();
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (long long i = 0; i < 2000; ++i)
            collection->addTracks(std::vector<long long>{i}, true);
        done = true;
    });
    unsigned lastSize = 0;
    while (!done) {
        const unsigned size = collection->size();
        EXPECT_GE(size, lastSize);
        if (size > 0) {
            EXPECT_EQ(collection->getUniversalIdAt(size - 1), static_cast<long long>(size - 1));
        }
        lastSize = size;
    }
    writer.join();
    EXPECT_EQ(collection->size(), 2000u);
}
