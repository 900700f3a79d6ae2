// Reading complete tracks by column values and by path on real drive folders: the one SELECT
// with metadata, picture, packed mark and drive, its cached shapes, the stored form of paths,
// the search over every device and the streaming lookups.
#include "DriveFixture.h"

#include "librarian/CopiedTrack.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/LibrarySchema.h"
#include "librarian/MappingClassBase.h"
#include "librarian/StatementInterface.h"

#include <gtest/gtest.h>

using namespace librarian;

namespace {

class TrackLookupTest : public ::testing::Test
{
protected:
    std::vector<std::shared_ptr<Track>> find(const std::shared_ptr<Database>& database,
                                             const std::vector<ValueBase*>& keys, bool exactText,
                                             int* result = nullptr)
    {
        auto lease = database->getMetaDataConnection();
        std::vector<std::shared_ptr<Track>> found;
        const int rc = Track::findByColumnValues(keys, exactText, *lease, found);
        if (result)
            *result = rc;
        else
            EXPECT_EQ(rc, Success);
        return found;
    }
    static void execute(const std::shared_ptr<Database>& database, const std::string& sql)
    {
        auto lease = database->getMetaDataConnection();
        ASSERT_EQ(lease->execute(sql, {}), Success) << sql;
    }

    drivetest::DriveFixture drives;
};

} // namespace

TEST_F(TrackLookupTest, OneRowCarriesTheWholeTrack)
{
    auto database = drives.mainDatabase("USB1");
    ASSERT_TRUE(database);
    const auto tracks = drives.seed(database, 12, 3);
    ASSERT_EQ(tracks.size(), 12u);
    CopiedTrack copy;
    copy.trackId.setValue(tracks[4]->id.getValue());
    copy.uuidOfSourceDatabase.setValue("elsewhere");
    {
        auto lease = database->getMetaDataConnection();
        ASSERT_EQ(copy.insert(*lease), Success);
    }
    for (const auto& written : tracks) {
        Track key;
        key.id.setValue(written->id.getValue());
        const auto found = find(database, {&key.id}, true);
        ASSERT_EQ(found.size(), 1u);
        const Track& read = *found.front();
        tabletest::expectSameValues(*written, read);
        EXPECT_EQ(read.getAlbumArtHash(), written->getAlbumArtHash());
        EXPECT_EQ(read.getAlbumArtImage(), written->getAlbumArtImage());
        EXPECT_EQ(read.packed.getValue(), written == tracks[4]);
        EXPECT_EQ(read.drive.getValue(), drives.drive("USB1"));
        EXPECT_FALSE(read.hasModifiedValues());
        EXPECT_FALSE(read.packed.isChanged() || read.drive.isChanged());
        // Not bound to a database: the caller does that.
        EXPECT_FALSE(read.getDatabase());
        EXPECT_FALSE(read.dateAdded.textForm().empty()) << "the date's display text is read too";
    }
    // loadById goes through the same lookup and binds the row.
    auto loaded = Track::create();
    auto lease = database->getMetaDataConnection();
    ASSERT_EQ(Track::loadById(tracks[4]->id.getValue(), *lease, *loaded), Success);
    tabletest::expectSameValues(*tracks[4], *loaded);
    EXPECT_TRUE(loaded->packed.getValue());
    EXPECT_EQ(loaded->getDatabase(), database);
    EXPECT_EQ(loaded->getUniversalId(), tracks[4]->getUniversalId());
    EXPECT_FALSE(loaded->hasModifiedValues());
    EXPECT_EQ(Track::loadById(999, *lease, *loaded), Track::kNoSuchTrack);
}

TEST_F(TrackLookupTest, KeysAreOredAndTextCaseFollowsTheFlag)
{
    auto database = drives.mainDatabase("USB1");
    auto tracks = tabletest::seedTracks(3, 9);
    tracks[0]->uri.setValue("https://Example.invalid/ABC");
    tracks[1]->uri.setValue("https://example.invalid/other");
    {
        auto lease = database->getMetaDataConnection();
        for (const auto& track : tracks)
            ASSERT_EQ(track->insert(*lease), Success);
    }
    Track first;
    Track second;
    first.path.setValue(tracks[0]->path.getValue());
    second.path.setValue(tracks[2]->path.getValue());
    auto both = find(database, {&first.path, &second.path}, true);
    ASSERT_EQ(both.size(), 2u) << "either key matches, each track once";
    // The same path twice still gives the track once.
    auto once = find(database, {&first.path, &first.path}, true);
    EXPECT_EQ(once.size(), 1u);

    Track byUri;
    byUri.uri.setValue("HTTPS://EXAMPLE.INVALID/abc");
    EXPECT_TRUE(find(database, {&byUri.uri}, true).empty());
    auto folded = find(database, {&byUri.uri}, false);
    ASSERT_EQ(folded.size(), 1u);
    EXPECT_EQ(folded.front()->id.getValue(), tracks[0]->id.getValue());
    // A number is compared with "=" either way.
    Track byId;
    byId.id.setValue(tracks[1]->id.getValue());
    EXPECT_EQ(find(database, {&byId.id}, false).size(), 1u);

    auto lease = database->getMetaDataConnection();
    EXPECT_TRUE(lease->getCachedStatement("TrackTrackuri1", Track::kFindByColumnValuesId));
    EXPECT_TRUE(lease->getCachedStatement("TrackTrackuri0", Track::kFindByColumnValuesId));
}

TEST_F(TrackLookupTest, MissingSideRowsAndPicturesReadAsEmpty)
{
    auto database = drives.mainDatabase("USB1");
    const auto tracks = drives.seed(database, 3, 4);
    const std::string id0 = std::to_string(tracks[0]->id.getValue());
    const std::string id1 = std::to_string(tracks[1]->id.getValue());
    const std::string id2 = std::to_string(tracks[2]->id.getValue());
    execute(database, "DELETE FROM MetaData WHERE id = " + id0 + " AND type = 1");
    execute(database, "UPDATE AlbumArt SET albumArt = NULL WHERE id = (SELECT idAlbumArt FROM "
                      "Track WHERE id = " +
                          id1 + ")");
    // A track whose picture row is gone is not returned at all.
    execute(database, "PRAGMA foreign_keys = OFF");
    execute(database, "UPDATE Track SET idAlbumArt = 4242 WHERE id = " + id2);

    auto all = find(database, {}, true);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_TRUE(all[0]->title.isNull());
    EXPECT_EQ(all[0]->artist.getValue(), tracks[0]->artist.getValue());
    EXPECT_TRUE(all[1]->getAlbumArtImage().empty());
    EXPECT_EQ(all[1]->getAlbumArtHash(), tracks[1]->getAlbumArtHash());
}

TEST_F(TrackLookupTest, ADriveWithAQuoteInItsNameIsReadBackUnchanged)
{
    auto database = drives.mainDatabase("Bob's 'USB'");
    ASSERT_TRUE(database);
    const auto tracks = drives.seed(database, 2, 5);
    auto all = find(database, {}, true);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->drive.getValue(), drives.drive("Bob's 'USB'"));
    auto byPath = drives.librarian().getTrackByPath(
        drives.drive("Bob's 'USB'") + "/Korvel Library/" + tracks[1]->path.getValue());
    ASSERT_TRUE(byPath);
    EXPECT_EQ(byPath->getUniversalId(), tracks[1]->getUniversalId());
}

TEST_F(TrackLookupTest, ADatabaseOutsideEveryDeviceIsRefused)
{
    auto loose = drives.fixture.makeDatabase("loose/Korvel Library");
    drives.fixture.librarian->setSchemaCreator(&createLibrarySchema);
    int rc = Success;
    EXPECT_TRUE(find(loose, {}, true, &rc).empty());
    EXPECT_EQ(rc, Track::kNoDeviceOfDatabase);
    // Loading by id still works there, column by column.
    auto tracks = tabletest::seedTracks(1, 6);
    auto lease = loose->getMetaDataConnection();
    ASSERT_EQ(tracks[0]->insert(*lease), Success);
    auto loaded = Track::create();
    ASSERT_EQ(Track::loadById(tracks[0]->id.getValue(), *lease, *loaded), Success);
    EXPECT_EQ(loaded->title.getValue(), tracks[0]->title.getValue());
}

TEST(DatabasePathTest, PathsAreStoredRelativeOnlyWhereTheKindSaysSo)
{
    libtest::LibraryFixture fixture;
    auto main = fixture.makeDatabase("media/USB1/Korvel Library", MainDatabase);
    auto traktor = fixture.makeDatabase("media/USB1/Korvel Library", TraktorDatabase);
    const std::string root = main->getRootPath();
    const struct
    {
        std::string path;
        std::string forMain;
    } cases[] = {
        {root + "/Music/a.mp3", "Music/a.mp3"},
        {root + "/./Music/../Music/b.mp3", "Music/b.mp3"},
        {"Music/c.mp3", "Music/c.mp3"},
        {fixture.path("media/USB1/d.mp3"), "../d.mp3"},
        {"//", "//"},
        {"//host", "//host"},
        {"net://unit/share/x.mp3", "net:/unit/share/x.mp3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Database::toDatabaseRelativePath(c.path, *traktor), c.path);
        if (c.path.rfind("net://", 0) != 0) {
            EXPECT_EQ(Database::toDatabaseRelativePath(c.path, *main), c.forMain);
        }
    }
    EXPECT_FALSE(main->storesAbsolutePaths());
    EXPECT_TRUE(traktor->storesAbsolutePaths());
    main->setUsesAbsolutePaths(true);
    EXPECT_EQ(main->toStoredPath(root + "/Music/a.mp3"), root + "/Music/a.mp3");
}

TEST_F(TrackLookupTest, PathLookupUsesTheStoredFormOfEachKind)
{
    auto main = drives.mainDatabase("USB1");
    auto traktor = drives.databaseOfKind("USB1", TraktorDatabase);
    ASSERT_TRUE(traktor);
    ASSERT_TRUE(drives.librarian().setSingleDatabase(TraktorDatabase, traktor));
    const std::string absolute = main->getRootPath() + "/Music/Set/one.mp3";
    auto inMain = tabletest::seedTracks(1, 7).front();
    inMain->path.setValue(absolute);
    auto inTraktor = tabletest::seedTracks(1, 8).front();
    inTraktor->path.setValue(absolute);
    {
        auto lease = main->getMetaDataConnection();
        ASSERT_EQ(inMain->insert(*lease), Success);
        auto other = traktor->getMetaDataConnection();
        ASSERT_EQ(inTraktor->insert(*other), Success);
    }
    EXPECT_EQ(inMain->path.getValue(), "Music/Set/one.mp3");
    EXPECT_EQ(inTraktor->path.getValue(), absolute);

    auto viaMain = main->getTrackByPath(absolute);
    ASSERT_TRUE(viaMain);
    EXPECT_EQ(viaMain->getUniversalId(), inMain->getUniversalId());
    EXPECT_EQ(viaMain->getDatabase(), main);
    EXPECT_TRUE(main->getTrackByPath("Music/Set/one.mp3")) << "a relative path is used as it is";
    auto viaTraktor = drives.librarian().getTraktorTrackByPath(absolute);
    ASSERT_TRUE(viaTraktor);
    EXPECT_EQ(viaTraktor->getUniversalId(), inTraktor->getUniversalId());
    EXPECT_FALSE(drives.librarian().getTraktorTrackByPath("Music/Set/one.mp3"));
    EXPECT_FALSE(drives.librarian().getFileSystemTrackByPath(absolute));
    EXPECT_FALSE(drives.librarian().getStreamingTrackByPath(absolute));
    EXPECT_FALSE(drives.librarian().getStreamingTrackByUri("anything"));
}

TEST_F(TrackLookupTest, AllDevicesPreferOwnTracksOfMainDatabases)
{
    auto usb1 = drives.mainDatabase("USB1");
    auto usb2 = drives.mainDatabase("USB2");
    auto serato = drives.databaseOfKind("USB1", SeratoDatabase);
    ASSERT_TRUE(usb1 && usb2 && serato);
    const std::string shared = "Music/shared.mp3";
    auto track = [&](bool external) {
        auto t = tabletest::seedTracks(1, 11).front();
        t->path.setValue(shared);
        if (external) {
            t->isExternalTrack.setValue(true);
            t->uuidOfExternalDatabase.setValue("far-away");
            t->idTrackInExternalDatabase.setValue(7);
        }
        return t;
    };
    auto insertInto = [&](const std::shared_ptr<Database>& database,
                          const std::shared_ptr<Track>& t) {
        auto lease = database->getMetaDataConnection();
        ASSERT_EQ(t->insert(*lease), Success);
    };
    // A reference in the Serato database and in USB1's main database, the track itself only in
    // USB2's main database: the main databases are searched first, the reference is skipped.
    auto seratoRef = track(true);
    insertInto(serato, seratoRef);
    auto usb1Ref = track(true);
    insertInto(usb1, usb1Ref);
    auto own = track(false);
    insertInto(usb2, own);
    auto found = drives.librarian().findTrackByPathOnAllDevices(shared);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->getUniversalId(), own->getUniversalId());

    // Only references: the last database searched (Serato, set aside until the end) answers.
    auto lease = usb2->getMetaDataConnection();
    ASSERT_EQ(Track::deleteTracks(*lease, {own->id.getValue()}), Success);
    found = drives.librarian().findTrackByPathOnAllDevices(shared);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->getUniversalId(), seratoRef->getUniversalId());
    auto seratoLease = serato->getMetaDataConnection();
    ASSERT_EQ(Track::deleteTracks(*seratoLease, {seratoRef->id.getValue()}), Success);
    EXPECT_FALSE(drives.librarian().findTrackByPathOnAllDevices(shared))
        << "the last database searched has no row";
    EXPECT_FALSE(drives.librarian().findTrackByPathOnAllDevices("Music/none.mp3"));
}

TEST_F(TrackLookupTest, StreamingTracksAreFoundByAddressWithoutCase)
{
    auto streaming = drives.databaseOfKind("USB1", StreamingDatabase);
    ASSERT_TRUE(streaming);
    ASSERT_TRUE(drives.librarian().setSingleDatabase(StreamingDatabase, streaming));
    auto tracks = tabletest::seedTracks(2, 12);
    tracks[0]->uri.setValue("stream://Catalogue/Track/0042");
    tracks[0]->path.setValue("stream://Catalogue/Track/0042");
    tracks[1]->uri.setValue("stream://catalogue/track/0043");
    {
        auto lease = streaming->getMetaDataConnection();
        for (const auto& t : tracks)
            ASSERT_EQ(t->insert(*lease), Success);
    }
    auto found = drives.librarian().getStreamingTrackByUri("STREAM://catalogue/track/0042");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->getUniversalId(), tracks[0]->getUniversalId());
    EXPECT_EQ(found->getDatabase(), streaming);
    EXPECT_FALSE(found->hasModifiedValues());
    EXPECT_FALSE(drives.librarian().getStreamingTrackByUri("stream://catalogue/track/9"));
    EXPECT_FALSE(drives.librarian().getStreamingTrackByUri(""));
    auto byPath = drives.librarian().getStreamingTrackByPath("stream://Catalogue/Track/0042");
    ASSERT_TRUE(byPath);
    EXPECT_EQ(byPath->getUniversalId(), tracks[0]->getUniversalId());
    EXPECT_EQ(drivetest::DriveFixture::integrity(streaming), "ok");
}

TEST_F(TrackLookupTest, ADamagedDriveIsSkippedByThePathSearch)
{
    std::string usb1Path;
    std::string usb2Path;
    {
        auto usb1 = drives.mainDatabase("USB1");
        auto usb2 = drives.mainDatabase("USB2");
        ASSERT_TRUE(usb1 && usb2);
        usb1Path = drives.seed(usb1, 5, 13)[2]->path.getValue();
        usb2Path = drives.seed(usb2, 200, 14)[7]->path.getValue();
    }
    const std::string usb2File = drives.drive("USB2") + "/Korvel Library/m.db";
    // A new run of the program finds the Track table of USB2 damaged.
    drives.fixture.librarian.reset();
    QString rootPage;
    ASSERT_EQ(libtest::runShell(QString::fromStdString(usb2File),
                                "SELECT rootpage FROM sqlite_master WHERE name = 'Track';",
                                &rootPage),
              0);
    ASSERT_TRUE(libtest::damageWithShell(usb2File, rootPage.toInt()));
    drives.fixture.librarian = std::make_shared<Librarian>(drives.fixture.log.callback(), nullptr,
                                                           1, drives.fixture.path("tmp"));
    drives.librarian().setSchemaCreator(&createLibrarySchema);
    drives.librarian().setMountRoot(drives.mountRoot());
    auto usb1 = drives.mainDatabase("USB1");
    drives.mainDatabase("USB2");
    ASSERT_TRUE(usb1);

    EXPECT_FALSE(drives.librarian().findTrackByPathOnAllDevices(usb2Path));
    auto found = drives.librarian().findTrackByPathOnAllDevices(usb1Path);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->getDatabase(), usb1);
    EXPECT_EQ(drivetest::DriveFixture::integrity(usb1), "ok");
}

TEST_F(TrackLookupTest, BatchInsertedTracksReadBackLikeSingleOnes)
{
    auto single = drives.mainDatabase("USB1");
    auto batch = drives.mainDatabase("USB2");
    auto one = tabletest::seedTracks(15, 15);
    auto many = tabletest::seedTracks(15, 15);
    {
        auto lease = single->getMetaDataConnection();
        for (const auto& t : one)
            ASSERT_EQ(t->insert(*lease), Success);
    }
    auto lease = batch->getMetaDataConnection();
    ASSERT_EQ(Track::storeAlbumArtOfTracks(*lease, many), Success);
    ASSERT_EQ(MappingClassBase::insertBatchInChunks(*lease, many), Success);
    // The batch writes no side rows for the NULL values of its new tracks...
    const auto rows = [](DatabaseConnectionInterface& connection) {
        return std::stoll(libtest::column(connection, "SELECT COUNT(*) FROM MetaData").front());
    };
    EXPECT_LT(rows(*lease), rows(*single->getMetaDataConnection()));
    // ...and the tracks read back the same.
    for (std::size_t i = 0; i < one.size(); ++i) {
        auto a = Track::create();
        auto b = Track::create();
        ASSERT_EQ(Track::loadById(one[i]->id.getValue(), *single->getMetaDataConnection(), *a),
                  Success);
        ASSERT_EQ(Track::loadById(many[i]->id.getValue(), *lease, *b), Success);
        const auto left = a->getColumns();
        const auto right = b->getColumns();
        for (std::size_t c = 0; c < left.size(); ++c) {
            if (left[c]->columnName() == Track::kLengthCalculated ||
                left[c] == &a->lengthText) // derived by the single insert only
                continue;
            EXPECT_EQ(left[c]->getVariant(), right[c]->getVariant())
                << i << " " << left[c]->columnName() << " " << c;
        }
    }
    EXPECT_EQ(drivetest::DriveFixture::integrity(batch), "ok");
}
