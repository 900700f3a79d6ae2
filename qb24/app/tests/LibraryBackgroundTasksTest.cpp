// The library tasks of the serial thread pool on real library files of drive folders: looking a
// track up, saving it (also when its drive left the library meanwhile), recording plays in
// history lists, removing a stored analysis, renaming lists on one drive and on all of them (the
// drives renamed before a failure get the old title back), and compacting every database file;
// each answers its empty result once the librarian is gone.
#include "../../library/tests/DriveLibraryFixture.h"

#include "app/LibraryBackgroundTasks.h"
#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/Device.h"
#include "librarian/EListType.h"
#include "librarian/Librarian.h"
#include "librarian/List.h"
#include "librarian/PerformanceData.h"
#include "librarian/Track.h"
#include "library/LibrarianController.h"
#include "testsupport/LogCapture.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

using librarytest::DriveLibraryFixture;

namespace {

class LibraryBackgroundTasksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        open();
        ASSERT_TRUE(database);
        auto lease = database->getMetaDataConnection();
        ASSERT_TRUE(lease);
        for (int i = 1; i <= 3; ++i) {
            auto track = librarian::Track::create();
            track->path.setValue("Music/" + std::to_string(i) + ".mp3");
            track->filename.setValue(std::to_string(i) + ".mp3");
            track->title.setValue("Track " + std::to_string(i));
            ASSERT_EQ(track->insert(*lease), 0);
            ids.push_back(track->getUniversalId());
        }
    }
    // A fresh librarian over the drive's files.
    void open()
    {
        database.reset();
        f.start();
        database = f.librarian->getOrCreateDatabaseForDatabaseRootPath(
            f.makeDrive(QStringLiteral("USB")).toStdString());
    }
    // The title the files hold for the row with local id `id`, as a new librarian reads it.
    std::string storedTitle(long long id)
    {
        open();
        const auto lease = database ? database->getMetaDataConnection() : nullptr;
        librarian::Track track;
        if (!lease || librarian::Track::loadById(id, *lease, track) != 0)
            return "<no track>";
        return track.title.getValue();
    }
    QString metaFile() const
    {
        return f.drive(QStringLiteral("USB")) + QStringLiteral("/Korvel Library/m.db");
    }
    std::weak_ptr<librarian::Librarian> weak() const { return f.librarian; }
    // Rows of a query on the drive's meta-data file, joined by "|" per column and "," per row.
    QString query(const QString& driveName, const QString& select) const
    {
        return DriveLibraryFixture::shell(
            f.drive(driveName) + QStringLiteral("/Korvel Library/m.db"),
            QStringLiteral("SELECT group_concat(x, ',') FROM (%1);").arg(select));
    }
    // Makes the playlists at these paths (names separated by "/") in the database.
    static void makePlaylists(const std::shared_ptr<librarian::Database>& into,
                              const QStringList& paths)
    {
        for (const QString& path : paths) {
            std::vector<std::string> names;
            for (const QString& name : path.split(QLatin1Char('/')))
                names.push_back(name.toStdString());
            librarian::List list;
            ASSERT_EQ(into->getOrCreateListByPath(librarian::Playlist, names, false, -1, list), 0)
                << path.toStdString();
        }
    }
    QString playlistPaths(const QString& driveName) const
    {
        return query(driveName, QStringLiteral("SELECT title || '|' || path AS x FROM List "
                                               "WHERE type = 1 ORDER BY path"));
    }

    DriveLibraryFixture f;
    std::shared_ptr<librarian::Database> database;
    std::vector<long long> ids;
};

} // namespace

TEST_F(LibraryBackgroundTasksTest, LooksUpAndSavesTracksThroughTheSerialPool)
{
    const auto found = librarytasks::startLookUpTrack(weak(), ids[1]).result();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->title.getValue(), "Track 2");
    EXPECT_FALSE(librarytasks::lookUpTrack(weak(), 999999));

    found->title.setValue("Renamed");
    EXPECT_EQ(librarytasks::startSaveTrack(weak(), found, librarytasks::SaveNotify).result(),
              found);
    EXPECT_FALSE(librarytasks::saveTrack(weak(), nullptr, 0));
    EXPECT_EQ(storedTitle(found->id.getValue()), "Renamed");
}

TEST_F(LibraryBackgroundTasksTest, SavingATrackWhoseDriveLeftFails)
{
    auto track = librarytasks::lookUpTrack(weak(), ids[0]);
    ASSERT_TRUE(track);
    track->title.setValue("Never written");
    ASSERT_TRUE(f.librarian->removeDeviceForPath(f.drive(QStringLiteral("USB")).toStdString()) ==
                    0 ||
                !f.librarian->getDeviceForPath(f.drive(QStringLiteral("USB")).toStdString()));
    database.reset();
    qbtest::LogCapture log;
    EXPECT_FALSE(librarytasks::saveTrack(weak(), track, 0));
    EXPECT_TRUE(log.containsWarning(QStringLiteral("its database is gone")));
    EXPECT_EQ(storedTitle(track->id.getValue()), "Track 1");
}

TEST_F(LibraryBackgroundTasksTest, CleanUpCompactsEveryDatabaseFile)
{
    // Free pages in the meta-data file: a table filled and dropped again.
    auto lease = database->getMetaDataConnection();
    ASSERT_EQ(lease->execute("CREATE TABLE Junk(x BLOB);", {}), 0);
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(lease->execute("INSERT INTO Junk VALUES (zeroblob(65536));", {}), 0);
    ASSERT_EQ(lease->execute("DROP TABLE Junk;", {}), 0);
    lease.reset();
    ASSERT_GT(
        DriveLibraryFixture::shell(metaFile(), QStringLiteral("PRAGMA freelist_count;")).toInt(),
        100);

    EXPECT_TRUE(librarytasks::startCleanUpDatabases(weak()).result());
    EXPECT_EQ(DriveLibraryFixture::shell(metaFile(), QStringLiteral("PRAGMA freelist_count;")),
              QStringLiteral("0"));
    EXPECT_EQ(DriveLibraryFixture::integrity(metaFile()), QStringLiteral("ok"));
}

TEST_F(LibraryBackgroundTasksTest, CleanUpThenEmptyingAListRunOneAfterTheOtherAndBothAnswer)
{
    makePlaylists(database, {QStringLiteral("Set")});
    const std::vector<std::shared_ptr<librarian::List>> lists =
        database->getListsOfType(librarian::Playlist, 1);
    ASSERT_EQ(lists.size(), 1u);
    for (long long id : ids)
        ASSERT_EQ(lists.front()->appendTrackByUniversalId(id, 0), 0);
    const QString entries = QStringLiteral("SELECT COUNT(*) AS x FROM ListTrackList");
    ASSERT_EQ(query(QStringLiteral("USB"), entries), QStringLiteral("3"));

    // Started in quick succession: the pool's one worker runs them in that order.
    QList<QString> order;
    QFutureWatcher<bool> cleanUp;
    QFutureWatcher<bool> clear;
    QObject::connect(&cleanUp, &QFutureWatcher<bool>::finished, [&] { order << "clean-up"; });
    QObject::connect(&clear, &QFutureWatcher<bool>::finished, [&] { order << "clear"; });
    cleanUp.setFuture(librarytasks::startCleanUpDatabases(weak()));
    clear.setFuture(librarytasks::startClearList(lists.front()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() == 2; }, 30000));
    EXPECT_EQ(order, (QList<QString>{"clean-up", "clear"}));
    EXPECT_TRUE(cleanUp.result());
    EXPECT_TRUE(clear.result());
    EXPECT_EQ(query(QStringLiteral("USB"), entries), QStringLiteral("0"));

    // No list shown: nothing to empty. A move the list refuses (it has no collection), and one
    // with no list or a negative destination: -1.
    EXPECT_FALSE(librarytasks::startClearList(nullptr).result());
    EXPECT_EQ(librarytasks::startMoveTracksByIndex(lists.front(), {{0, 1}}, 2).result(), -1);
    EXPECT_EQ(librarytasks::startMoveTracksByIndex(nullptr, {{0, 1}}, 2).result(), -1);
    EXPECT_EQ(librarytasks::startMoveTracksByIndex(lists.front(), {{0, 1}}, -1).result(), -1);
}

TEST_F(LibraryBackgroundTasksTest, PlaysGoIntoTheHistoryListOfTheTracksDatabase)
{
    auto track = librarytasks::lookUpTrack(weak(), ids[0]);
    ASSERT_TRUE(track);
    {
        qbtest::LogCapture log;
        EXPECT_FALSE(librarytasks::startAddHistoryEntry(weak(), track, 1000).result());
        EXPECT_TRUE(log.containsWarning(
            QStringLiteral("Failed addTrackToCurrentHistorylistOfTracksDevice errorCode: 60")));
        EXPECT_FALSE(librarytasks::addHistoryEntry(weak(), nullptr, 1000));
    }
    f.librarian->setCurrentDevice(
        f.librarian->getDeviceForPath(f.drive(QStringLiteral("USB")).toStdString()));
    ASSERT_EQ(f.librarian->createHistoryListForCurrentSession("History 1"), 0);
    ASSERT_EQ(database->getCurrentHistoryList(), f.librarian->getCurrentSessionHistoryList());
    EXPECT_TRUE(librarytasks::addHistoryEntry(weak(), track, 1000));
    EXPECT_TRUE(librarytasks::addHistoryEntry(weak(), track, 2000));
    EXPECT_EQ(query(QStringLiteral("USB"),
                    QStringLiteral("SELECT l.title || '|' || e.trackId AS x FROM ListTrackList e "
                                   "JOIN List l ON l.id = e.listId AND l.type = e.listType "
                                   "ORDER BY e.id")),
              QStringLiteral("History 1|%1,History 1|%1").arg(track->id.getValue()));

    // The track's drive left the library: its database is gone.
    const std::string usb = f.drive(QStringLiteral("USB")).toStdString();
    f.librarian->removeDeviceForPath(usb);
    f.librarian->setCurrentDevice(nullptr);
    ASSERT_FALSE(f.librarian->getDeviceForPath(usb));
    database.reset();
    ASSERT_FALSE(track->getDatabase());
    qbtest::LogCapture log;
    EXPECT_FALSE(librarytasks::addHistoryEntry(weak(), track, 3000));
    EXPECT_TRUE(log.containsWarning(QStringLiteral("errorCode: 12")));
}

TEST_F(LibraryBackgroundTasksTest, AHistoryListIsMadeOnlyWhenTheStarterMayCreateOne)
{
    f.librarian->setCurrentDevice(
        f.librarian->getDeviceForPath(f.drive(QStringLiteral("USB")).toStdString()));
    auto first = librarytasks::lookUpTrack(weak(), ids[0]);
    auto second = librarytasks::lookUpTrack(weak(), ids[1]);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(librarytasks::addToHistoryList(weak(), first, 10, nullptr));
    EXPECT_EQ(query(QStringLiteral("USB"), QStringLiteral("SELECT title AS x FROM List")),
              QString());

    QObject creator;
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    EXPECT_TRUE(librarytasks::startAddToHistoryList(weak(), first, 10, &creator).result());
    EXPECT_TRUE(librarytasks::addToHistoryList(weak(), second, 20, &creator));
    const QString lists =
        query(QStringLiteral("USB"), QStringLiteral("SELECT title || '|' || type AS x FROM List"));
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^%%%TITLE_NOT_EDITED%%%(\\d+)\\|2$")).match(lists);
    ASSERT_TRUE(match.hasMatch()) << lists.toStdString();
    EXPECT_GE(match.captured(1).toLongLong(), before);
    EXPECT_LE(match.captured(1).toLongLong(), QDateTime::currentSecsSinceEpoch());
    EXPECT_EQ(query(QStringLiteral("USB"),
                    QStringLiteral("SELECT trackId AS x FROM ListTrackList ORDER BY id")),
              QStringLiteral("%1,%2").arg(first->id.getValue()).arg(second->id.getValue()));
}

TEST_F(LibraryBackgroundTasksTest, AStoredAnalysisIsRemovedWithTheTracksFlag)
{
    auto track = librarytasks::lookUpTrack(weak(), ids[2]);
    ASSERT_TRUE(track);
    // Without a stored performance-data row there is nothing to remove.
    EXPECT_FALSE(librarytasks::savePerformanceAndMetaData(weak(), track));

    librarian::PerformanceData row;
    row.id.setValue(track->id.getValue());
    row.isAnalyzed.setValue(true);
    row.beatData.setValue(librarian::Blob{1, 2, 3});
    row.quickCues.setValue(librarian::Blob{4});
    ASSERT_EQ(row.save(*database->getPerformanceDataConnection()), 0);
    track->analyzed.setValue(true);
    track->title.setValue("Analysed");
    EXPECT_EQ(librarytasks::startSavePerformanceAndMetaData(weak(), track).result(), track);
    const QString performanceFile =
        f.drive(QStringLiteral("USB")) + QStringLiteral("/Korvel Library/p.db");
    // The analysis goes, the cues stay.
    EXPECT_EQ(DriveLibraryFixture::shell(
                  performanceFile,
                  QStringLiteral("SELECT isAnalyzed || '|' || (beatData IS NULL) || '|' || "
                                 "hex(quickCues) FROM PerformanceData WHERE id = %1;")
                      .arg(track->id.getValue()))
                  .toStdString(),
              "0|1|04");
    EXPECT_EQ(storedTitle(track->id.getValue()), "Analysed");
    librarian::Track stored;
    ASSERT_EQ(librarian::Track::loadById(track->id.getValue(), *database->getMetaDataConnection(),
                                         stored),
              0);
    EXPECT_FALSE(stored.analyzed.getValue());
}

TEST_F(LibraryBackgroundTasksTest, ListsAreRenamedOnOneDrive)
{
    makePlaylists(database, {QStringLiteral("A/B/D"), QStringLiteral("A/BX")});
    const QString usb = f.drive(QStringLiteral("USB"));
    const QStringList path{QStringLiteral("A"), QStringLiteral("B")};
    const QString before = playlistPaths(QStringLiteral("USB"));

    // Refused before anything is written: no path, no such drive, a title the path rules refuse.
    EXPECT_EQ(librarytasks::renameListOnDevice(weak(), librarian::Playlist, {}, usb,
                                               QStringLiteral("C"), 1),
              ListInformation());
    EXPECT_EQ(librarytasks::renameListOnDevice(weak(), librarian::Playlist, path,
                                               f.drive(QStringLiteral("Other")),
                                               QStringLiteral("C"), 1),
              ListInformation());
    EXPECT_EQ(librarytasks::renameListOnDevice(weak(), librarian::Playlist, path, usb,
                                               QStringLiteral("C;D"), 1),
              ListInformation());
    EXPECT_EQ(playlistPaths(QStringLiteral("USB")), before);

    const ListInformation result =
        librarytasks::startRenameListOnDevice(weak(), librarian::Playlist, path, usb,
                                              QStringLiteral("C"), 1)
            .result();
    EXPECT_EQ(result, (ListInformation{true, usb, path, QStringLiteral("C")}));
    EXPECT_EQ(playlistPaths(QStringLiteral("USB")),
              QStringLiteral("A|A;,BX|A;BX;,C|A;C;,D|A;C;D;"));
}

TEST_F(LibraryBackgroundTasksTest, ListsAreRenamedOnAllDrivesOrOnNone)
{
    auto second = f.librarian->getOrCreateDatabaseForDatabaseRootPath(
        f.makeDrive(QStringLiteral("USB2")).toStdString());
    ASSERT_TRUE(second);
    makePlaylists(database, {QStringLiteral("A/B")});
    makePlaylists(second, {QStringLiteral("A/B")});
    const QStringList path{QStringLiteral("A"), QStringLiteral("B")};

    EXPECT_EQ(librarytasks::startRenameListOnAllDevices(weak(), librarian::Playlist, path,
                                                        QStringLiteral("C"), 1)
                  .result(),
              (ListInformation{true, QString::fromUtf8("\u00AE\u00A9Collection\u00A9\u00AE"), path,
                               QStringLiteral("C")}));
    for (const QString& drive : {QStringLiteral("USB"), QStringLiteral("USB2")})
        EXPECT_EQ(playlistPaths(drive), QStringLiteral("A|A;,C|A;C;")) << drive.toStdString();
    EXPECT_EQ(librarytasks::renameListOnAllDevices(weak(), librarian::Playlist, {},
                                                   QStringLiteral("E"), 1),
              ListInformation());

    // The drive renamed last refuses every change of its lists: the earlier one is renamed back.
    const std::vector<std::weak_ptr<librarian::Device>> devices = f.librarian->getDevices();
    ASSERT_EQ(devices.size(), 2u);
    const QString last = QString::fromStdString(devices.back().lock()->rootPath());
    const QString lastName = last.section(QLatin1Char('/'), -1);
    const QString firstName =
        lastName == QStringLiteral("USB") ? QStringLiteral("USB2") : QStringLiteral("USB");
    ASSERT_TRUE(DriveLibraryFixture::shell(
                    last + QStringLiteral("/Korvel Library/m.db"),
                    QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON List BEGIN "
                                   "SELECT RAISE(ABORT, 'read only'); END; SELECT 'ok';")) ==
                QStringLiteral("ok"));
    qbtest::LogCapture log;
    EXPECT_EQ(librarytasks::renameListOnAllDevices(weak(), librarian::Playlist,
                                                   {QStringLiteral("A"), QStringLiteral("C")},
                                                   QStringLiteral("E"), 1),
              ListInformation());
    EXPECT_TRUE(log.containsWarning(QStringLiteral("Failed to rename list on")));
    EXPECT_EQ(playlistPaths(firstName), QStringLiteral("A|A;,C|A;C;"));
    EXPECT_EQ(playlistPaths(lastName), QStringLiteral("A|A;,C|A;C;"));
}

TEST_F(LibraryBackgroundTasksTest, WithoutLibrarianEveryTaskAnswersEmpty)
{
    auto track = librarytasks::lookUpTrack(weak(), ids[0]);
    ASSERT_TRUE(track);
    const std::weak_ptr<librarian::Librarian> gone = weak();
    database.reset();
    f.stop();
    ASSERT_TRUE(gone.expired());
    EXPECT_FALSE(librarytasks::lookUpTrack(gone, ids[0]));
    EXPECT_FALSE(librarytasks::saveTrack(gone, track, 0));
    EXPECT_FALSE(librarytasks::cleanUpDatabases(gone));
    QObject creator;
    EXPECT_FALSE(librarytasks::addHistoryEntry(gone, track, 1));
    EXPECT_FALSE(librarytasks::addToHistoryList(gone, track, 1, &creator));
    EXPECT_FALSE(librarytasks::savePerformanceAndMetaData(gone, track));
    EXPECT_EQ(librarytasks::renameListOnDevice(gone, librarian::Playlist, {QStringLiteral("A")},
                                               QStringLiteral("/"), QStringLiteral("B"), 1),
              ListInformation());
    EXPECT_EQ(librarytasks::renameListOnAllDevices(gone, librarian::Playlist, {QStringLiteral("A")},
                                                   QStringLiteral("B"), 1),
              ListInformation());
}

TEST(LibraryCleanUp, ALibrarianWithoutDrivesIsClean)
{
    DriveLibraryFixture f;
    f.start();
    EXPECT_TRUE(librarytasks::cleanUpDatabases(f.librarian));
}

// "/Client/Librarian" runs the clean-up through the program's starter and hears its answer on its
// own thread; two requests before the first answer make two runs and one change of the flag.
TEST_F(LibraryBackgroundTasksTest, TheLibraryControllerStartsTheCleanUpAndHearsItsAnswer)
{
    LibrarianController* controller = f.controller.get();
    ASSERT_TRUE(controller);
    QSignalSpy progress(controller, &LibrarianController::isCleanupDatabasesInProgressChanged);
    QSignalSpy failure(controller, &LibrarianController::failureWhileOptimizingDatabases);

    // Without the program's starter the clean-up fails at once.
    LibraryTaskStarters::install({});
    {
        qbtest::LogCapture log;
        controller->cleanupDatabases();
        EXPECT_TRUE(controller->isCleanupDatabasesInProgress());
        ASSERT_TRUE(failure.wait(10000));
        EXPECT_TRUE(log.containsWarning(QStringLiteral("Failure while optimizing databases")));
    }
    EXPECT_FALSE(controller->isCleanupDatabasesInProgress());
    EXPECT_EQ(progress.count(), 2);

    int runs = 0;
    QList<QFuture<bool>> started;
    LibraryTaskStarters starters;
    starters.cleanUpDatabases = [&runs, &started](std::weak_ptr<librarian::Librarian> library) {
        ++runs;
        started.append(librarytasks::startCleanUpDatabases(std::move(library)));
        return started.last();
    };
    LibraryTaskStarters::install(starters);
    progress.clear();
    failure.clear();
    controller->cleanupDatabases();
    controller->cleanupDatabases();
    EXPECT_EQ(progress.count(), 1);
    EXPECT_EQ(runs, 2);
    ASSERT_TRUE(progress.wait(10000));
    EXPECT_FALSE(controller->isCleanupDatabasesInProgress());
    // Both runs end before the library they work on goes with the fixture.
    for (QFuture<bool>& run : started)
        run.waitForFinished();
    QCoreApplication::processEvents();
    EXPECT_EQ(failure.count(), 0);

    // A failed run is announced.
    starters.cleanUpDatabases = [](std::weak_ptr<librarian::Librarian>) {
        return QtConcurrent::run([] { return false; });
    };
    LibraryTaskStarters::install(starters);
    controller->cleanupDatabases();
    ASSERT_TRUE(failure.wait(10000));
    LibraryTaskStarters::install({});
}
