// Row-level operations of tracks and lists and the small services around them: the track
// UPDATE, taking over another track's values and picture, shared copies and their
// notifications, list-bound search criteria, lookups for jobs, the transaction callbacks, the
// property-list readers, and the forwarding of collection reports.
#include "ListFixture.h"

#include "librarian/AlbumArt.h"
#include "librarian/CopiedTrack.h"
#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/DatabaseWriteScope.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/ForeignKeyClause.h"
#include "librarian/Information.h"
#include "librarian/Librarian.h"
#include "librarian/LibrarianOperations.h"
#include "librarian/List.h"
#include "librarian/NulTerminatedField.h"
#include "librarian/PlistReading.h"
#include "librarian/StatementInterface.h"
#include "librarian/Track.h"
#include "librarian/TrackCollection.h"
#include "librarian/TrackCollectionObserverForwarder.h"
#include "librarian/TrackNotification.h"
#include "librarian/exception.h"

#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace librarian;

namespace {

class RowOperationsTest : public ::testing::Test, public listtest::ListFixture
{
};

} // namespace

TEST_F(RowOperationsTest, TheTrackUpdateNeedsAKey)
{
    auto database = mainDatabase("USB1");
    auto tracks = seed(database, 2, 1);
    auto lease = database->getMetaDataConnection();
    std::shared_ptr<StatementInterface> statement;
    EXPECT_EQ(Track::prepareUpdateStatement(*lease, {}, statement),
              MappingClassBase::kKeyNotUsable);
    EXPECT_FALSE(statement);
    ASSERT_EQ(Track::prepareUpdateStatement(*lease, {&tracks[0]->id}, statement), Success);
    const std::string sql = statement->getSql();
    EXPECT_EQ(sql.compare(0, 24, "UPDATE Track SET id = ? "), 0) << sql;
    EXPECT_NE(sql.find(" WHERE id = ?"), std::string::npos);
    EXPECT_EQ(sql.find("title"), std::string::npos) << "side-table values are written apart";
    std::shared_ptr<StatementInterface> cached;
    ASSERT_EQ(Track::prepareUpdateStatement(*lease, {&tracks[1]->id}, cached), Success);
    EXPECT_EQ(cached, statement);
    // The values it binds: every own column, then the row's key.
    const std::vector<ValueVariant> values = tracks[0]->valuesForUpdate({&tracks[1]->id});
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.front(), tracks[0]->id.getVariant());
    EXPECT_EQ(values.back(), tracks[0]->id.getVariant());
}

TEST_F(RowOperationsTest, TakenOverValuesKeepTheIdentityAndBringThePicture)
{
    auto usb1 = mainDatabase("USB1");
    auto usb2 = mainDatabase("USB2");
    auto source = seed(usb1, 1, 2)[0];
    auto target = seed(usb2, 1, 3)[0];
    const long long targetId = target->id.getValue();
    const std::string targetPath = target->path.getValue();
    const long long targetArt = target->idAlbumArt.getValue();
    source->setAlbumArt({1, 2, 3}, "taken-over-picture");
    target->clearModifiedFlags();
    target->copyValuesFrom(*source);
    EXPECT_EQ(target->id.getValue(), targetId);
    EXPECT_EQ(target->path.getValue(), targetPath);
    EXPECT_EQ(target->idAlbumArt.getValue(), targetArt);
    EXPECT_EQ(target->title.getValue(), source->title.getValue());
    EXPECT_TRUE(target->title.isChanged());
    EXPECT_EQ(target->getAlbumArtHash(), "taken-over-picture");
    // The save stores the picture in the target's database and points the track at it.
    ASSERT_EQ(target->update(false), Success);
    long long art = -1;
    auto lease = usb2->getMetaDataConnection();
    ASSERT_EQ(AlbumArt::findIdByHash("taken-over-picture", *lease, art), Success);
    EXPECT_EQ(number(usb2, "SELECT idAlbumArt FROM Track WHERE id = " + std::to_string(targetId)),
              art);
    EXPECT_EQ(number(usb2, "SELECT COUNT(*) FROM AlbumArt WHERE hash = 'taken-over-picture'"), 1);

    // The same track (equal universal ids) takes nothing.
    auto same = Track::makeSharedCopy(*target);
    same->title.setValue("Other title");
    target->clearModifiedFlags();
    target->copyValuesFrom(*same);
    EXPECT_FALSE(target->hasModifiedValues());

    // The picture of a hash seen before is found, an empty image with a new hash makes a row.
    long long again = -1;
    ASSERT_EQ(storeAlbumArt(*lease, "taken-over-picture", {9}, again), Success);
    EXPECT_EQ(again, art);
    long long empty = -1;
    ASSERT_EQ(storeAlbumArt(*lease, "new-and-empty", {}, empty), Success);
    EXPECT_GT(empty, art);
    lease.reset();
    EXPECT_EQ(checks(usb2), "ok");
}

TEST_F(RowOperationsTest, SharedCopiesFollowTheTrackNotificationsOnce)
{
    auto database = mainDatabase("USB1");
    auto tracks = seed(database, 1, 4);
    auto copy = Track::makeSharedCopy(*tracks[0]);
    const long long id = copy->getUniversalId();
    ASSERT_NE(id, -1);
    // Registering again adds no second handler for any of the three notifications.
    const auto& notifier = librarian().getNotifier();
    const std::size_t changed = notifier->handlerCount<TrackNotification::Changed>();
    const std::size_t moved = notifier->handlerCount<TrackNotification::UniversalIdChanged>();
    const std::size_t removed = notifier->handlerCount<TrackNotification::Removed>();
    copy->registerForNotifications(librarian());
    EXPECT_EQ(notifier->handlerCount<TrackNotification::Changed>(), changed);
    EXPECT_EQ(notifier->handlerCount<TrackNotification::UniversalIdChanged>(), moved);
    EXPECT_EQ(notifier->handlerCount<TrackNotification::Removed>(), removed);
    // A moved id is followed: the copy is no longer current and answers -1.
    librarian().getNotifier()->notify(TrackNotification::UniversalIdChanged{id, id + 1000});
    EXPECT_FALSE(copy->isCurrent());
    EXPECT_EQ(copy->getUniversalId(), -1);
    // A copy of a track whose database is gone follows nothing.
    Track orphan;
    orphan.title.setValue("orphan");
    auto lonely = Track::makeSharedCopy(orphan);
    EXPECT_TRUE(lonely->isCurrent());
    librarian().getNotifier()->notify(TrackNotification::Removed{{-1}});
    EXPECT_TRUE(lonely->isCurrent());
    // Removed with the id clears the mark of a current object.
    auto other = Track::makeSharedCopy(*tracks[0]);
    librarian().getNotifier()->notify(TrackNotification::Removed{{}});
    EXPECT_TRUE(other->isCurrent());
    librarian().getNotifier()->notify(TrackNotification::Removed{{id}});
    EXPECT_FALSE(other->isCurrent());
}

TEST_F(RowOperationsTest, ListCriteriaAreBoundToTheListTheCollectionShows)
{
    auto database = mainDatabase("USB1");
    auto prepare = list(database, PrepareList, {"Prepare"});
    auto playlist = list(database, Playlist, {"Play"});
    auto collection = TrackCollection::create(librarian().shared_from_this(), 0x10, true);
    collection->setSourceList(prepare);
    Track prototype;
    const std::vector<std::pair<int, ValueVariant>> criteria = {
        {TrackColumnPlayOrder, ValueVariant(1)},
        {TrackColumnPlayOrder, ValueVariant(2)},
        {TrackColumnTitle, ValueVariant(std::string("x"))}};
    auto bound = buildListCriteria(prototype, criteria, *collection);
    ASSERT_EQ(bound.size(), 3u);
    EXPECT_EQ(bound[0].first, &prototype.secondListTrackNumber);
    EXPECT_EQ(bound[1].first, &prototype.listTrackNumber);
    EXPECT_EQ(prototype.secondListTrackNumber.categoryVariant(),
              ValueVariant(prepare->id.getValue()));
    EXPECT_EQ(prototype.listTrackNumber.categoryVariant(), ValueVariant(prepare->id.getValue()));
    EXPECT_EQ(bound[2].first, &prototype.title);

    auto plain = TrackCollection::create(librarian().shared_from_this(), 1, true);
    EXPECT_TRUE(buildListCriteria(prototype, criteria, *plain).empty());
    collection->setSourceList(nullptr);
    EXPECT_TRUE(buildListCriteria(prototype, criteria, *collection).empty());
    auto played = TrackCollection::create(librarian().shared_from_this(), 0x10, true);
    played->setSourceList(playlist);
    EXPECT_EQ(buildListCriteria(prototype, criteria, *played)[0].first, &prototype.listTrackNumber);
}

TEST_F(RowOperationsTest, JobsFindPlaceholderPicturesAndEarlierImports)
{
    auto database = mainDatabase("USB1");
    auto tracks = seed(database, 3, 6);
    auto lease = database->getMetaDataConnection();
    ASSERT_EQ(
        lease->execute("UPDATE Track SET idAlbumArt = 1 WHERE id = ?", {tracks[1]->id.getValue()}),
        Success);
    ASSERT_EQ(lease->execute("UPDATE Track SET pdbImportKey = 3 WHERE id = ?",
                             {tracks[0]->id.getValue()}),
              Success);
    ASSERT_EQ(lease->execute("UPDATE Track SET pdbImportKey = 4 WHERE id = ?",
                             {tracks[2]->id.getValue()}),
              Success);
    std::vector<std::shared_ptr<Track>> placeholders;
    ASSERT_EQ(selectTracksWithPlaceholderAlbumArt(*lease, placeholders), Success);
    std::vector<std::string> found;
    for (const auto& track : placeholders) {
        found.push_back(std::to_string(track->id.getValue()));
        EXPECT_EQ(track->getDatabase(), database);
    }
    EXPECT_EQ(found, libtest::column(*lease, "SELECT id FROM Track WHERE idAlbumArt = 1"));
    EXPECT_NE(std::find(found.begin(), found.end(), std::to_string(tracks[1]->id.getValue())),
              found.end());

    for (const auto& c : {std::make_pair(3, std::vector<long long>{tracks[2]->id.getValue()}),
                          std::make_pair(0, std::vector<long long>{tracks[0]->id.getValue(),
                                                                   tracks[2]->id.getValue()})}) {
        std::shared_ptr<StatementInterface> statement;
        std::unique_lock<StatementInterface> lock;
        ASSERT_EQ(createStatementToFindAllTracksImported(*lease, c.first, statement, lock),
                  Success);
        EXPECT_TRUE(lock.owns_lock());
        std::vector<long long> found;
        while (statement->executeForNextResult() == Success) {
            long long id = 0;
            statement->getColumnInt64(0, id);
            found.push_back(id);
        }
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.second) << c.first;
    }

    long long id = -1;
    EXPECT_EQ(findAlbumArtIdForImport(*tracks[0], tracks[0]->getAlbumArtHash(), id), Success);
    EXPECT_EQ(id, tracks[0]->idAlbumArt.getValue());
    Track unbound;
    long long untouched = 5;
    EXPECT_EQ(findAlbumArtIdForImport(unbound, "x", untouched), NoMoreRows);
    EXPECT_EQ(untouched, 5);

    // Tracks whose packed copies changed.
    ASSERT_EQ(lease->execute(
                  "INSERT OR REPLACE INTO MetaDataInteger (id, type, value) VALUES "
                  "(?, 6, 1), (?, 8, 1), (?, 6, 1)",
                  {tracks[0]->id.getValue(), tracks[0]->id.getValue(), tracks[1]->id.getValue()}),
              Success);
    auto modified = TrackCollection::create(librarian().shared_from_this(), 0x200, true);
    ASSERT_EQ(Track::findModifiedTracks(*lease, *modified), Success);
    EXPECT_EQ(modified->getUniversalIds(), std::vector<long long>{tracks[0]->getUniversalId()});

    auto unanalysed = getUnanalyzedTracksOfDevice(librarian().getDeviceForPath(drive("USB1")),
                                                  DatabaseInterruptor());
    ASSERT_TRUE(unanalysed);
    EXPECT_LE(unanalysed->size(), 3u);
    EXPECT_FALSE(getUnanalyzedTracksOfDevice(nullptr, DatabaseInterruptor()));
}

TEST_F(RowOperationsTest, TransactionCallbacksRunOnlyAfterACommit)
{
    auto database = mainDatabase("USB1");
    int runs = 0;
    {
        auto transaction = database->beginTransaction();
        ASSERT_TRUE(transaction);
        database->addTransactionCallback(transaction->identifier(), [&runs] { ++runs; });
        {
            DatabaseWriteScope nested(database);
            ASSERT_EQ(nested.status(), Success);
            EXPECT_TRUE(nested.nested());
            nested.afterCommit([&runs] { runs += 10; });
            EXPECT_EQ(nested.finish(Success), Success);
        }
        {
            DatabaseWriteScope failed(database);
            failed.afterCommit([&runs] { runs += 100; });
            EXPECT_EQ(failed.finish(Interrupted), Interrupted);
        }
        EXPECT_EQ(runs, 0);
        ASSERT_EQ(transaction->commit(), Success);
    }
    EXPECT_EQ(runs, 11);
    {
        auto transaction = database->beginTransaction();
        database->addTransactionCallback(transaction->identifier(), [&runs] { ++runs; });
    }
    EXPECT_EQ(runs, 11) << "rolled back: removed unrun";
}

TEST_F(RowOperationsTest, InformationRowsLoadAndUpdate)
{
    auto database = mainDatabase("USB1");
    auto lease = database->getMetaDataConnection();
    Information information;
    ASSERT_EQ(information.load(*lease), Success);
    EXPECT_FALSE(information.uuid.getValue().empty());
    EXPECT_FALSE(information.id.isChanged());
    Information byUuid;
    byUuid.uuid.setValue(information.uuid.getValue());
    std::vector<std::shared_ptr<Information>> rows;
    ASSERT_EQ(Database::selectWhere<Information>({&byUuid.uuid}, *lease, rows), Success);
    EXPECT_EQ(rows.size(), 1u);
    information.lastRekordBoxLibraryImportReadCounter.setValue(12);
    ASSERT_EQ(information.insert(*lease), Success); // row 1 exists: updated
    EXPECT_EQ(number(database, "SELECT lastRekordBoxLibraryImportReadCounter FROM Information"),
              12);
    EXPECT_FALSE(information.hasModifiedValues());
}

TEST_F(RowOperationsTest, SmallReadersAndClauses)
{
    QXmlStreamReader reader(QStringLiteral(
        "<plist><dict><key>Name</key><integer>12</integer><string>x</string></dict></plist>"));
    reader.readNextStartElement(); // plist
    reader.readNextStartElement(); // dict
    QString text = QStringLiteral("unchanged");
    EXPECT_TRUE(readPlistKey(reader, text));
    EXPECT_EQ(text, QStringLiteral("Name"));
    EXPECT_FALSE(readPlistKey(reader, text)); // an integer
    EXPECT_EQ(text, QStringLiteral("Name"));
    EXPECT_EQ(reader.name(), QLatin1String("integer"));
    EXPECT_EQ(reader.readElementText(), QStringLiteral("12"));
    EXPECT_TRUE(readPlistString(reader, text));
    EXPECT_EQ(text, QStringLiteral("x"));

    EXPECT_EQ(foreignKeyActionClause(4, 0), " ON DELETE CASCADE");
    EXPECT_EQ(foreignKeyActionClause(0, 0), "");
    EXPECT_EQ(foreignKeyActionClause(1, 2), " ON DELETE RESTRICT ON UPDATE SET NULL");

    std::vector<std::string> records = {"a"};
    auto found = findOrAppendPackingRecord(std::string("a"), records);
    EXPECT_EQ(found, records.begin());
    auto appended = findOrAppendPackingRecord(std::string("b"), records);
    EXPECT_EQ(appended, records.end());
    EXPECT_EQ(records.size(), 2u);
    EXPECT_EQ(findOrAppendPackingRecord(std::string("b"), records), records.begin() + 1);

    // Fields of a message: "ab", "c" up to the end, then empty fields at the end; a cut message
    // never reads past its last byte.
    const char message[] = {'a', 'b', '\0', 'c'};
    const char* cursor = message;
    const char* end = message + sizeof message;
    const std::pair<std::string, std::ptrdiff_t> expected[] = {{"ab", 3}, {"c", 4}, {"", 4}};
    for (const auto& field : expected) {
        const auto [start, length] = nextNulTerminatedField(cursor, end);
        EXPECT_EQ(std::string(start, length), field.first);
        EXPECT_EQ(cursor - message, field.second);
    }
    const char empties[] = {'\0', '\0'};
    cursor = empties;
    EXPECT_EQ(nextNulTerminatedField(cursor, empties + 2).second, 0u);
    EXPECT_EQ(cursor, empties + 1);
}

namespace {

struct CollectionReceiver
{
    int inserted = 0;
    int changed = 0;
    int complete = 0;
    void onTracksInserted(const std::shared_ptr<TrackCollection>&, unsigned, unsigned)
    {
        ++inserted;
    }
    void onChanged(const std::shared_ptr<TrackCollection>&) { ++changed; }
    void onComplete(const std::shared_ptr<TrackCollection>&) { ++complete; }
};

} // namespace

TEST_F(RowOperationsTest, AForwarderMovesItsReceiverBetweenCollections)
{
    CollectionReceiver receiver;
    auto forwarder = TrackCollectionObserverForwarder<CollectionReceiver>::create(&receiver);
    auto first = TrackCollection::create(librarian().shared_from_this(), 1, true);
    auto second = TrackCollection::create(librarian().shared_from_this(), 1, true);
    forwarder->setTrackCollection(first);
    first->addTracks(std::vector<long long>{1, 2});
    EXPECT_EQ(receiver.inserted, 1);
    ASSERT_EQ(second->updateTotals(true, DatabaseInterruptor()), Success);
    forwarder->setTrackCollection(second); // complete already: reported at once
    EXPECT_EQ(receiver.complete, 1);
    first->addTracks(std::vector<long long>{3});
    EXPECT_EQ(receiver.inserted, 1) << "the old collection is no longer observed";
    forwarder->setTrackCollection(second);
    EXPECT_EQ(receiver.complete, 2);
    forwarder->setTrackCollection(nullptr);
    second->notifyChanged();
    EXPECT_EQ(receiver.changed, 0);
}

TEST_F(RowOperationsTest, ADatabaseIsFoundByTheLiveRowsItHandedOut)
{
    auto usb1 = mainDatabase("USB1");
    auto usb2 = mainDatabase("USB2");
    auto tracks = seed(usb2, 1, 7);
    EXPECT_FALSE(librarian().getDatabaseForUniversalId(tracks[0]->getUniversalId()));
    auto live = librarian().getTrackByUniversalId(tracks[0]->getUniversalId());
    ASSERT_TRUE(live);
    EXPECT_EQ(librarian().getDatabaseForUniversalId(tracks[0]->getUniversalId()), usb2);
}

// Names made fit for paths, where a track belongs, copy records, a collection's source path and
// the album-art hash in the form library files store it.
TEST_F(RowOperationsTest, NamesHomesCopiesSourcePathsAndPictureHashes)
{
    const std::pair<std::string, std::string> names[] = {
        {"Deep House", "Deep House"},
        {"", ""},
        {"A;B", "A\xCD\xBE"
                "B"},
        {";;", "\xCD\xBE\xCD\xBE"},
        {"End;", "End\xCD\xBE"},
    };
    for (const auto& [name, escaped] : names)
        EXPECT_EQ(List::escapeName(name), escaped) << name;

    auto main = mainDatabase("USB1");
    auto serato = databaseOfKind("USB1", SeratoDatabase);
    ASSERT_TRUE(main);
    ASSERT_TRUE(serato);
    auto tracks = seed(main, 2, 3);
    auto seratoTracks = seed(serato, 1, 4);
    EXPECT_TRUE(tracks[0]->isInLibrarianDatabase());
    EXPECT_FALSE(seratoTracks[0]->isInLibrarianDatabase());
    seratoTracks[0]->isExternalTrack.setValue(true);
    EXPECT_TRUE(seratoTracks[0]->isInLibrarianDatabase()) << "a reference into the library";
    Track unbound;
    EXPECT_FALSE(unbound.isInLibrarianDatabase());

    // Copy records by the copy's local id.
    auto lease = main->getMetaDataConnection();
    CopiedTrack record;
    record.trackId.setValue(tracks[1]->id.getValue());
    record.uuidOfSourceDatabase.setValue("a-source-uuid");
    record.idOfTrackInSourceDatabase.setValue(77);
    ASSERT_EQ(record.insert(*lease), Success);
    bool found = false;
    EXPECT_EQ(Database::hasCopiedTrack(*lease, tracks[1]->id.getValue(), found), Success);
    EXPECT_TRUE(found);
    EXPECT_EQ(Database::hasCopiedTrack(*lease, tracks[0]->id.getValue(), found), NoMoreRows);
    EXPECT_FALSE(found);
    CopiedTrack read;
    ASSERT_EQ(Database::getCopiedTrackByTrackId(tracks[1]->id.getValue(), *lease, read), Success);
    EXPECT_EQ(read.uuidOfSourceDatabase.getValue(), "a-source-uuid");
    EXPECT_EQ(read.idOfTrackInSourceDatabase.getValue(), 77);
    EXPECT_EQ(Database::getCopiedTrackByTrackId(tracks[0]->id.getValue(), *lease, read),
              NoMoreRows);

    // The path names of a collection's source list; none without one; a broken path throws.
    auto collection = TrackCollection::create(main->getLibrarian(), 0, true);
    EXPECT_TRUE(collection->sourceListPath().empty());
    auto deep = list(main, Crate, {"House", "Deep"});
    collection->setSourceList(deep);
    EXPECT_EQ(collection->sourceListPath(), (std::vector<std::string>{"House", "Deep"}));
    deep->path.setValue("House;Deep");
    EXPECT_THROW(collection->sourceListPath(), librarian::exception);

    // Words below 0x10000000 keep no leading zeros beyond two digits (digest of "1347":
    // 952b1d3c 000dd8b8 40ad0346 1f71c71a 0cb83086).
    const std::string bytes = "1347";
    EXPECT_EQ(albumArtHash(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()),
              "952b1d3cdd8b840ad03461f71c71acb83086");
    EXPECT_EQ(albumArtHash(reinterpret_cast<const unsigned char*>(bytes.data()), 0), "");
    EXPECT_EQ(integrity(main), "ok");
}

// Top-level lists of one kind in the asked order (never a child, never another kind), and a
// list by its id and kind.
TEST_F(RowOperationsTest, RootListsInTheirOrderAndListsById)
{
    auto main = mainDatabase("USB1");
    auto beta = list(main, Playlist, {"beta"});
    auto alpha = list(main, Playlist, {"Alpha"});
    list(main, Playlist, {"Alpha", "Inside"});
    list(main, Crate, {"Crate"});
    auto lease = main->getMetaDataConnection();
    const auto titles = [](const std::vector<std::shared_ptr<List>>& lists) {
        std::vector<std::string> result;
        for (const auto& l : lists)
            result.push_back(l->title.getValue());
        return result;
    };
    const std::pair<int, std::vector<std::string>> orders[] = {
        {1, {"Alpha", "beta"}}, {2, {"beta", "Alpha"}}, {3, {"Alpha", "beta"}}};
    std::vector<std::shared_ptr<List>> lists{List::create()};
    for (const auto& [order, expected] : orders) {
        ASSERT_EQ(List::findRootLists(*lease, Playlist, order, lists), Success) << order;
        EXPECT_EQ(titles(lists), expected) << order;
    }
    ASSERT_FALSE(lists.empty());
    EXPECT_EQ(lists.front()->getDatabase(), main);
    ASSERT_EQ(List::findRootLists(*lease, HistoryList, 1, lists), Success);
    EXPECT_TRUE(lists.empty());

    List found;
    ASSERT_EQ(List::findById(*lease, beta->id.getValue(), Playlist, found), Success);
    EXPECT_EQ(found.path.getValue(), "beta;");
    EXPECT_EQ(found.getDatabase(), main);
    EXPECT_EQ(List::findById(*lease, beta->id.getValue(), Crate, found), NoMoreRows);
    EXPECT_EQ(List::findById(*lease, alpha->id.getValue() + 100, Playlist, found), NoMoreRows);
}
