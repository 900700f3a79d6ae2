// References of a track in other databases, the history list across databases and moving a
// track into the main database of its drive, on drive databases made by the library code.
#include "ListFixture.h"

#include "librarian/CopiedTrack.h"
#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "librarian/List.h"
#include "librarian/PerformanceData.h"
#include "librarian/Track.h"

#include <gtest/gtest.h>

using namespace librarian;

namespace {

class TrackReferencesTest : public ::testing::Test, public listtest::ListFixture
{
};

} // namespace

TEST_F(TrackReferencesTest, AReferenceNamesTheTrackAndIsUpdatedInPlace)
{
    auto usb1 = mainDatabase("USB1");
    auto usb2 = mainDatabase("USB2");
    auto usb3 = mainDatabase("USB3");
    auto tracks = seed(usb1, 3, 17);
    ASSERT_EQ(tracks.size(), 3u);
    // Two tracks with one picture share one AlbumArt row of the target.
    tracks[1]->setAlbumArt(tracks[0]->getAlbumArtImage(), tracks[0]->getAlbumArtHash());

    EXPECT_EQ(librarian().copyOrUpdateTrackReferenceToDatabase(usb1, *tracks[0]),
              Librarian::kSameDatabase);
    EXPECT_TRUE(fixture.log.contains("creating reference to track of same database"));

    long long first = -1;
    long long second = -1;
    ASSERT_EQ(librarian().copyOrUpdateTrackReferenceToDatabase(usb2, *tracks[0], first), Success);
    ASSERT_EQ(librarian().copyOrUpdateTrackReferenceToDatabase(usb2, *tracks[1], second), Success);
    EXPECT_NE(first, second);
    EXPECT_EQ(number(usb2, "SELECT COUNT(DISTINCT idAlbumArt) FROM Track"), 1);
    EXPECT_EQ(number(usb2, "SELECT COUNT(*) FROM AlbumArt WHERE hash = '" +
                               tracks[0]->getAlbumArtHash() + "'"),
              1);
    // The picture address names the row just written.
    const std::string uuid2 = usb2->getPerformanceDataConnection()->getDatabaseUuid();
    EXPECT_EQ(
        texts(usb2, "SELECT text FROM MetaData WHERE type = 9 AND id = " + std::to_string(second)),
        std::vector<std::string>{"image://brellix/" + uuid2 + "/" + std::to_string(second)});
    // Its performance data travels with it.
    auto lease2 = usb2->getPerformanceDataConnection();
    PerformanceData performance;
    EXPECT_EQ(performance.load(*lease2, first), Success);
    lease2.reset();

    // A second reference of the same track updates the first; its dates are cleared.
    auto reference = usb2->getTrackByUniversalId(usb2->getUniversalTrackId(first));
    ASSERT_TRUE(reference);
    long long again = -1;
    ASSERT_EQ(librarian().copyOrUpdateTrackReferenceToDatabase(usb2, *tracks[0], again), Success);
    EXPECT_EQ(again, first);
    EXPECT_EQ(number(usb2, "SELECT COUNT(*) FROM Track"), 2);
    EXPECT_EQ(number(usb2, "SELECT value FROM MetaDataInteger WHERE type = 3 AND id = " +
                               std::to_string(first)),
              0);

    // A reference of a reference names the original track.
    long long third = -1;
    ASSERT_TRUE(reference->isExternalTrack.getValue());
    ASSERT_EQ(librarian().copyOrUpdateTrackReferenceToDatabase(usb3, *reference, third), Success);
    EXPECT_EQ(
        texts(usb3, "SELECT idTrackInExternalDatabase || '@' || uuidOfExternalDatabase FROM "
                    "Track"),
        std::vector<std::string>{std::to_string(tracks[0]->id.getValue()) + "@" + usb1->getUuid()});
    EXPECT_EQ(checks(usb2), "ok");
    EXPECT_EQ(checks(usb3), "ok");
}

TEST_F(TrackReferencesTest, APackedTrackMarksItsReferenceAsPackedToo)
{
    auto usb1 = mainDatabase("USB1");
    auto usb2 = mainDatabase("USB2");
    auto tracks = seed(usb1, 1, 5);
    auto lease = usb1->getMetaDataConnection();
    ASSERT_EQ(lease->execute("INSERT INTO CopiedTrack (trackId, uuidOfSourceDatabase, "
                             "idOfTrackInSourceDatabase) VALUES (?, 'elsewhere', 99)",
                             {tracks[0]->id.getValue()}),
              Success);
    lease.reset();
    Track packed;
    auto reread = usb1->getMetaDataConnection();
    ASSERT_EQ(Track::loadById(tracks[0]->id.getValue(), *reread, packed), Success);
    reread.reset();
    ASSERT_TRUE(packed.packed.getValue());
    long long reference = -1;
    ASSERT_EQ(librarian().copyOrUpdateTrackReferenceToDatabase(usb2, packed, reference), Success);
    EXPECT_EQ(texts(usb2, "SELECT trackId || ':' || idOfTrackInSourceDatabase FROM CopiedTrack"),
              std::vector<std::string>{std::to_string(reference) + ":0"});
    // Again: the mark is not written twice.
    ASSERT_EQ(librarian().copyOrUpdateTrackReferenceToDatabase(usb2, packed, reference), Success);
    EXPECT_EQ(number(usb2, "SELECT COUNT(*) FROM CopiedTrack"), 1);
    EXPECT_EQ(checks(usb2), "ok");
}

TEST_F(TrackReferencesTest, PlayedTracksOfOtherDrivesReachTheHistoryThroughTheirReference)
{
    auto usb1 = mainDatabase("USB1");
    auto usb2 = mainDatabase("USB2");
    auto tracks = seed(usb1, 2, 23);
    EXPECT_EQ(librarian().addTrackToHistoryList(*tracks[0], 1700000000), Librarian::kNoHistoryList);
    librarian().setCurrentDevice(librarian().getDeviceForPath(drive("USB2")));
    ASSERT_EQ(librarian().createHistoryListForCurrentSession("Tonight"), Success);
    auto history = librarian().getCurrentSessionHistoryList();
    ASSERT_TRUE(history);
    ASSERT_EQ(librarian().addTrackToHistoryList(*tracks[0], 1700000000), Success);
    ASSERT_EQ(librarian().addTrackToHistoryList(*tracks[1], 1700000060), Success);
    ASSERT_EQ(librarian().addTrackToHistoryList(*tracks[0], 1700000120), Success);
    EXPECT_EQ(entries(*history).size(), 3u);
    EXPECT_EQ(number(usb2, "SELECT COUNT(*) FROM Track WHERE isExternalTrack = 1"), 2);
    EXPECT_EQ(checks(usb2), "ok");
}

TEST_F(TrackReferencesTest, AMovedTrackLeavesReferencesToItsNewRow)
{
    auto serato = databaseOfKind("USB1", SeratoDatabase);
    auto main = mainDatabase("USB1");
    auto usb2 = mainDatabase("USB2");
    ASSERT_TRUE(serato && main && usb2);
    auto tracks = seed(serato, 2, 44);
    ASSERT_EQ(tracks.size(), 2u);
    long long reference = -1;
    ASSERT_EQ(librarian().copyOrUpdateTrackReferenceToDatabase(usb2, *tracks[0], reference),
              Success);
    const std::string title = tracks[0]->title.getValue();
    const std::string path = tracks[0]->absolutePath();

    // A failed insert into the main database moves nothing and changes no reference.
    ASSERT_TRUE(injectFailure(main, "Track", 1));
    Track failed;
    EXPECT_EQ(librarian().moveTrack(tracks[0], failed), ConstraintViolated);
    ASSERT_TRUE(removeFailure(main));
    EXPECT_EQ(number(main, "SELECT COUNT(*) FROM Track"), 0);
    EXPECT_EQ(texts(usb2, "SELECT uuidOfExternalDatabase FROM Track"),
              std::vector<std::string>{serato->getUuid()});
    EXPECT_EQ(number(serato, "SELECT COUNT(*) FROM Track WHERE isExternalTrack = 1"), 0);
    EXPECT_TRUE(notifications.linesOf("moved").empty());
    EXPECT_EQ(checks(main), "ok");

    Track moved;
    ASSERT_EQ(librarian().moveTrack(tracks[0], moved), Success);
    EXPECT_TRUE(moved.isInMainDatabase());
    EXPECT_EQ(moved.title.getValue(), title);
    EXPECT_EQ(moved.absolutePath(), path);
    const std::string newRow = std::to_string(moved.id.getValue()) + "@" + main->getUuid();
    // Every former reference, and the old row, now name the main database's row.
    EXPECT_EQ(texts(usb2, "SELECT idTrackInExternalDatabase || '@' || uuidOfExternalDatabase FROM "
                          "Track"),
              std::vector<std::string>{newRow});
    EXPECT_EQ(texts(serato, "SELECT idTrackInExternalDatabase || '@' || uuidOfExternalDatabase "
                            "FROM Track WHERE isExternalTrack = 1"),
              std::vector<std::string>{newRow});
    EXPECT_EQ(notifications.linesOf("moved"),
              std::vector<std::string>{"moved " + std::to_string(tracks[0]->getUniversalId()) +
                                       " " + std::to_string(moved.getUniversalId())});

    // A track that is in the main database already is not moved again.
    notifications.clear();
    auto inMain = main->getTrackByUniversalId(moved.getUniversalId());
    ASSERT_TRUE(inMain);
    Track same;
    ASSERT_EQ(librarian().moveTrack(inMain, same), Success);
    EXPECT_EQ(same.id.getValue(), moved.id.getValue());
    EXPECT_EQ(number(main, "SELECT COUNT(*) FROM Track"), 1);
    EXPECT_EQ(notifications.linesOf("moved").size(), 1u);
    Track nothing;
    EXPECT_EQ(librarian().moveTrack(nullptr, nothing), Librarian::kUnknownTrack);
    EXPECT_EQ(checks(main), "ok");
    EXPECT_EQ(checks(serato), "ok");
    EXPECT_EQ(checks(usb2), "ok");
}

TEST_F(TrackReferencesTest, ListingATrackOfASeratoDatabaseInAMainListMovesItFirst)
{
    auto serato = databaseOfKind("USB1", SeratoDatabase);
    auto main = mainDatabase("USB1");
    auto tracks = seed(serato, 1, 51);
    auto playlist = list(main, Playlist, {"Main list"});
    ASSERT_TRUE(playlist);
    ASSERT_EQ(playlist->addTracks(tracks, -1, true, true), Success);
    // The track now lives in the main database and the list names that row.
    EXPECT_EQ(number(main, "SELECT COUNT(*) FROM Track WHERE isExternalTrack = 0"), 1);
    EXPECT_EQ(number(main, "SELECT COUNT(*) FROM ListTrackList l JOIN Track t ON t.id = "
                           "l.trackId WHERE t.isExternalTrack = 0"),
              1);
    EXPECT_EQ(checks(main), "ok");
}
