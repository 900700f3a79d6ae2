// The collection controller and its model over a seeded drive library, with the real job
// controller and state map: requests served by collection jobs, from the cache, or by showing a
// folder listing again; a longer search text searched within the cached result; an emptied view
// interrupting its job; stale collections rebuilt once per burst of library changes; the model
// checked by QAbstractItemModelTester while a job fills it.
#include "library/browser/LibrarianCollectionController.h"
#include "library/browser/LibrarianCollectionModel.h"
#include "library/jobs/JobController.h"
#include "library/jobs/JobEndBeacon.h"
#include "BrowserFixture.h"

#include "librarian/Database.h"
#include "librarian/DisplayFormatting.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EListType.h"
#include "librarian/List.h"
#include "librarian/Track.h"
#include "librarian/TrackCollection.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/Int64ArrayTranslator.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/RefcountedStateNode.h"
#include "testsupport/LogCapture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

namespace {

using librarytest::SeededLibrary;

const librarian::TrackOrdering kByTitle = {
    {librarian::TrackColumnTitle, librarian::OrderAscending}};

class LibrarianCollectionControllerTest : public ::testing::Test, public browsertest::BrowserFixture
{
protected:
    LibrarianCollectionControllerTest() : BrowserFixture(1000) {}

    void select(int top, int bottom)
    {
        LibrarianCollectionModel* model = controller->collectionModel();
        controller->selectionModel()->clearSelection();
        controller->selectionModel()->select(
            QItemSelection(model->index(top), model->index(bottom)), QItemSelectionModel::Select);
    }
    // The playlist "Warm up" (tracks 21, 11, 31, 41, 51).
    CollectionJobSettings playlist() const
    {
        CollectionJobSettings settings;
        settings.listType = librarian::Playlist;
        settings.listId = library.playlist->getUniversalId();
        settings.trackCollectionType = librarian::TrackCollection::NumberedListSource;
        settings.databaseType = librarian::MainDatabase;
        return settings;
    }
    long long idOf(int track) const { return library.tracks[std::size_t(track)]->getUniversalId(); }
    // The track ids of the shown rows, in row order.
    std::vector<long long> shownIds() const
    {
        std::vector<long long> shown;
        for (int row = 0; row < shownRows(); ++row)
            shown.push_back(controller->collectionModel()
                                ->index(row)
                                .data(LibrarianCollectionModel::TrackId)
                                .toLongLong());
        return shown;
    }
    // Each change of the list makes the shown collection stale: it is shown again, changed.
    bool changedTo(const std::vector<long long>& expected)
    {
        return settled([&] { return shownIds() == expected; });
    }
};

} // namespace

TEST_F(LibrarianCollectionControllerTest, InvalidRequestsChangeNothing)
{
    controller->startNewCollectionJob(wholeDrive(kByTitle));
    ASSERT_TRUE(settled());
    const auto shown = controller->getDisplayedCollection();
    const CollectionJobSettings before = controller->lastSettings();

    struct Case
    {
        const char* name;
        std::function<void(CollectionJobSettings&)> change;
    };
    const std::vector<Case> cases = {
        {"no collection type", [](CollectionJobSettings& s) { s.trackCollectionType = 0; }},
        {"neither database type nor list",
         [](CollectionJobSettings& s) {
             s.databaseType = 0;
             s.listId = -1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectionJobSettings request = wholeDrive(kByTitle);
        request.listPath = QStringList{QStringLiteral("House")};
        c.change(request);
        controller->startNewCollectionJob(request);
        EXPECT_TRUE(controller->collectionJobBeacon().isNull());
        EXPECT_EQ(controller->getDisplayedCollection(), shown);
        EXPECT_TRUE(controller->lastSettings() == before);
    }
}

TEST_F(LibrarianCollectionControllerTest, ALongerSearchSearchesWithinTheCachedResult)
{
    controller->startNewCollectionJob(wholeDrive(kByTitle));
    ASSERT_TRUE(settled());
    ASSERT_EQ(shownRows(), 1000);
    EXPECT_TRUE(controller->isCurrentCollectionCrate());
    EXPECT_FALSE(controller->isShowingSearchResult());

    // Each keystroke starts one job; from the second on it searches within the cached result of
    // the text before it.
    std::shared_ptr<librarian::TrackCollection> previous;
    for (const char* text : {"Gr", "Grü", "Grün"}) {
        SCOPED_TRACE(text);
        controller->setSearchText(QString::fromUtf8(text));
        ASSERT_FALSE(controller->collectionJobBeacon().isNull());
        if (previous) {
            EXPECT_EQ(controller->lastSettings().collectionToSearchWithin, previous);
        }
        ASSERT_TRUE(settled());
        EXPECT_EQ(shownRows(), library.countMatching({text}));
        EXPECT_TRUE(controller->isShowingSearchResult());
        EXPECT_FALSE(controller->isSearching());
        previous = controller->getDisplayedCollection();
        EXPECT_TRUE(previous->getSourceFlags() & 0x200);
    }

    // Going back and forth between cached texts starts no job and shows the cached collections.
    controller->setSearchText(QStringLiteral("Gr"));
    EXPECT_TRUE(controller->collectionJobBeacon().isNull());
    EXPECT_EQ(shownRows(), library.countMatching({"Gr"}));
    EXPECT_FALSE(controller->isUpdating());
    controller->setSearchText(QString::fromUtf8("Grün"));
    EXPECT_TRUE(controller->collectionJobBeacon().isNull());
    EXPECT_EQ(controller->getDisplayedCollection(), previous);

    // A text of spaces only filters nothing but is still a search result.
    controller->setSearchText(QStringLiteral("   "));
    ASSERT_TRUE(settled());
    EXPECT_EQ(shownRows(), 1000);
    EXPECT_TRUE(controller->getDisplayedCollection()->getSourceFlags() & 0x200);
}

TEST_F(LibrarianCollectionControllerTest, FolderListingsAreShownAgainWithoutAJob)
{
    const auto folder = librarian::TrackCollection::create(
        library.librarian, librarian::TrackCollection::FileSystemSource, true);
    folder->setSorting(kByTitle);
    folder->addTracks(std::vector<long long>{library.tracks[0]->getUniversalId(),
                                             library.tracks[1]->getUniversalId()});
    folder->updateTotals(true, librarian::DatabaseInterruptor());

    CollectionJobSettings request;
    request.trackCollectionType = librarian::TrackCollection::FileSystemSource;
    request.databaseType = librarian::FileSystemDatabase;
    request.sorting = kByTitle;
    // Without a listing: nothing is shown, only the request is kept.
    controller->startNewCollectionJob(request);
    EXPECT_TRUE(controller->collectionJobBeacon().isNull());
    EXPECT_EQ(controller->getDisplayedCollection(), nullptr);
    EXPECT_EQ(controller->lastSettings().trackCollectionType,
              librarian::TrackCollection::FileSystemSource);

    request.collectionToSearchWithin = folder;
    controller->startNewCollectionJob(request);
    EXPECT_TRUE(controller->collectionJobBeacon().isNull());
    EXPECT_EQ(controller->getDisplayedCollection(), folder);
    EXPECT_EQ(shownRows(), 2);
    EXPECT_TRUE(controller->isCurrentCollectionFileSystem());
    EXPECT_FALSE(controller->canCurrentCollectionAddTracks());
}

TEST_F(LibrarianCollectionControllerTest, AnEmptiedViewInterruptsItsJob)
{
    QSignalSpy clearing(controller.get(), &LibrarianCollectionController::isClearingChanged);
    controller->startNewCollectionJob(wholeDrive(kByTitle));
    ASSERT_FALSE(controller->collectionJobBeacon().isNull());
    controller->setEmptyCollection(librarian::TrackCollection::CrateSource);
    EXPECT_TRUE(controller->collectionJobBeacon().isNull());
    ASSERT_EQ(clearing.count(), 2);
    EXPECT_TRUE(clearing.at(0).at(0).toBool());
    EXPECT_FALSE(clearing.at(1).at(0).toBool());
    EXPECT_TRUE(controller->isCurrentCollectionComplete());
    EXPECT_TRUE(controller->isCurrentCollectionEmpty());
    EXPECT_FALSE(controller->lastSettings().isValid());
    ASSERT_TRUE(settled());
    EXPECT_EQ(shownRows(), 0);

    // From another thread the call waits until the view is empty.
    controller->startNewCollectionJob(wholeDrive(kByTitle));
    ASSERT_TRUE(settled());
    ASSERT_EQ(shownRows(), 1000);
    std::thread other(
        [this] { controller->setEmptyCollection(librarian::TrackCollection::CrateSource); });
    ASSERT_TRUE(QTest::qWaitFor([this] { return shownRows() == 0; }, 30000));
    other.join();
}

TEST_F(LibrarianCollectionControllerTest, AStaleCollectionIsRebuiltOncePerBurst)
{
    controller->startNewCollectionJob(wholeDrive(kByTitle));
    ASSERT_TRUE(settled());
    const auto first = controller->getDisplayedCollection();
    QSignalSpy shown(controller.get(), &LibrarianCollectionController::trackCollectionChanged);

    // Ten change reports from a worker thread: one cache flush, one new request.
    std::thread worker([first] {
        for (int i = 0; i < 10; ++i)
            first->notifyChanged();
    });
    worker.join();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return controller->getDisplayedCollection() != first; }, 30000));
    ASSERT_TRUE(settled());
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(controller->trackCollectionCache().count(), 1);

    // A renamed track: the library's own change report makes the view show the new title.
    const auto second = controller->getDisplayedCollection();
    const auto track = library.tracks[999];
    track->title.setValue("Aaa renamed");
    ASSERT_EQ(track->update(), 0);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return controller->getDisplayedCollection() != second; }, 30000));
    ASSERT_TRUE(settled());
    const QModelIndex top = controller->collectionModel()->index(0);
    EXPECT_EQ(top.data(LibrarianCollectionModel::Song).toString(), QStringLiteral("Aaa renamed"));

    // A cached collection that a change touched is not reused: back to it builds it anew.
    controller->setSearchText(QStringLiteral("Bass"));
    ASSERT_TRUE(settled());
    const auto bass = controller->getDisplayedCollection();
    controller->setSearchText(QString());
    ASSERT_TRUE(settled());
    bass->notifyChanged(); // not shown: only marks it stale
    controller->setSearchText(QStringLiteral("Bass"));
    EXPECT_FALSE(controller->collectionJobBeacon().isNull());
    ASSERT_TRUE(settled());
    EXPECT_NE(controller->getDisplayedCollection(), bass);
}

TEST_F(LibrarianCollectionControllerTest, TheModelFollowsTheFillingAndShowsTheTracks)
{
    qbtest::LogCapture log;
    LibrarianCollectionModel* model = controller->collectionModel();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    controller->startNewCollectionJob(wholeDrive(kByTitle));
    ASSERT_TRUE(settled());
    EXPECT_EQ(model->rowCount(), 1000);
    EXPECT_GE(inserted.count(), 1);

    const QModelIndex first = model->index(0);
    EXPECT_EQ(first.data(LibrarianCollectionModel::Song).toString(),
              QString::fromUtf8("Track 0001 Grün Bass"));
    EXPECT_EQ(first.data(LibrarianCollectionModel::Bpm).toString(), QStringLiteral("120"));
    EXPECT_EQ(first.data(LibrarianCollectionModel::Genre).toString(), QString());
    EXPECT_EQ(first.data(LibrarianCollectionModel::Length).toString(),
              librarian::formatDurationSeconds(180));
    EXPECT_EQ(first.data(LibrarianCollectionModel::TrackId).toLongLong(),
              library.tracks[0]->getUniversalId());
    EXPECT_EQ(model->roleNames().value(LibrarianCollectionModel::Song), QByteArray("song"));
    EXPECT_EQ(model->itemData(first).size(), 38);
    EXPECT_FALSE(model->data(model->index(1000), LibrarianCollectionModel::Song).isValid());

    // One row is cached: three roles of row 5 read the track once, row 6 and back twice more.
    const int loads = model->trackLoads();
    for (int role : {LibrarianCollectionModel::Song, LibrarianCollectionModel::Artist,
                     LibrarianCollectionModel::Bpm})
        model->index(5).data(role);
    EXPECT_EQ(model->trackLoads(), loads + 1);
    model->index(6).data(LibrarianCollectionModel::Song);
    model->index(5).data(LibrarianCollectionModel::Song);
    EXPECT_EQ(model->trackLoads(), loads + 3);

    // A search replaces the rows (fewer), an empty search brings them back.
    controller->setSearchText(QString::fromUtf8("Grün Bass"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(model->rowCount(), library.countMatching({"Grün", "Bass"}));
    controller->setSearchText(QString());
    ASSERT_TRUE(settled());
    EXPECT_EQ(model->rowCount(), 1000);
    // The tester's findings are warnings of its category.
    int findings = 0;
    for (const auto& message : log.messages())
        findings += message.category == QLatin1String("qt.modeltest") ? 1 : 0;
    EXPECT_EQ(findings, 0);
}

TEST_F(LibrarianCollectionControllerTest, LeavingAListClearsTheSearchWhereCategoriesAskForIt)
{
    map->getProperty("/Client/Librarian/CollectionCategories")
        ->setState(State::makeString(QStringLiteral("Brellix")));
    // The controller reads the categories property made before it.
    remakeController();

    controller->startNewCollectionJob(wholeDrive(kByTitle));
    ASSERT_TRUE(settled());
    controller->setSearchText(QStringLiteral("Bass"));
    ASSERT_TRUE(settled());
    ASSERT_EQ(shownRows(), library.countMatching({"Bass"}));

    CollectionJobSettings crate = wholeDrive(kByTitle);
    crate.trackCollectionType = librarian::TrackCollection::CrateSource;
    crate.listPath = QStringList{QStringLiteral("House")};
    controller->startNewCollectionJob(crate);
    EXPECT_EQ(controller->searchText(), QString());
    EXPECT_EQ(controller->lastSettings().searchString, QString());
    ASSERT_TRUE(settled());
    int house = 0;
    for (int i = 0; i < 1000; ++i)
        house += SeededLibrary::genreOf(i) == "House" ? 1 : 0;
    EXPECT_EQ(shownRows(), house);
}

TEST_F(LibrarianCollectionControllerTest, TheSelectionAsIdsUrlsAndTotals)
{
    controller->startNewCollectionJob(playlist());
    ASSERT_TRUE(settled());
    ASSERT_EQ(shownRows(), 5);
    QSignalSpy durations(controller.get(),
                         &LibrarianCollectionController::durationOfSelectedTracksChanged);

    // Rows 3 to 1, given bottom first: in row order.
    select(3, 1);
    EXPECT_EQ(controller->getSelectedTrackIds(),
              QStringLiteral("%1;%2;%3").arg(idOf(10)).arg(idOf(30)).arg(idOf(40)));
    EXPECT_EQ(controller->selectedTrackCount(), 3);
    const int seconds = (180 + 10 % 60) + (180 + 30 % 60) + (180 + 40 % 60);
    EXPECT_EQ(controller->durationOfSelectedTracks(), librarian::formatDurationUnits(seconds));
    EXPECT_EQ(durations.count(), 1);
    // One row alone keeps the sums of the three and announces nothing.
    controller->setCurrentIndex(0);
    EXPECT_EQ(controller->getSelectedTrackIds(), QString::number(idOf(20)));
    EXPECT_EQ(controller->durationOfSelectedTracks(), librarian::formatDurationUnits(seconds));
    EXPECT_EQ(durations.count(), 1);

    // File URLs fully encoded: the blanks and the ü of "Track 0031 Grün Bass.mp3".
    controller->setCurrentIndex(2);
    EXPECT_EQ(controller->getSelectedTrackUris(),
              QStringLiteral("file://%1/Music/Track%200031%20Gr%C3%BCn%20Bass.mp3")
                  .arg(QString::fromStdString(library.drivePath).replace(' ', "%20")));

    long long length = 0;
    for (int i : {20, 10, 30, 40, 50})
        length += 180 + i % 60;
    EXPECT_EQ(controller->totalDuration(), librarian::formatDurationUnits(int(length)));
    EXPECT_EQ(controller->totalFileBytes(),
              librarian::formatByteSize(5 * 1000000LL + 20 + 10 + 30 + 40 + 50, true));
}

TEST_F(LibrarianCollectionControllerTest, TheCurrentRowStaysWithinTheRows)
{
    controller->startNewCollectionJob(playlist());
    ASSERT_TRUE(settled());
    auto current = [this] {
        return map->getProperty("/Client/Librarian/Collection/CurrentIndex")
            ->translatorAs<IntegerTranslator>();
    };
    EXPECT_EQ(current()->maximum(), 4);
    struct Case
    {
        int asked;
        int row;
    };
    for (const Case c : {Case{1000, 4}, Case{-5, 0}, Case{2, 2}}) {
        SCOPED_TRACE(c.asked);
        controller->setCurrentIndex(c.asked);
        EXPECT_EQ(current()->unnormalizedValue(), c.row);
        EXPECT_EQ(controller->selectionModel()->currentIndex().row(), c.row);
    }
    controller->setEmptyCollection(librarian::TrackCollection::NumberedListSource);
    controller->setCurrentIndex(3);
    EXPECT_EQ(current()->unnormalizedValue(), 0);
    EXPECT_FALSE(controller->selectionModel()->currentIndex().isValid());
}

TEST_F(LibrarianCollectionControllerTest, TracksOnDecksStayAndTheOthersAreRemoved)
{
    controller->startNewCollectionJob(playlist());
    ASSERT_TRUE(settled());
    // Rows 0 and 1 (tracks 21 and 11), the first of them loaded on deck 2.
    map->getProperty("/Didiro/Deck2/Track/TrackName")
        ->setState(State::makeString(QString::fromStdString(library.tracks[20]->absolutePath())));
    controller->setCurrentIndex(0);
    EXPECT_TRUE(controller->allSelectedTracksAreOnDecks());
    EXPECT_FALSE(controller->isOneOfSelectedTracksNotAnalyzed());
    controller->removeTracksFromDatabase();
    EXPECT_EQ(jobs->jobCount(), 0);

    select(1, 1);
    EXPECT_FALSE(controller->allSelectedTracksAreOnDecks());
    EXPECT_TRUE(controller->isOneOfSelectedTracksNotAnalyzed());
    EXPECT_FALSE(controller->isOneOfSelectedTracksAnalyzed());
    QSignalSpy removed(controller.get(), &LibrarianCollectionController::tracksRemovedFromDatabase);
    controller->removeTracksFromDatabase();
    ASSERT_TRUE(removed.count() == 1 || removed.wait(30000));
    EXPECT_TRUE(removed.at(0).at(0).toBool());
    EXPECT_FALSE(library.librarian->getTrackByUniversalId(idOf(10)));
    EXPECT_TRUE(library.librarian->getTrackByUniversalId(idOf(20)));
    // The list leaves the removed track out once it is rebuilt.
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return shownRows() == 4 && !controller->isUpdating(); }, 30000));
}

TEST_F(LibrarianCollectionControllerTest, TheSelectionStaysWithItsTracksWhenTheListIsResorted)
{
    controller->startNewCollectionJob(wholeDrive(kByTitle));
    ASSERT_TRUE(settled());
    controller->setCurrentIndex(3);
    LibrarianCollectionModel* model = controller->collectionModel();
    controller->selectionModel()->select(QItemSelection(model->index(2), model->index(4)),
                                         QItemSelectionModel::Select);
    controller->selectionModel()->select(QItemSelection(model->index(900), model->index(900)),
                                         QItemSelectionModel::Select);
    const QStringList before = controller->getSelectedTrackIds().split(';');
    ASSERT_EQ(before.size(), 4);
    const qint64 current = model->index(3).data(LibrarianCollectionModel::TrackId).toLongLong();

    // Rows arrive in the new order; once all are there the same tracks are selected.
    controller->sortColumn(QStringLiteral("bpm"), Qt::DescendingOrder, false);
    ASSERT_TRUE(settled());
    QStringList after = controller->getSelectedTrackIds().split(';');
    std::sort(after.begin(), after.end());
    QStringList expected = before;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(after, expected);
    const QModelIndex now = controller->selectionModel()->currentIndex();
    ASSERT_TRUE(now.isValid());
    EXPECT_EQ(now.data(LibrarianCollectionModel::TrackId).toLongLong(), current);
    EXPECT_NE(now.row(), 3);

    // Another list: its first row is current and alone selected.
    controller->startNewCollectionJob(playlist());
    ASSERT_TRUE(settled());
    EXPECT_EQ(controller->selectionModel()->currentIndex().row(), 0);
    EXPECT_EQ(controller->getSelectedTrackIds(), QString::number(idOf(20)));
}

TEST_F(LibrarianCollectionControllerTest, AFileGoesOnlyToADeckThatExists)
{
    qbtest::LogCapture log;
    const QString path = QString::fromStdString(library.tracks[0]->absolutePath());
    // Decks asked for in turn: 0 and 3 do not exist; 1 and 2 keep the file once loaded.
    for (const int asked : {0, 1, 2, 3}) {
        SCOPED_TRACE(asked);
        controller->loadTrackToDeck(path, asked);
        for (int deck = 1; deck <= 2; ++deck) {
            const auto text =
                map->getProperty("/Didiro/Deck" + std::to_string(deck) + "/LoadToDeck")
                    ->translatorAs<StringTranslator>();
            EXPECT_EQ(text && text->string() == path, deck <= std::min(asked, 2));
        }
    }
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("No deck")), 2);
}

TEST_F(LibrarianCollectionControllerTest, PlaylistRowsAreRemovedInsertedAndMoved)
{
    CollectionJobSettings byPlayOrder = playlist();
    byPlayOrder.sorting = {{librarian::TrackColumnPlayOrder, librarian::OrderAscending}};
    controller->startNewCollectionJob(byPlayOrder);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(controller->isCurrentCollectionReorderable());
    EXPECT_TRUE(controller->isMetaDataEditable());
    EXPECT_EQ(controller->trackPathAt(0),
              QString::fromStdString(library.tracks[20]->absolutePath()));
    EXPECT_EQ(controller->trackPathAt(5), QString());

    QSignalSpy removed(controller.get(), &LibrarianCollectionController::tracksRemoved);
    select(1, 2);
    controller->removeTracks();
    ASSERT_TRUE(changedTo({idOf(20), idOf(40), idOf(50)}));
    EXPECT_EQ(removed.count(), 1);

    QSignalSpy inserted(controller.get(), &LibrarianCollectionController::insertingFinished);
    controller->insertTracks({idOf(100)}, 1);
    EXPECT_TRUE(controller->isInserting());
    ASSERT_TRUE(changedTo({idOf(20), idOf(100), idOf(40), idOf(50)}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->isInserting(); }, 30000));
    EXPECT_EQ(inserted.count(), 1);

    // The last row to the front; a row that is not a number moves nothing.
    controller->moveTracksByIndex(0, {QStringLiteral("3")});
    ASSERT_TRUE(changedTo({idOf(50), idOf(20), idOf(100), idOf(40)}));
    qbtest::LogCapture log;
    controller->moveTracksByIndex(0, {QStringLiteral("2"), QStringLiteral("last")});
    EXPECT_EQ(jobs->jobCount(), 0);
    EXPECT_TRUE(log.contains(QtWarningMsg, QStringLiteral("is no row")));

    // Sorted by title the playlist cannot be reordered.
    controller->sortColumn(QStringLiteral("song"), Qt::AscendingOrder, false);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(controller->isCurrentCollectionReorderable());
}

TEST_F(LibrarianCollectionControllerTest, CrateRowsAreRemovedFromTheCrate)
{
    CollectionJobSettings crate = wholeDrive(kByTitle);
    crate.trackCollectionType = librarian::TrackCollection::CrateSource;
    crate.listPath = QStringList{QStringLiteral("House")};
    controller->startNewCollectionJob(crate);
    ASSERT_TRUE(settled());
    const int before = shownRows();
    ASSERT_GT(before, 2);
    EXPECT_FALSE(controller->isCurrentCollectionReorderable());
    EXPECT_TRUE(controller->isMetaDataEditable());
    const qint64 first = controller->collectionModel()
                             ->index(0)
                             .data(LibrarianCollectionModel::TrackId)
                             .toLongLong();
    controller->removeTrackAt(0);
    ASSERT_TRUE(settled([&] { return shownRows() == before - 1; }));
    EXPECT_NE(controller->collectionModel()
                  ->index(0)
                  .data(LibrarianCollectionModel::TrackId)
                  .toLongLong(),
              first);
    // The track stays in the library.
    EXPECT_TRUE(library.librarian->getTrackByUniversalId(first));
}

TEST_F(LibrarianCollectionControllerTest, DropsAreRoutedByWhatTheyCarry)
{
    CollectionJobSettings byPlayOrder = playlist();
    byPlayOrder.sorting = {{librarian::TrackColumnPlayOrder, librarian::OrderAscending}};
    controller->startNewCollectionJob(byPlayOrder);
    ASSERT_TRUE(settled());
    const std::vector<long long> before = shownIds();
    ASSERT_EQ(before.size(), 5u);
    QList<QUrl> imported;
    int importedAt = -2;
    controller->setFileImporter([&](const QList<QUrl>& urls, int insertIndex) {
        imported = urls;
        importedAt = insertIndex;
    });
    const QString idsFormat = LibrarianCollectionController::kBrowserIdsFormat;
    const QString sourceFormat = LibrarianCollectionController::kSourceFormat;

    // Rows of this view move to the drop row.
    select(2, 3);
    controller->addTracksFromMimeData(
        {{idsFormat, QStringList{"1"}}, {sourceFormat, controller->who()}}, 0);
    ASSERT_TRUE(changedTo({before[2], before[3], before[0], before[1], before[4]}));

    // Tracks of another view are inserted; a text that is no number is left out.
    controller->addTracksFromMimeData(
        {{idsFormat, QStringList{QString::number(idOf(100)), "abc"}}, {sourceFormat, "Other"}}, 1);
    ASSERT_TRUE(changedTo({before[2], idOf(100), before[3], before[0], before[1], before[4]}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->isInserting(); }, 30000));

    // Files go to the import; other drops change nothing.
    const QList<QUrl> files{QUrl::fromLocalFile("/media/USB/a.mp3")};
    controller->addTracksFromMimeData({{"text/uri-list", QVariant::fromValue(files)}}, 3);
    EXPECT_EQ(imported, files);
    EXPECT_EQ(importedAt, 3);
    imported.clear();
    controller->addTracksFromMimeData({{"text/plain", "a.mp3"}}, 0);
    EXPECT_TRUE(imported.isEmpty());
    EXPECT_EQ(jobs->jobCount(), 0);
}

TEST_F(LibrarianCollectionControllerTest, ActionsOnTheSelectionSpareTheTracksOnDecks)
{
    controller->startNewCollectionJob(playlist());
    ASSERT_TRUE(settled());
    map->getProperty("/Didiro/Deck2/Track/TrackName")
        ->setState(State::makeString(QString::fromStdString(library.tracks[20]->absolutePath())));
    select(0, 1);
    const QVector<int64_t> selected = controller->selectedUniversalIds();
    ASSERT_EQ(selected.size(), 2);
    ASSERT_TRUE(selected.contains(idOf(20)));
    QVector<int64_t> reanalysed;
    QVector<int64_t> reread;
    controller->setReanalyzer([&](const QVector<int64_t>& ids) { reanalysed = ids; });
    controller->setMetadataRereader([&](const QVector<int64_t>& ids) { reread = ids; });
    auto trigger = [this](const char* name) {
        Property* p = map->getProperty(std::string("/Client/Librarian/Collection/") + name);
        p->translatorAs<TwoStateTranslator>()->setState(true);
        return p->translatorAs<TwoStateTranslator>()->state();
    };

    // Analysis takes the whole selection; re-analysis and re-reading leave the deck's track.
    EXPECT_FALSE(trigger("AnalyzeSelectedTracks"));
    auto queue = map->getProperty("/Client/Librarian/Analyzer/AddTrackToAnalysisQueue")
                     ->translatorAs<Int64ArrayTranslator>();
    ASSERT_TRUE(queue);
    EXPECT_EQ(queue->array(), selected);
    EXPECT_FALSE(trigger("ReAnalyzeSelectedTracks"));
    EXPECT_FALSE(trigger("ReReadMetadataOfSelectedTracks"));
    QVector<int64_t> free = selected;
    free.removeAll(idOf(20));
    EXPECT_EQ(reanalysed, free);
    EXPECT_EQ(reread, free);

    // Another key notation: every row's key is read again.
    QSignalSpy changed(controller->collectionModel(), &QAbstractItemModel::dataChanged);
    map->getProperty("/Client/Preferences/Profile/Application/KeyDisplayMode")
        ->setState(State::makeStringList(1, 0, {"Musical", "Open"}, false));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(1).toModelIndex().row(), shownRows() - 1);
    EXPECT_EQ(changed.at(0).at(2).value<QVector<int>>(),
              QVector<int>{LibrarianCollectionModel::Key});
}
