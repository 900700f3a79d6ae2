// The queries that run over the databases of one drive, on real drive libraries: the meta-data
// leases of the main databases only, the lists of one type in the main databases only, the
// renaming of a list in every database of a kind mask, and the tracks whose packed copies
// changed (also on a drive without an open database and with no drive at all).
#include "ListFixture.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/Device.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "librarian/List.h"
#include "librarian/Track.h"
#include "librarian/TrackCollection.h"

#include <gtest/gtest.h>

namespace {

using namespace librarian;

class DeviceQueriesTest : public ::testing::Test, public listtest::ListFixture
{
protected:
    std::shared_ptr<Device> device(const std::string& name)
    {
        return librarian().getOrCreateDeviceForPath(drive(name));
    }
    static std::vector<std::string> titles(const std::vector<std::shared_ptr<List>>& lists)
    {
        std::vector<std::string> names;
        for (const std::shared_ptr<List>& list : lists)
            names.push_back(list->title.getValue());
        return names;
    }
};

TEST_F(DeviceQueriesTest, MainDatabasesAloneGiveLeasesAndLists)
{
    const std::shared_ptr<Database> main = mainDatabase("USB");
    const std::shared_ptr<Database> itunes = databaseOfKind("USB", ITunesDatabase);
    ASSERT_TRUE(main && itunes);
    list(main, 4, {"House"});
    list(main, 4, {"Techno"});
    list(main, 1, {"A playlist"});
    list(itunes, 4, {"Other kind"});

    const std::vector<std::shared_ptr<DatabaseConnectionInterface>> leases =
        device("USB")->getMainMetaDataConnections();
    ASSERT_EQ(leases.size(), 1u);
    EXPECT_EQ(leases.front()->getDatabase(), main);

    EXPECT_EQ(titles(device("USB")->getListsOfTypeInMainDatabases(4)),
              (std::vector<std::string>{"House", "Techno"}));
    EXPECT_EQ(titles(device("USB")->getListsOfTypeInMainDatabases(1)),
              std::vector<std::string>{"A playlist"});
    EXPECT_TRUE(device("USB")->getListsOfTypeInMainDatabases(2).empty());
}

TEST_F(DeviceQueriesTest, RenamingTouchesOnlyTheDatabasesOfTheMask)
{
    const std::shared_ptr<Database> main = mainDatabase("USB");
    const std::shared_ptr<Database> itunes = databaseOfKind("USB", ITunesDatabase);
    ASSERT_TRUE(main && itunes);
    list(main, 4, {"Crate"});
    list(itunes, 4, {"Crate"});

    // A mask that matches no database of the drive: success, nothing renamed.
    EXPECT_EQ(device("USB")->renameList(SeratoDatabase, 4, {"Crate"}, "Renamed"), Success);
    EXPECT_EQ(texts(main, "SELECT title FROM List WHERE type = 4"),
              std::vector<std::string>{"Crate"});

    EXPECT_EQ(device("USB")->renameList(MainDatabase | ITunesDatabase, 4, {"Crate"}, "Renamed"),
              Success);
    EXPECT_EQ(texts(main, "SELECT title FROM List WHERE type = 4"),
              std::vector<std::string>{"Renamed"});
    EXPECT_EQ(texts(itunes, "SELECT title FROM List WHERE type = 4"),
              std::vector<std::string>{"Renamed"});
}

TEST_F(DeviceQueriesTest, ModifiedTracksComeFromTheFirstMainDatabase)
{
    const std::shared_ptr<Database> main = mainDatabase("USB");
    ASSERT_TRUE(main);
    const std::vector<std::shared_ptr<Track>> tracks = seed(main, 3, 7);
    ASSERT_EQ(tracks.size(), 3u);
    // Only a track with both marks (metadata and performance data changed) counts.
    const auto lease = main->getMetaDataConnection();
    ASSERT_EQ(lease->execute(
                  "INSERT OR REPLACE INTO MetaDataInteger (id, type, value) VALUES "
                  "(?, 6, 1), (?, 8, 1), (?, 6, 1)",
                  {tracks[2]->id.getValue(), tracks[2]->id.getValue(), tracks[0]->id.getValue()}),
              Success);

    const std::shared_ptr<TrackCollection> modified =
        librarian().getAllModifiedTracksOfDevice(device("USB"), DatabaseInterruptor());
    ASSERT_TRUE(modified);
    EXPECT_EQ(modified->getUniversalIds(), std::vector<long long>{tracks[2]->getUniversalId()});
    EXPECT_EQ(modified->getDevice(), device("USB"));

    // A drive without databases, and no drive: an empty collection and the failure line.
    const auto bare = std::make_shared<Device>(Device::LogCallback(), drive("BARE"), Device::Drive,
                                               librarian().shared_from_this());
    for (const std::shared_ptr<Device>& without : {bare, std::shared_ptr<Device>()}) {
        testing::internal::CaptureStderr();
        const std::shared_ptr<TrackCollection> none =
            librarian().getAllModifiedTracksOfDevice(without, DatabaseInterruptor());
        const std::string errors = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(none);
        EXPECT_EQ(none->size(), 0u);
        EXPECT_NE(errors.find("Failure in Librarian::getAllModifiedTracksOfDevice: no metadata db "
                              "connections found"),
                  std::string::npos)
            << errors;
    }
}

} // namespace
