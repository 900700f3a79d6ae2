// Lookups of the librarian, its devices and databases on real drive folders: the live
// performance-data objects and when a change notification makes them be read again, all tracks
// of devices and databases by kind, the tracks still to be analysed, the ids a collection holds,
// and the track import with its tracks-added callback.
#include "DriveFixture.h"

#include "librarian/Database.h"
#include "librarian/DatabaseInterruptor.h"
#include "librarian/Device.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "librarian/LibraryLocations.h"
#include "librarian/PerformanceData.h"
#include "librarian/TrackCollection.h"
#include "librarian/TrackNotification.h"
#include "statemap/base/Notifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <future>
#include <set>
#include <thread>

using namespace librarian;

namespace {

std::vector<long long> universalIdsOf(const std::vector<std::shared_ptr<Track>>& tracks)
{
    std::vector<long long> ids;
    for (const auto& track : tracks)
        ids.push_back(track->getUniversalId());
    return ids;
}

std::vector<long long> concat(std::vector<long long> first, const std::vector<long long>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Stores a performance-data row for the track through the library's save.
void storeRow(const std::shared_ptr<Database>& database, const std::shared_ptr<Track>& track,
              bool analysed)
{
    PerformanceData row;
    row.id.setValue(track->id.getValue());
    row.isAnalyzed.setValue(analysed);
    auto lease = database->getPerformanceDataConnection();
    ASSERT_TRUE(lease);
    ASSERT_EQ(row.save(*lease), Success);
}

class LibrarianLookupsTest : public ::testing::Test
{
protected:
    Librarian& librarian() { return drives.librarian(); }
    long long storedRows(const std::shared_ptr<Database>& database)
    {
        auto rows = libtest::column(*database->getPerformanceDataConnection(),
                                    "SELECT COUNT(*) FROM PerformanceData");
        return rows.empty() ? -1 : std::stoll(rows.front());
    }

    drivetest::DriveFixture drives;
};

} // namespace

TEST_F(LibrarianLookupsTest, PerformanceDataIsOneLiveObjectPerTrackUntilChangedElsewhere)
{
    auto usb1 = drives.mainDatabase("USB1");
    ASSERT_TRUE(usb1);
    auto tracks = drives.seed(usb1, 3, 11);
    ASSERT_EQ(tracks.size(), 3u);
    storeRow(usb1, tracks[0], false);
    storeRow(usb1, tracks[1], true);
    const long long first = tracks[0]->getUniversalId();
    auto notifier = librarian().getNotifier();

    auto a = librarian().getPerformanceDataByUniversalId(first);
    ASSERT_TRUE(a);
    EXPECT_EQ(librarian().getPerformanceDataByUniversalId(first), a);
    EXPECT_EQ(usb1->getPerformanceDataByUniversalId(first), a);
    EXPECT_EQ(librarian().getOrCreatePerformanceDataByUniversalId(first), a);
    // An edit not saved yet is seen by every holder of the live object ...
    a->isAnalyzed.setValue(true);
    EXPECT_TRUE(librarian().getPerformanceDataByUniversalId(first)->isAnalyzed.getValue());
    // ... a change of this program's own (flag clear) or of another track keeps it ...
    notifier->notify(TrackNotification::PerformanceDataChanged{first, false});
    notifier->notify(TrackNotification::PerformanceDataChanged{tracks[1]->getUniversalId(), true});
    notifier->notify(TrackNotification::PerformanceDataChanged{first + 5000, true});
    EXPECT_EQ(librarian().getPerformanceDataByUniversalId(first), a);
    // ... and a change made elsewhere makes the next request read the stored row again.
    notifier->notify(TrackNotification::PerformanceDataChanged{first, true});
    auto reread = librarian().getPerformanceDataByUniversalId(first);
    ASSERT_TRUE(reread);
    EXPECT_NE(reread, a);
    EXPECT_FALSE(reread->isAnalyzed.getValue()) << "the stored value";
    EXPECT_EQ(librarian().getPerformanceDataByUniversalId(first), reread);

    // A known track without a row: nothing stored, a new unsaved row each time, nothing
    // written; an id no database knows gives nothing at all.
    const long long bare = tracks[2]->getUniversalId();
    EXPECT_FALSE(librarian().getPerformanceDataByUniversalId(bare));
    auto created = librarian().getOrCreatePerformanceDataByUniversalId(bare);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->id.getValue(), tracks[2]->id.getValue());
    EXPECT_TRUE(created->id.isChanged());
    EXPECT_NE(librarian().getOrCreatePerformanceDataByUniversalId(bare), created);
    EXPECT_EQ(storedRows(usb1), 2);
    EXPECT_FALSE(librarian().getPerformanceDataByUniversalId(bare + 5000));
    EXPECT_FALSE(librarian().getOrCreatePerformanceDataByUniversalId(bare + 5000));
    // The free forms used by the track data answer the same.
    EXPECT_EQ(getPerformanceDataByUniversalId(librarian(), first), reread);
    EXPECT_EQ(getPerformanceDataByUniversalId(*usb1, first), reread);
    EXPECT_EQ(libtest::shellIntegrity(locations::databaseFilePath(
                  usb1->getRootPath(), usb1->getType(), PerformanceDataSchema)),
              "ok");
}

TEST_F(LibrarianLookupsTest, ThreadsAskingAtOnceShareOneObject)
{
    auto usb1 = drives.mainDatabase("USB1");
    ASSERT_TRUE(usb1);
    auto tracks = drives.seed(usb1, 1, 12);
    ASSERT_EQ(tracks.size(), 1u);
    storeRow(usb1, tracks[0], true);
    const long long id = tracks[0]->getUniversalId();

    std::mutex mutex;
    std::condition_variable go;
    bool started = false;
    std::vector<std::future<std::shared_ptr<PerformanceData>>> askers;
    for (int i = 0; i < 6; ++i) {
        askers.push_back(std::async(std::launch::async, [&] {
            {
                std::unique_lock<std::mutex> lock(mutex);
                go.wait(lock, [&] { return started; });
            }
            return librarian().getPerformanceDataByUniversalId(id);
        }));
    }
    {
        std::lock_guard<std::mutex> guard(mutex);
        started = true;
    }
    go.notify_all();
    std::set<PerformanceData*> objects;
    std::vector<std::shared_ptr<PerformanceData>> held;
    for (auto& asker : askers) {
        held.push_back(asker.get());
        ASSERT_TRUE(held.back());
        objects.insert(held.back().get());
    }
    EXPECT_EQ(objects.size(), 1u);
}

TEST_F(LibrarianLookupsTest, AllTracksDeviceByDeviceAndDatabaseByDatabase)
{
    auto usb1 = drives.mainDatabase("USB1");
    auto serato = drives.databaseOfKind("USB1", SeratoDatabase);
    auto streaming = drives.databaseOfKind("USB1", StreamingDatabase);
    auto usb2 = drives.mainDatabase("USB2");
    ASSERT_TRUE(usb1 && serato && streaming && usb2);
    const auto main1 = universalIdsOf(drives.seed(usb1, 3, 1));
    const auto seratoIds = universalIdsOf(drives.seed(serato, 2, 2, 10));
    universalIdsOf(drives.seed(streaming, 2, 3, 20));
    const auto main2 = universalIdsOf(drives.seed(usb2, 4, 4, 30));
    auto device = librarian().getDeviceForPath(drives.drive("USB1"));
    ASSERT_TRUE(device);

    const struct
    {
        unsigned mask;
        std::vector<long long> ids;
    } cases[] = {
        {MainDatabase, main1},
        {SeratoDatabase, seratoIds},
        {StreamingDatabase, {}}, // never, whatever the mask
        {0x7F, concat(main1, seratoIds)},
        {FileSystemDatabase, {}},
    };
    for (const auto& c : cases) {
        auto tracks = device->getAllTracks(c.mask);
        ASSERT_TRUE(tracks) << c.mask;
        EXPECT_EQ(tracks->getUniversalIds(), c.ids) << c.mask;
        EXPECT_EQ(tracks->getSourceFlags(), TrackCollection::MainDatabaseTracks);
    }

    auto all = librarian().getAllTracks(MainDatabase, TrackCollection::TraktorSource);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->getUniversalIds(), concat(main1, main2));
    EXPECT_EQ(all->getSourceFlags(), TrackCollection::TraktorSource);
    EXPECT_EQ(usb2->getAllTracks()->getUniversalIds(), main2);
    for (const auto& database : {usb1, serato, streaming, usb2})
        EXPECT_EQ(drivetest::DriveFixture::integrity(database), "ok");

    // A librarian without devices gives an empty collection with the flags asked for; a device
    // whose librarian is gone gives none.
    libtest::LibraryFixture other;
    auto none = other.librarian->getAllTracks(0x7F, TrackCollection::RekordboxSource);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->size(), 0u);
    EXPECT_EQ(none->getSourceFlags(), TrackCollection::RekordboxSource);
    auto orphan = other.librarian->createDeviceForPath("/", Device::Drive);
    ASSERT_TRUE(orphan);
    other.librarian.reset();
    EXPECT_FALSE(orphan->getAllTracks(0x7F));
}

TEST_F(LibrarianLookupsTest, UnanalysedTracksComeFromBothFilesOnce)
{
    auto usb1 = drives.mainDatabase("USB1");
    ASSERT_TRUE(usb1);
    // analysed flag (MetaData type 15) / performance-data row: 0 no row / none, 1 not analysed /
    // isAnalyzed 0, 2 analysed / isAnalyzed 1, 3 NULL (written without a value) / -.
    const struct
    {
        int flag;
        int row;
        bool listed;
    } rows[] = {
        {1, 0, true},  {2, 0, false}, {2, 1, true}, {1, 1, true},
        {2, 2, false}, {0, 0, false}, {0, 1, true}, {3, 0, true},
    };
    auto tracks = tabletest::seedTracks(static_cast<int>(std::size(rows)), 5);
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (rows[i].flag == 1 || rows[i].flag == 2)
            tracks[i]->analyzed.setValue(rows[i].flag == 2);
        else
            tracks[i]->analyzed.setNull();
    }
    {
        auto transaction = usb1->beginTransaction();
        ASSERT_TRUE(transaction);
        auto lease = usb1->getMetaDataConnection();
        for (const auto& track : tracks)
            ASSERT_EQ(track->insert(*lease), Success);
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            if (rows[i].flag == 0) {
                ASSERT_EQ(lease->execute("DELETE FROM MetaData WHERE id = ? AND type = 15",
                                         {tracks[i]->id.getValue()}),
                          Success);
            }
        }
        ASSERT_EQ(transaction->commit(), Success);
    }
    std::set<long long> expected;
    std::set<long long> fromFlags;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (rows[i].row)
            storeRow(usb1, tracks[i], rows[i].row == 2);
        if (rows[i].listed)
            expected.insert(tracks[i]->getUniversalId());
        if (rows[i].flag == 1 || rows[i].flag == 3)
            fromFlags.insert(tracks[i]->getUniversalId());
    }

    auto unanalysed = usb1->getUnanalyzedTracks(DatabaseInterruptor());
    ASSERT_TRUE(unanalysed);
    const auto ids = unanalysed->getUniversalIds();
    EXPECT_EQ(std::set<long long>(ids.begin(), ids.end()), expected);
    EXPECT_EQ(ids.size(), expected.size()) << "each track once";

    // Interrupted, only the analysed flags were asked.
    DatabaseInterruptor interrupted;
    interrupted.interrupt();
    auto flagsOnly = usb1->getUnanalyzedTracks(interrupted);
    ASSERT_TRUE(flagsOnly);
    const auto flagIds = flagsOnly->getUniversalIds();
    EXPECT_EQ(std::set<long long>(flagIds.begin(), flagIds.end()), fromFlags);
    EXPECT_EQ(drivetest::DriveFixture::integrity(usb1), "ok");
}

TEST_F(LibrarianLookupsTest, CollectionsTellWhichIdsTheyHold)
{
    auto collection = TrackCollection::create(drives.fixture.librarian, 1, false);
    EXPECT_TRUE(collection->filterContained({5, 7}).empty()) << "an empty collection";
    collection->addTracks({5, 9, 9});
    EXPECT_EQ(collection->getUniversalIds(), (std::vector<long long>{5, 9}));
    EXPECT_EQ(collection->filterContained({5, 7, 5}), (std::vector<long long>{5, 5}));
    EXPECT_EQ(collection->filterContained({9, -3, 5}), (std::vector<long long>{9, 5}));
    EXPECT_TRUE(collection->filterContained({}).empty());
    collection->addTracks({9, 11, 5, 11, -1});
    EXPECT_EQ(collection->getUniversalIds(), (std::vector<long long>{5, 9, 11, -1}));
    collection->addTracks({11}, true);
    EXPECT_EQ(collection->getUniversalIds(), (std::vector<long long>{5, 9, 11, -1, 11}));

    auto usb1 = drives.mainDatabase("USB1");
    ASSERT_TRUE(usb1);
    auto tracks = drives.seed(usb1, 3, 13);
    std::vector<long long> local;
    for (const auto& track : tracks)
        local.push_back(track->id.getValue());
    EXPECT_TRUE(translateIds(*usb1, {}).empty());
    EXPECT_EQ(translateIds(*usb1, local), universalIdsOf(tracks));
    const long long unseen = translateId(*usb1, 999);
    EXPECT_NE(unseen, -1);
    EXPECT_EQ(translateIds(*usb1, {999, local[0]}),
              (std::vector<long long>{unseen, tracks[0]->getUniversalId()}));
}

TEST_F(LibrarianLookupsTest, TrackImportGoesThroughTheRoutineOfTheFileLayer)
{
    int callbacks = 0;
    librarian().setTracksAddedCallback([&callbacks] { ++callbacks; });
    DatabaseInterruptor interruptor;
    drives.fixture.log.clear();
    EXPECT_EQ(librarian().addTracks({"a.mp3"}, MainDatabase, interruptor, false),
              Librarian::kNoImportRoutine);
    EXPECT_TRUE(drives.fixture.log.contains("no track import routine"));
    EXPECT_EQ(callbacks, 0);

    std::vector<std::string> seenPaths;
    int seenType = 0;
    bool seenFlag = false;
    librarian().setTrackImportRoutine(
        [&](const std::vector<std::string>& paths, int type, DatabaseInterruptor copy, bool flag) {
            seenPaths = paths;
            seenType = type;
            seenFlag = flag;
            EXPECT_EQ(callbacks, 0) << "the callback runs after the import";
            // The routine's copy shares the caller's interruptor.
            copy.interrupt();
            return 29;
        });
    EXPECT_EQ(librarian().addTracks({"a.mp3", "b.flac"}, TraktorDatabase, interruptor, true), 29);
    EXPECT_EQ(seenPaths, (std::vector<std::string>{"a.mp3", "b.flac"}));
    EXPECT_EQ(seenType, TraktorDatabase);
    EXPECT_TRUE(seenFlag);
    EXPECT_TRUE(interruptor.isInterrupted());
    EXPECT_EQ(callbacks, 1);
    librarian().clearTracksAddedCallback();
    librarian().runTracksAddedCallback();
    EXPECT_EQ(callbacks, 1);
}
