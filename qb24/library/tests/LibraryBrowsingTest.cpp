// The librarian controller's own track list over the demo drive as the player has it: the demo
// tracks imported with their tags, the drive's whole library asked for, the "Search" property of
// "/Client/Librarian/Collection" narrowing it and a tempo sort ordering it; and at exit the empty
// history lists of the drive removed, the others kept.
#include "DriveLibraryFixture.h"

#include "librarian/Device.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EListType.h"
#include "librarian/List.h"
#include "librarian/TrackCollection.h"
#include "library/AddTracksJob.h"
#include "library/LibrarianController.h"
#include "library/browser/FilterBoxController.h"
#include "library/browser/FilterCriteriaModel.h"
#include "library/browser/LibrarianCollectionController.h"
#include "library/browser/LibrarianCollectionModel.h"
#include "library/jobs/JobController.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/StateMap.h"

#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using librarytest::DriveLibraryFixture;

namespace {

QStringList column(const LibrarianCollectionModel& model, int role)
{
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values << model.index(row).data(role).toString();
    return values;
}

// The demo drive registered with the player's library.
void startOnDemoDrive(DriveLibraryFixture& f)
{
    ASSERT_TRUE(f.makeDemoDrive("DEMO"));
    f.start();
    ASSERT_TRUE(f.waitForRegistered({f.drive("DEMO")}));
}

} // namespace

TEST(LibraryBrowsingTest, TheDemoDriveIsSearchedAndSortedThroughTheCollectionNode)
{
    DriveLibraryFixture f;
    ASSERT_NO_FATAL_FAILURE(startOnDemoDrive(f));
    ASSERT_EQ(f.importDemoFolder("DEMO").size(), 3);

    LibrarianCollectionController* collection = f.controller->collectionController();
    ASSERT_NE(collection, nullptr);
    auto settled = [&] {
        return QTest::qWaitFor(
            [&] { return collection->collectionJobBeacon().isNull() && !collection->isUpdating(); },
            30000);
    };
    CollectionJobSettings wholeDrive;
    wholeDrive.listType = librarian::Crate;
    wholeDrive.trackCollectionType = librarian::TrackCollection::CrateSource | 2;
    wholeDrive.databaseType = librarian::MainDatabase;
    wholeDrive.device = f.librarian->getDeviceForPath(f.drive("DEMO").toStdString());
    ASSERT_TRUE(wholeDrive.device);
    collection->startNewCollectionJob(wholeDrive);
    ASSERT_TRUE(settled());
    const LibrarianCollectionModel& model = *collection->collectionModel();
    ASSERT_EQ(model.rowCount(), 3);

    f.map->getProperty("/Client/Librarian/Collection/Search")
        ->setState(State::makeString(QStringLiteral("Pulse")));
    ASSERT_TRUE(settled());
    EXPECT_EQ(column(model, LibrarianCollectionModel::Song), QStringList{"Demo Pulse 128"});
    EXPECT_EQ(collection->trackCount(), 1);

    f.map->getProperty("/Client/Librarian/Collection/Search")
        ->setState(State::makeString(QString()));
    ASSERT_TRUE(settled());
    collection->sortColumn(QStringLiteral("bpm"), Qt::DescendingOrder, false);
    ASSERT_TRUE(settled());
    EXPECT_EQ(column(model, LibrarianCollectionModel::Song),
              (QStringList{"Demo Pulse 128", "Demo Tone 124", "Demo Beat 120"}));
    EXPECT_TRUE(f.map->findProperty("/Client/Librarian/SearchController/FocusAreaControlAction"));

    // The filter box lists the demo tracks' tempi (the WAV file carries none) and narrows the list
    // to one of them.
    FilterBoxController* box = f.controller->filterBoxController();
    ASSERT_NE(box, nullptr);
    FilterCriteriaModel* tempi = box->modelOf(librarian::TrackColumnBpmAnalyzed);
    QStringList shown;
    for (int row = 0; row < tempi->rowCount(); ++row)
        shown << tempi->index(row, 0).data().toString();
    EXPECT_EQ(shown, (QStringList{"All", "No BPM", "124", "128"}));
    box->selectFilter(librarian::TrackColumnBpmAnalyzed, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !box->isWaitingForFilterResult(); }, 30000));
    ASSERT_TRUE(settled());
    EXPECT_EQ(column(model, LibrarianCollectionModel::Song), QStringList{"Demo Tone 124"});
}

TEST(LibraryBrowsingTest, EmptyHistoryListsOfTheDriveGoAtExit)
{
    DriveLibraryFixture f;
    ASSERT_NO_FATAL_FAILURE(startOnDemoDrive(f));
    const QVector<qint64> imported = f.importDemoFolder("DEMO", {".wav"});
    ASSERT_EQ(imported.size(), 1);
    const auto database = f.mainDatabase("DEMO");
    ASSERT_TRUE(database);
    for (const char* title : {"Friday", "Saturday"}) {
        std::vector<std::string> path{title};
        ASSERT_EQ(f.librarian->createList(librarian::HistoryList, database, path, true,
                                          librarian::List::create(), false),
                  0);
    }
    auto saturday = librarian::List::create();
    std::vector<std::string> path{"Saturday"};
    ASSERT_EQ(
        f.librarian->createList(librarian::HistoryList, database, path, false, saturday, false), 0);
    ASSERT_EQ(saturday->addTracksByUniversalIds({static_cast<long long>(imported.front())}, -1), 0);
    const QString file = f.metaDataFile("DEMO");
    f.stop();
    EXPECT_EQ(
        DriveLibraryFixture::shell(file, "SELECT group_concat(title) FROM List WHERE type = 2;"),
        QStringLiteral("Saturday"));
}

TEST(LibraryBrowsingTest, SessionHistoryListsStartWithTheUnnamedMarker)
{
    const QString name = QString::fromStdString(LibrarianController::sessionHistoryListName());
    ASSERT_TRUE(name.startsWith(QStringLiteral("%%%TITLE_NOT_EDITED%%%")));
    bool number = false;
    EXPECT_GT(name.mid(22).toLongLong(&number), 1600000000LL);
    EXPECT_TRUE(number);
}
