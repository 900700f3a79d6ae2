// The Track, AlbumArt, MetaData, MetaDataInteger and CopiedTrack tables on a real library file:
// rows written and read back through the row classes, category values in their side tables,
// the track deletions and the cascades.
#include "TableFixture.h"

#include "librarian/AlbumArt.h"
#include "librarian/CopiedTrack.h"
#include "librarian/Database.h"
#include "librarian/EErrorCode.h"
#include "librarian/ListTrackList.h"
#include "librarian/MetaData.h"
#include "librarian/MetaDataInteger.h"
#include "librarian/StatementInterface.h"

#include <gtest/gtest.h>

using namespace librarian;

namespace {

class TrackTableTest : public ::testing::Test
{
protected:
    std::shared_ptr<Track> load(long long localId)
    {
        auto track = Track::create();
        auto connection = tables.meta();
        return Track::loadById(localId, *connection, *track) == Success ? track : nullptr;
    }

    tabletest::TableFixture tables;
};

} // namespace

TEST_F(TrackTableTest, SeededTracksComeBackWithAllTheirValues)
{
    const auto tracks = tabletest::seedTracks(25, 7);
    ASSERT_EQ(tables.insertAll(tracks), Success);
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const Track& written = *tracks[i];
        EXPECT_EQ(written.id.getValue(), static_cast<long long>(i + 1));
        EXPECT_FALSE(written.hasModifiedValues());
        EXPECT_NE(written.getUniversalId(), -1);
        auto read = load(written.id.getValue());
        ASSERT_TRUE(read);
        tabletest::expectSameValues(written, *read);
        EXPECT_FALSE(read->hasModifiedValues()) << "values read from the file are not changes";
        EXPECT_EQ(read->getUniversalId(), written.getUniversalId());
        EXPECT_EQ(read->getDatabase(), tables.database);
    }
    // Three pictures, each stored once however many tracks show it.
    EXPECT_EQ(tables.shellNumber("SELECT COUNT(*) FROM AlbumArt"), 3);
    EXPECT_EQ(tables.shellNumber("SELECT COUNT(DISTINCT idAlbumArt) FROM Track"), 3);
    EXPECT_EQ(tables.integrity(), "ok");
}

TEST_F(TrackTableTest, LoadingAMissingRowFails)
{
    auto track = Track::create();
    auto connection = tables.meta();
    EXPECT_EQ(Track::loadById(99, *connection, *track), Track::kNoSuchTrack);
}

TEST_F(TrackTableTest, CategoryValuesReadAndWriteTheirSideRows)
{
    auto connection = tables.meta();
    auto track = tabletest::seedTracks(1, 21).front();
    track->title.setNull();
    ASSERT_EQ(track->insert(*connection), Success);
    const long long id = track->id.getValue();

    // No title row: empty and NULL.
    ASSERT_EQ(connection->execute("DELETE FROM MetaData WHERE id = ? AND type = 1", {id}), Success);
    auto read = load(id);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->title.isNull());
    EXPECT_EQ(read->title.getValue(), "");

    // A flag row holding NULL: NULL, and the value held before stays.
    ASSERT_EQ(
        connection->execute("UPDATE MetaData SET text = NULL WHERE id = ? AND type = 15", {id}),
        Success);
    Track flagged;
    flagged.analyzed.setValue(true);
    flagged.id.setValue(id);
    EXPECT_EQ(flagged.analyzed.load(*connection), Success);
    EXPECT_TRUE(flagged.analyzed.isNull());
    EXPECT_TRUE(flagged.analyzed.getValue());

    // Saving NULL writes a row with NULL; saving twice keeps one row.
    flagged.comment.setNull();
    EXPECT_EQ(flagged.comment.save(*connection), Success);
    EXPECT_EQ(tables.column("SELECT text FROM MetaData WHERE id = " + std::to_string(id) +
                            " AND type = 5"),
              std::vector<std::string>{"NULL"});
    flagged.comment.setValue("first");
    EXPECT_EQ(flagged.comment.save(*connection), Success);
    flagged.comment.setValue("second");
    EXPECT_EQ(flagged.comment.save(*connection), Success);
    EXPECT_EQ(tables.column("SELECT text FROM MetaData WHERE id = " + std::to_string(id) +
                            " AND type = 5"),
              std::vector<std::string>{"second"});

    // All values of one table share one prepared SELECT, whatever their category.
    const std::string key = "ValueReferenceWithCategoryBase text MetaData id type";
    auto statement = connection->getCachedStatement(key, 34);
    ASSERT_TRUE(statement);
    EXPECT_EQ(flagged.genre.load(*connection), Success);
    EXPECT_EQ(connection->getCachedStatement(key, 34), statement);

    // A date comes with its text form; without its row it is 0 and has no text.
    EXPECT_EQ(read->dateAdded.getValue(), track->dateAdded.getValue());
    EXPECT_FALSE(read->dateAdded.textForm().empty());
    ASSERT_EQ(connection->execute("DELETE FROM MetaDataInteger WHERE id = ? AND type = 3", {id}),
              Success);
    EXPECT_EQ(read->dateAdded.load(*connection), Success);
    EXPECT_EQ(read->dateAdded.getValue(), 0);
    EXPECT_FALSE(read->dateAdded.isNull());
    EXPECT_TRUE(read->dateAdded.textForm().empty());
}

TEST_F(TrackTableTest, DeletionByFolderMatchesTheFolderExactly)
{
    const std::vector<std::string> paths = {"/media/usb/a.mp3",      "/media/usb/sub/b.mp3",
                                            "/media/usbstick/c.mp3", "/media/USB/d.mp3",
                                            "/media/us%/e.mp3",      "/media/us_b/f.mp3"};
    const struct
    {
        const char* folder;
        std::vector<std::string> remaining;
    } cases[] = {
        {"/media/usb",
         {"/media/usbstick/c.mp3", "/media/USB/d.mp3", "/media/us%/e.mp3", "/media/us_b/f.mp3"}},
        {"/media/usb/",
         {"/media/usbstick/c.mp3", "/media/USB/d.mp3", "/media/us%/e.mp3", "/media/us_b/f.mp3"}},
        {"/media/us%",
         {"/media/usb/a.mp3", "/media/usb/sub/b.mp3", "/media/usbstick/c.mp3", "/media/USB/d.mp3",
          "/media/us_b/f.mp3"}},
        {"/media/us_", paths},
        {"/media", {}},
    };
    for (const auto& c : cases) {
        tabletest::TableFixture local;
        // Absolute paths are stored as they are only where the database keeps them so.
        local.database->setUsesAbsolutePaths(true);
        auto tracks = tabletest::seedTracks(static_cast<int>(paths.size()), 22);
        for (std::size_t i = 0; i < paths.size(); ++i)
            tracks[i]->path.setValue(paths[i]);
        ASSERT_EQ(local.insertAll(tracks), Success);
        auto connection = local.meta();
        EXPECT_EQ(Track::deleteInFolder(*connection, c.folder), Success) << c.folder;
        EXPECT_EQ(local.column("SELECT path FROM Track ORDER BY id"), c.remaining) << c.folder;
    }
}

TEST_F(TrackTableTest, DeletingTracksTakesTheirSideRowsAndUnusedPictures)
{
    auto connection = tables.meta();
    auto tracks = tabletest::seedTracks(6, 23);
    for (std::size_t i = 0; i < tracks.size(); ++i)
        tracks[i]->setAlbumArt({static_cast<unsigned char>(i)},
                               i < 4 ? "own-" + std::to_string(i) : "shared");
    ASSERT_EQ(tables.insertAll(tracks), Success);
    CopiedTrack copy;
    copy.trackId.setValue(3);
    copy.uuidOfSourceDatabase.setValue("elsewhere");
    ASSERT_EQ(copy.insert(*connection), Success);
    ASSERT_EQ(tables.shellNumber("SELECT COUNT(*) FROM AlbumArt"), 5);

    EXPECT_EQ(Track::deleteTracks(*connection, {3, 5}), Success);
    EXPECT_EQ(tables.column("SELECT id FROM Track ORDER BY id"),
              (std::vector<std::string>{"1", "2", "4", "6"}));
    EXPECT_EQ(tables.shellNumber("SELECT COUNT(*) FROM MetaData WHERE id IN (3, 5)"), 0);
    EXPECT_EQ(tables.shellNumber("SELECT COUNT(*) FROM MetaDataInteger WHERE id IN (3, 5)"), 0);
    EXPECT_EQ(tables.shellNumber("SELECT COUNT(*) FROM CopiedTrack"), 0);
    EXPECT_EQ(tables.column("SELECT hash FROM AlbumArt ORDER BY hash"),
              (std::vector<std::string>{"own-0", "own-1", "own-3", "shared"}))
        << "the picture of track 3 went, the shared one stays";
    EXPECT_EQ(Track::deleteTracks(*connection, {}), Success);
    EXPECT_EQ(tables.integrity(), "ok");
}

TEST_F(TrackTableTest, PicturesAreFoundByTheirHash)
{
    auto connection = tables.meta();
    long long id = -5;
    EXPECT_EQ(AlbumArt::findIdByHash("unknown", *connection, id), NoMoreRows);
    EXPECT_EQ(id, -5);
    for (int i = 0; i < 2; ++i) {
        AlbumArt art;
        art.hash.setValue("twice");
        art.albumArt.setValue({1, 2, static_cast<unsigned char>(i)});
        ASSERT_EQ(art.insert(*connection), Success);
        EXPECT_EQ(art.id.getValue(), i + 1);
    }
    EXPECT_EQ(AlbumArt::findIdByHash("twice", *connection, id), Success);
    EXPECT_EQ(id, 1) << "the first row the database yields";
}

TEST_F(TrackTableTest, RenumberingOneEntryOfAList)
{
    auto connection = tables.meta();
    ASSERT_EQ(tables.insertAll(tabletest::seedTracks(2, 24)), Success);
    auto list = List::create();
    list->type.setValue(Playlist);
    list->title.setValue("Set");
    ASSERT_EQ(list->insert(*connection), Success);
    for (int number : {1, 2}) {
        ListTrackList entry;
        entry.listId.setValue(list->id.getValue());
        entry.listType.setValue(Playlist);
        entry.trackId.setValue(1);
        entry.trackNumber.setValue(number);
        ASSERT_EQ(entry.insert(*connection), Success);
    }
    const std::string numbers = "SELECT trackNumber FROM ListTrackList ORDER BY id";
    EXPECT_EQ(ListTrackList::updateTrackNumber(*connection, list->id.getValue(), Playlist, 1, 7, 9),
              Success);
    EXPECT_EQ(tables.column(numbers), (std::vector<std::string>{"1", "2"})) << "no entry holds 7";
    EXPECT_EQ(ListTrackList::updateTrackNumber(*connection, list->id.getValue(), Playlist, 1, 2, 5),
              Success);
    EXPECT_EQ(tables.column(numbers), (std::vector<std::string>{"1", "5"}));
}
