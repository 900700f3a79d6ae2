// Writing tracks on real drive folders: where a track's file lies, the stored form of its path
// and its folder, the derived length values, inserts and updates with their notifications
// (held back inside a transaction), batches of updates that land whole or not at all, removed
// rows, and entries that stand for a track of another database.
#include "DriveFixture.h"

#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/StatementInterface.h"
#include "librarian/TrackNotification.h"
#include "statemap/base/Notifier.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace librarian;

namespace {

// Counts the librarian's track-changed notifications.
class ChangeLog : public zul::Notifier::Observer
{
public:
    explicit ChangeLog(const std::shared_ptr<zul::Notifier>& notifier)
    {
        notifier->subscribe(this, &ChangeLog::onChanged);
    }
    ~ChangeLog() override { unsubscribeFromAll(); }
    void onChanged(const TrackNotification::Changed& n)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_ids.push_back(n.universalId);
    }
    std::vector<long long> ids() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_ids;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<long long> m_ids;
};

class TrackRecordTest : public ::testing::Test
{
protected:
    TrackRecordTest() : changes(drives.librarian().getNotifier())
    {
        database = drives.mainDatabase("USB1");
    }
    std::vector<std::string> column(const std::string& sql)
    {
        auto lease = database->getMetaDataConnection();
        return libtest::column(*lease, sql);
    }
    std::shared_ptr<Track> load(long long id)
    {
        auto track = Track::create();
        auto lease = database->getMetaDataConnection();
        return Track::loadById(id, *lease, *track) == Success ? track : nullptr;
    }

    drivetest::DriveFixture drives;
    ChangeLog changes;
    std::shared_ptr<Database> database;
};

} // namespace

TEST_F(TrackRecordTest, AbsolutePathsResolveAgainstTheDatabase)
{
    const std::string root = database->getRootPath();
    auto track = Track::create();
    track->path.setValue("Music/a.mp3");
    EXPECT_EQ(track->absolutePath(), "Music/a.mp3") << "no database: the stored path";
    track->setDatabase(database);
    EXPECT_EQ(track->absolutePath(), root + "/Music/a.mp3");
    track->path.setValue("Music/./Old/../a.mp3");
    EXPECT_EQ(track->absolutePath(), root + "/Music/a.mp3");

    auto traktor = drives.databaseOfKind("USB1", TraktorDatabase);
    const std::string net = "net://0123456789abcdef0123456789abcdef/./x/../Music/b.mp3";
    track->path.setValue(net);
    EXPECT_EQ(track->resolveAbsolutePath(*traktor),
              net.substr(0, Track::kNetworkPrefixLength) + "Music/b.mp3");
    EXPECT_EQ(net.substr(0, Track::kNetworkPrefixLength),
              "net://0123456789abcdef0123456789abcdef/./");
    track->path.setValue("net://short/./a");
    EXPECT_EQ(track->resolveAbsolutePath(*traktor), "net://short/./a");
}

TEST_F(TrackRecordTest, StoredPathAndFolderAreDerivedBeforeWriting)
{
    const std::string root = database->getRootPath();
    const struct
    {
        std::string given;
        std::string stored;
        std::string folder;
    } cases[] = {
        {root + "/Music/Set/a.mp3", "Music/Set/a.mp3", root + "/Music/Set"},
        {"Music/b.mp3", "Music/b.mp3", root + "/Music"},
        {root + "/c.mp3", "c.mp3", root},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        Track track;
        track.path.setValue(c.given);
        track.path.setChanged(false);
        track.prepareStoredPath(*database);
        EXPECT_EQ(track.path.getValue(), c.stored);
        EXPECT_EQ(track.path.isChanged(), c.given != c.stored);
        EXPECT_EQ(track.furtherText14.getValue(), c.folder);
        track.path.setChanged(false);
        track.prepareStoredPath(*database);
        EXPECT_FALSE(track.path.isChanged()) << "a second call changes nothing";
    }
    auto traktor = drives.databaseOfKind("USB1", TraktorDatabase);
    Track bare;
    bare.path.setValue("nofolder.mp3");
    bare.prepareStoredPath(*traktor);
    EXPECT_EQ(bare.furtherText14.getValue(), "nofolder.mp3");
}

TEST_F(TrackRecordTest, InsertWritesDerivedValuesAndNotifies)
{
    const struct
    {
        int length;
        int calculated;
        std::string text;
    } cases[] = {{0, 1, "00:01"}, {3725, 3725, "1:02:05"}, {59, 59, "00:59"}};
    auto lease = database->getMetaDataConnection();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        auto track = tabletest::seedTracks(1, 40 + static_cast<unsigned>(c.length)).front();
        track->path.setValue(database->getRootPath() + "/Music/" + std::to_string(c.length));
        track->length.setValue(c.length);
        ASSERT_EQ(track->insert(*lease), Success);
        const std::string id = std::to_string(track->id.getValue());
        EXPECT_EQ(column("SELECT lengthCalculated FROM Track WHERE id = " + id),
                  std::vector<std::string>{std::to_string(c.calculated)});
        EXPECT_EQ(column("SELECT text FROM MetaData WHERE type = 10 AND id = " + id),
                  std::vector<std::string>{c.text});
        EXPECT_EQ(column("SELECT path FROM Track WHERE id = " + id),
                  std::vector<std::string>{"Music/" + std::to_string(c.length)});
        EXPECT_FALSE(track->hasModifiedValues());
        EXPECT_EQ(track->getDatabase(), database);
        ASSERT_FALSE(changes.ids().empty());
        EXPECT_EQ(changes.ids().back(), track->getUniversalId());
    }
    Track silent;
    silent.path.setValue("Music/silent.mp3");
    const std::size_t before = changes.ids().size();
    ASSERT_EQ(silent.insertWithConnection(false, *lease), Success);
    EXPECT_EQ(changes.ids().size(), before);
    EXPECT_EQ(drivetest::DriveFixture::integrity(database), "ok");
}

TEST_F(TrackRecordTest, UpdatesWriteOnlyChangedRowsAndNotify)
{
    auto tracks = drives.seed(database, 3, 41);
    auto track = load(tracks[1]->id.getValue());
    ASSERT_TRUE(track);
    const std::size_t before = changes.ids().size();
    EXPECT_EQ(track->update(), Success);
    EXPECT_EQ(changes.ids().size(), before) << "nothing changed, nothing written or told";

    track->bpm.setValue(133);
    track->title.setValue("Renamed");
    ASSERT_EQ(track->update(), Success);
    EXPECT_FALSE(track->hasModifiedValues());
    ASSERT_EQ(changes.ids().size(), before + 1);
    EXPECT_EQ(changes.ids().back(), track->getUniversalId());
    auto reread = load(track->id.getValue());
    EXPECT_EQ(reread->bpm.getValue(), 133);
    EXPECT_EQ(reread->title.getValue(), "Renamed");
    EXPECT_EQ(database->getTrackByUniversalId(track->getUniversalId()), track)
        << "the written object is the live one of its id";

    track->bpm.setValue(90);
    ASSERT_EQ(track->update(false), Success);
    EXPECT_EQ(changes.ids().size(), before + 1);

    // A removed row is refused.
    track->registerForNotifications(drives.fixture.librarian);
    drives.librarian().getNotifier()->notify(TrackNotification::Removed{{track->getUniversalId()}});
    track->bpm.setValue(91);
    EXPECT_EQ(track->update(), Track::kNotCurrent);
    EXPECT_EQ(track->insert(*database->getMetaDataConnection()), Track::kNotCurrent);
    // A row whose database is gone.
    Track orphan;
    orphan.bpm.setValue(1);
    EXPECT_EQ(orphan.update(), Track::kTrackDatabaseGone);
    EXPECT_EQ(drivetest::DriveFixture::integrity(database), "ok");
}

TEST_F(TrackRecordTest, NotificationsInsideATransactionWaitForItsCommit)
{
    auto tracks = drives.seed(database, 2, 42);
    const std::size_t before = changes.ids().size();
    {
        auto transaction = database->beginTransaction();
        ASSERT_TRUE(transaction);
        auto track = load(tracks[0]->id.getValue());
        track->bpm.setValue(100);
        ASSERT_EQ(track->update(), Success);
        EXPECT_EQ(changes.ids().size(), before);
        ASSERT_EQ(transaction->commit(), Success);
        EXPECT_EQ(changes.ids().size(), before + 1);
    }
    {
        auto transaction = database->beginTransaction();
        auto track = load(tracks[1]->id.getValue());
        track->bpm.setValue(101);
        ASSERT_EQ(track->update(), Success);
        // Rolled back: the change and its notification are gone.
    }
    EXPECT_EQ(changes.ids().size(), before + 1);
    EXPECT_EQ(load(tracks[1]->id.getValue())->bpm.getValue(), tracks[1]->bpm.getValue());
}

TEST_F(TrackRecordTest, BatchUpdatesLandWholeOrNotAtAll)
{
    auto seeded = drives.seed(database, 5, 43);
    std::vector<std::shared_ptr<Track>> tracks;
    for (const auto& t : seeded)
        tracks.push_back(load(t->id.getValue()));
    auto lease = database->getMetaDataConnection();
    EXPECT_EQ(updateTracks(*lease, {}), Success);

    for (std::size_t i = 0; i < tracks.size(); ++i) {
        tracks[i]->bpm.setValue(200 + static_cast<int>(i));
        tracks[i]->comment.setValue("batch " + std::to_string(i));
    }
    // The last track takes the first one's path: the unique path refuses it, and the whole
    // batch - rows, side rows and pictures - stays as it was.
    tracks.back()->path.setValue(tracks.front()->path.getValue());
    tracks.back()->setAlbumArt({1, 2, 3}, "new-picture");
    const auto bpmBefore = column("SELECT bpm FROM Track ORDER BY id");
    const auto commentsBefore = column("SELECT text FROM MetaData WHERE type = 5 ORDER BY id");
    const auto picturesBefore = column("SELECT hash FROM AlbumArt ORDER BY id");
    EXPECT_EQ(updateTracks(*lease, tracks), ConstraintViolated);
    EXPECT_EQ(column("SELECT bpm FROM Track ORDER BY id"), bpmBefore);
    EXPECT_EQ(column("SELECT text FROM MetaData WHERE type = 5 ORDER BY id"), commentsBefore);
    EXPECT_EQ(column("SELECT hash FROM AlbumArt ORDER BY id"), picturesBefore);
    EXPECT_FALSE(lease->isInTransaction());
    for (const auto& t : tracks)
        EXPECT_TRUE(t->hasModifiedValues()) << "a failed batch can be tried again";

    tracks.back()->path.setValue("Music/moved.mp3");
    const std::size_t notifications = changes.ids().size();
    ASSERT_EQ(updateTracks(*lease, tracks), Success);
    EXPECT_EQ(changes.ids().size(), notifications);
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        EXPECT_FALSE(tracks[i]->hasModifiedValues());
        auto reread = load(tracks[i]->id.getValue());
        EXPECT_EQ(reread->bpm.getValue(), 200 + static_cast<int>(i));
        EXPECT_EQ(reread->comment.getValue(), "batch " + std::to_string(i));
    }
    EXPECT_EQ(load(tracks.back()->id.getValue())->getAlbumArtHash(), "new-picture");

    // Inside an open transaction the batch is a savepoint: its failure keeps the earlier
    // writes of the transaction.
    {
        auto transaction = database->beginTransaction();
        auto pinned = database->getMetaDataConnection();
        tracks[0]->bpm.setValue(77);
        ASSERT_EQ(tracks[0]->update(false), Success);
        tracks[1]->path.setValue(tracks[2]->path.getValue());
        EXPECT_EQ(updateTracks(*pinned, {tracks[1]}), ConstraintViolated);
        EXPECT_TRUE(pinned->isInTransaction());
        ASSERT_EQ(transaction->commit(), Success);
    }
    EXPECT_EQ(load(tracks[0]->id.getValue())->bpm.getValue(), 77);
    EXPECT_EQ(drivetest::DriveFixture::integrity(database), "ok");
}

TEST_F(TrackRecordTest, ExternalEntriesStandForTracksOfOtherDatabases)
{
    auto usb2 = drives.mainDatabase("USB2");
    auto originals = drives.seed(usb2, 2, 44);
    auto lease = database->getMetaDataConnection();

    auto reference = tabletest::seedTracks(1, 45).front();
    reference->isExternalTrack.setValue(true);
    reference->uuidOfExternalDatabase.setValue(usb2->getUuid());
    reference->idTrackInExternalDatabase.setValue(originals[1]->id.getValue());
    ASSERT_EQ(reference->insert(*lease), Success);
    auto external = reference->getExternalTrack(drives.librarian());
    ASSERT_TRUE(external);
    EXPECT_EQ(external->getUniversalId(), originals[1]->getUniversalId());
    EXPECT_EQ(reference->absolutePath(), usb2->getRootPath() + "/" + originals[1]->path.getValue());

    Track unknown;
    unknown.isExternalTrack.setValue(true);
    unknown.uuidOfExternalDatabase.setValue("no-such-database");
    unknown.idTrackInExternalDatabase.setValue(1);
    EXPECT_FALSE(unknown.getExternalTrack(drives.librarian()));
    Track plain;
    EXPECT_FALSE(plain.getExternalTrack(drives.librarian()));

    // An entry that names its own row of its own database is written as an ordinary track.
    auto self = tabletest::seedTracks(1, 46).front();
    self->id.setValue(500);
    self->isExternalTrack.setValue(true);
    self->uuidOfExternalDatabase.setValue(database->getUuid());
    self->idTrackInExternalDatabase.setValue(500);
    ASSERT_EQ(self->insert(*lease), Success);
    EXPECT_EQ(column("SELECT isExternalTrack, uuidOfExternalDatabase IS NULL, "
                     "idTrackInExternalDatabase IS NULL FROM Track WHERE id = 500"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(column("SELECT uuidOfExternalDatabase IS NULL AND idTrackInExternalDatabase IS "
                     "NULL FROM Track WHERE id = 500"),
              std::vector<std::string>{"1"});

    // Two entries that name each other: the path is still answered.
    auto a = tabletest::seedTracks(1, 47).front();
    auto b = tabletest::seedTracks(1, 48).front();
    a->id.setValue(600);
    b->id.setValue(601);
    for (auto& [row, other] : {std::pair{a, 601LL}, std::pair{b, 600LL}}) {
        row->isExternalTrack.setValue(true);
        row->uuidOfExternalDatabase.setValue(database->getUuid());
        row->idTrackInExternalDatabase.setValue(other);
        ASSERT_EQ(row->insert(*lease), Success);
    }
    EXPECT_FALSE(a->absolutePath().empty());
}
