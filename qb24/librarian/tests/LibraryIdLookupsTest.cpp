// Small lookups over real drive libraries: every track id of a database, the universal id of a
// row of a UNION query over attached databases, a collection made of universal ids, and the
// top-level list got or made by name.
#include "DriveFixture.h"

#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/EListType.h"
#include "librarian/List.h"
#include "librarian/MultipleDatabaseConnectionSqlite.h"
#include "librarian/StatementCache.h"
#include "librarian/StatementInterface.h"
#include "librarian/TrackCollection.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace librarian;

namespace {

std::vector<long long> idsOf(const std::vector<std::shared_ptr<Track>>& tracks)
{
    std::vector<long long> ids;
    for (const auto& track : tracks)
        ids.push_back(track->id.getValue());
    return ids;
}

std::vector<long long> sorted(std::vector<long long> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

TEST(LibraryIdLookupsTest, AllIdsAndCollectionsOfIds)
{
    drivetest::DriveFixture drives;
    auto database = drives.mainDatabase("USB1");
    ASSERT_TRUE(database);
    std::vector<long long> ids{42};
    {
        auto lease = database->getMetaDataConnection();
        ASSERT_EQ(Track::getAllIds(*lease, ids), Success) << "an empty table";
        EXPECT_EQ(ids, std::vector<long long>{42}) << "nothing appended";
    }
    const auto tracks = drives.seed(database, 6, 5);
    ids.clear();
    {
        auto lease = database->getMetaDataConnection();
        ASSERT_EQ(Track::getAllIds(*lease, ids), Success);
    }
    EXPECT_EQ(sorted(ids), sorted(idsOf(tracks)));

    // The whole library as a collection: every local id mapped to its universal id.
    std::vector<long long> universalIds;
    database->getUniversalTrackIds(ids, universalIds);
    auto collection = database->createTrackCollectionWithIds(universalIds);
    ASSERT_TRUE(collection);
    EXPECT_EQ(collection->getUniversalIds(), universalIds);
}

TEST(LibraryIdLookupsTest, UnionRowsNameTheirDatabase)
{
    drivetest::DriveFixture drives;
    auto usb1 = drives.mainDatabase("USB1");
    auto usb2 = drives.mainDatabase("USB2");
    const auto first = drives.seed(usb1, 3, 1);
    const auto second = drives.seed(usb2, 2, 2);
    MultipleDatabaseConnectionSqlite multiple(drives.fixture.log.callback(), "multi.",
                                              MetaDataSchema);
    ASSERT_EQ(multiple.attachDatabase(usb1), Success);
    ASSERT_EQ(multiple.attachDatabase(usb2), Success);

    std::vector<long long> expected;
    for (const auto& track : first)
        expected.push_back(usb1->getUniversalTrackId(track->id.getValue()));
    for (const auto& track : second)
        expected.push_back(usb2->getUniversalTrackId(track->id.getValue()));

    // Database number 7 names no attached database.
    const std::string sql = "SELECT t.id, 0 FROM Track t UNION SELECT t.id, 1 FROM db1.Track t "
                            "UNION SELECT t.id, 7 FROM Track t WHERE t.id = " +
                            std::to_string(first.front()->id.getValue());
    std::vector<long long> found;
    int unknown = 0;
    ASSERT_EQ(forEachRow(multiple, sql, {},
                         [&](StatementInterface& row) {
                             long long id = -1;
                             int database = -1;
                             EXPECT_EQ(row.getColumnInt64(0, id), Success);
                             EXPECT_EQ(row.getColumnInt(1, database), Success);
                             const long long universal =
                                 Track::universalIdFromUnionRow(multiple, row, id);
                             if (database == 7)
                                 unknown += universal == -1;
                             else
                                 found.push_back(universal);
                             return Success;
                         }),
              Success);
    EXPECT_EQ(unknown, 1);
    EXPECT_EQ(sorted(found), sorted(expected));
}

TEST(LibraryIdLookupsTest, TopLevelListByName)
{
    drivetest::DriveFixture drives;
    auto database = drives.mainDatabase("USB1");
    auto made = List::create();
    ASSERT_EQ(drives.librarian().getOrCreateTopLevelList(HistoryList, database, "2026-12-17", made),
              Success);
    EXPECT_EQ(made->title.getValue(), "2026-12-17");
    auto again = List::create();
    ASSERT_EQ(
        drives.librarian().getOrCreateTopLevelList(HistoryList, database, "2026-12-17", again),
        Success);
    EXPECT_EQ(again->id.getValue(), made->id.getValue()) << "found, not made twice";

    auto none = List::create();
    EXPECT_EQ(drives.librarian().getOrCreateTopLevelList(HistoryList, database, "", none),
              Librarian::kEmptyListPath);
    EXPECT_EQ(drives.librarian().getOrCreateTopLevelList(HistoryList, nullptr, "x", none), 22);
}
