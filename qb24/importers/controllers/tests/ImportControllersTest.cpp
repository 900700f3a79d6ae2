// The integration controllers over the real job controller and a real drive library: the path
// preference followed, an import queued and followed to its end (with the album-art pass after
// it), a missing file announced without a job, the wait for the start-up, the iTunes fallback
// file and path change, Traktor's version refusal, and Serato's stop trigger.
#include "DriveFixture.h"

#include "importers/controllers/ITunesControllerXml.h"
#include "importers/controllers/RekordBoxController.h"
#include "importers/controllers/RekordBoxImportJobController.h"
#include "importers/controllers/SeratoController.h"
#include "importers/controllers/TraktorController.h"
#include "importers/jobs/ForeignLibraryUpdateJob.h"
#include "importers/jobs/SeratoUpdateJob.h"
#include "importers/tests/fixtures/ITunesPlistWriter.h"
#include "importers/tests/fixtures/NmlWriter.h"
#include "importers/tests/fixtures/PdbWriter.h"
#include "importers/rekordbox/PDBReader.h"
#include "importers/tests/fixtures/SeratoLibraryWriter.h"
#include "importers/tests/fixtures/WavWriter.h"
#include "librarian/EDatabaseType.h"
#include "librarian/TrackCollection.h"
#include "library/jobs/JobController.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/RefcountedStateNode.h"
#include "testsupport/EventLoopWait.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace qbfixtures;

class ImportControllers : public ::testing::Test
{
protected:
    ImportControllers()
        : translators(new BrellixTranslatorFactory), map(new BrellixStateMap(translators.get())),
          root(QString::fromStdString(drives.drive("DJDRIVE")))
    {
        map->setIdleThread(QThread::currentThreadId());
        librarianNode = zul::make_ref<RefcountedStateNode>(nullptr, "Librarian", map.get());
        jobs = zul::make_ref<JobController>(map.get());
        drives.mainDatabase("DJDRIVE");
        for (int kind : {librarian::TraktorDatabase, librarian::ITunesDatabase})
            drives.librarian().setSingleDatabase(kind, drives.databaseOfKind("DJDRIVE", kind));
        EXPECT_TRUE(WavWriter::write(root + QStringLiteral("/Music/a.wav"), 44100));
    }
    ~ImportControllers() override
    {
        // The job controller waits for its workers before the controllers go.
        jobs.reset();
        for (const zul::refptr<StateNode>& node : controllers)
            node->detach();
    }

    template <class C>
    zul::refptr<C> make()
    {
        auto controller = zul::make_ref<C>(librarianNode.get(), map.get(),
                                           drives.fixture.librarian, zul::weakptr<JobController>(jobs));
        controller->setAlbumArtJobStarter([this] { ++albumArtJobs; });
        controllers.push_back(zul::refptr<StateNode>(controller.get()));
        return controller;
    }

    void setPath(const char* preference, const QString& path)
    {
        map->getProperty(preference)->setState(State::makeString(path));
    }

    QString writeNml(int version = 19)
    {
        NmlWriter nml;
        nml.version = version;
        NmlWriter::Entry entry;
        entry.volume = QStringLiteral("DJDRIVE");
        entry.dir = NmlWriter::traktorDir({QStringLiteral("Music")});
        entry.file = QStringLiteral("a.wav");
        nml.entries.push_back(entry);
        const QString path = QString::fromStdString(drives.fixture.path("collection.nml"));
        EXPECT_TRUE(nml.write(path));
        return path;
    }

    static void processEventPasses()
    {
        for (int pass = 0; pass < 20; ++pass)
            QCoreApplication::processEvents();
    }

    bool waitForEnd(IntegrationController& controller, QSignalSpy& changes)
    {
        return qbtest::processEventsUntil(
            [&] { return changes.size() >= 2 && !controller.isUpdatingDatabase(); }, 30000);
    }

    size_t tracksOf(int kind) { return drives.librarian().getSingleDatabase(kind)->getAllTracks()->size(); }

    drivetest::DriveFixture drives;
    zul::refptr<TranslatorFactory> translators;
    zul::refptr<StateMap> map;
    QString root;
    zul::refptr<RefcountedStateNode> librarianNode;
    zul::refptr<JobController> jobs;
    std::vector<zul::refptr<StateNode>> controllers;
    int albumArtJobs = 0;
};

TEST_F(ImportControllers, TraktorImportsOnceTheStartUpIsCompleteAndReportsItsEnd)
{
    auto traktor = make<TraktorController>();
    QSignalSpy changes(traktor.get(), &IntegrationController::isUpdatingDatabaseChanged);
    QSignalSpy notFound(traktor.get(), &FileImportController::databaseFileNotFound);

    traktor->updateDatabase();
    EXPECT_EQ(notFound.size(), 0) << "an empty path does nothing";
    setPath("/Client/Preferences/TraktorNmlPath",
            QString::fromStdString(drives.fixture.path("missing.nml")));
    traktor->updateDatabase();
    EXPECT_EQ(notFound.size(), 1);
    EXPECT_EQ(jobs->jobCount(), 0);

    const QString nml = writeNml();
    setPath("/Client/Preferences/TraktorNmlPath", nml + QStringLiteral("/."));
    EXPECT_EQ(traktor->databasePath(), nml) << "the path is kept cleaned";
    traktor->updateDatabase();
    // Waiting for the start-up: the request is kept, no job is queued.
    processEventPasses();
    EXPECT_EQ(jobs->jobCount(), 0);
    traktor->setStartupComplete(true);
    ASSERT_TRUE(waitForEnd(*traktor, changes));
    EXPECT_TRUE(changes.at(0).at(0).toBool());
    EXPECT_FALSE(changes.at(1).at(0).toBool());
    EXPECT_EQ(traktor->currentJob()->status(), ThreadWeaver::JobInterface::Status_Success);
    EXPECT_EQ(tracksOf(librarian::TraktorDatabase), 1u);
    EXPECT_EQ(albumArtJobs, 1);

    // A collection of version 18 is refused and announced.
    QSignalSpy versionErrors(traktor.get(), &TraktorController::versionError);
    writeNml(18);
    traktor->updateDatabase();
    ASSERT_TRUE(qbtest::processEventsUntil([&] { return changes.size() >= 4 && !traktor->isUpdatingDatabase(); }, 30000));
    EXPECT_EQ(versionErrors.size(), 1);
    EXPECT_EQ(tracksOf(librarian::TraktorDatabase), 1u) << "the refused file changed nothing";
}

TEST_F(ImportControllers, ITunesFindsItsListBesideTheNamedFileAndFollowsPathChanges)
{
    ITunesPlistWriter plist;
    plist.tracks.push_back(
        {{QStringLiteral("Track ID"), ITunesPlistWriter::integer(1)},
         {QStringLiteral("Location"),
          ITunesPlistWriter::string(ITunesPlistWriter::location(root + QStringLiteral("/Music/a.wav")))}});
    ASSERT_TRUE(plist.write(QString::fromStdString(drives.fixture.path("iTunes Library.xml"))));
    map->getProperty("/Client/SupportedFileTypes")
        ->setState(State::makeStringList({QStringLiteral(".wav")}));

    auto itunes = make<ITunesControllerXml>();
    itunes->setStartupComplete(true);
    QSignalSpy changes(itunes.get(), &IntegrationController::isUpdatingDatabaseChanged);
    setPath("/Client/Preferences/ITunesLibraryXmlPath",
            QString::fromStdString(drives.fixture.path("old.xml")));
    EXPECT_EQ(jobs->jobCount(), 0) << "the first path starts nothing";
    processEventPasses();
    EXPECT_EQ(changes.size(), 0);

    // A new path naming no file: the folder's "iTunes Library.xml" is imported.
    setPath("/Client/Preferences/ITunesLibraryXmlPath",
            QString::fromStdString(drives.fixture.path("renamed.xml")));
    ASSERT_TRUE(waitForEnd(*itunes, changes));
    EXPECT_EQ(tracksOf(librarian::ITunesDatabase), 1u);

    // A damaged list fails, and the failure is announced.
    QSignalSpy failures(itunes.get(), &ITunesControllerXml::databaseParseFailed);
    ASSERT_TRUE(QFile::resize(QString::fromStdString(drives.fixture.path("iTunes Library.xml")), 40));
    itunes->updateDatabase();
    ASSERT_TRUE(qbtest::processEventsUntil([&] { return failures.size() == 1 && !itunes->isUpdatingDatabase(); }, 30000));
    EXPECT_EQ(tracksOf(librarian::ITunesDatabase), 1u);
}

TEST_F(ImportControllers, SeratoWaitsForTheStartUpAndItsTriggerStopsAndReadsOffAgain)
{
    SeratoLibraryWriter::Track track;
    track.path = QStringLiteral("Music/a.wav");
    track.title = QStringLiteral("A");
    ASSERT_TRUE(SeratoLibraryWriter::writeDatabase(root, SeratoLibraryWriter::database({track})));
    auto serato = make<SeratoController>();
    QSignalSpy changes(serato.get(), &IntegrationController::isUpdatingDatabaseChanged);
    serato->updateDatabase();
    EXPECT_EQ(jobs->jobCount(), 0) << "ignored before the start-up is complete";

    serato->setStartupComplete(true);
    serato->updateDatabase();
    ASSERT_TRUE(waitForEnd(*serato, changes));
    EXPECT_EQ(drives.librarian().getPerDeviceDatabase(root.toStdString())->getAllTracks()->size(),
              1u);
    EXPECT_EQ(albumArtJobs, 1);

    const zul::refptr<Property> stop = map->findProperty("/Librarian/Serato/StopRefreshing");
    ASSERT_TRUE(stop);
    stop->translatorAs<TwoStateTranslator>()->setState(true);
    EXPECT_FALSE(stop->translatorAs<TwoStateTranslator>()->state()) << "reads off again";
}

TEST_F(ImportControllers, DeviceExportOfferedWhenNewImportedOnceAndNotOfferedAgain)
{
    const auto writeExport = [this](quint32 counter) {
        PdbWriter pdb;
        pdb.counter = counter;
        EXPECT_TRUE(WavWriter::write(root + QStringLiteral("/Contents/t.wav"), 48000));
        PdbWriter::Track track;
        track.id = 1;
        track.title = PdbWriter::string(QStringLiteral("T"));
        track.filePath = PdbWriter::string(QStringLiteral("/Contents/t.wav"));
        pdb.addRow(PDBReader::Tracks, PdbWriter::trackRow(track));
        ASSERT_TRUE(pdb.write(root));
    };
    writeExport(5);
    auto controller = zul::make_ref<RekordBoxImportJobController>(
        librarianNode.get(), map.get(), drives.fixture.librarian, zul::weakptr<JobController>(jobs));
    controllers.push_back(zul::refptr<StateNode>(controller.get()));
    QStringList blocked;
    QStringList allowed;
    int refreshes = 0;
    controller->setDriveHooks({[&](const QString& p) { blocked << p; },
                               [&](const QString& p) { allowed << p; },
                               [](const QString&) { return QStringLiteral("USB stick"); },
                               [&] { ++refreshes; }});
    QSignalSpy requests(controller.get(), &RekordBoxImportJobController::requestChanged);
    QSignalSpy states(controller.get(), &RekordBoxImportJobController::jobStateChanged);
    QSignalSpy finished(controller.get(), &RekordBoxImportJobController::finished);

    // Held back while the user interface asks so, then checked in order.
    EXPECT_TRUE(controller->queueNotifications());
    controller->queueImportRequest(root);
    EXPECT_EQ(requests.size(), 0);
    controller->setQueueNotifications(false);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.at(0).at(0).toString(), root);
    EXPECT_FALSE(controller->wasRekordBoxDatabaseImportedBefore(root));

    controller->start(root);
    EXPECT_EQ(controller->currentlyProcessedDeviceName(), QStringLiteral("USB stick"));
    ASSERT_TRUE(qbtest::processEventsUntil([&] { return states.size() == 2; }, 30000));
    EXPECT_TRUE(states.at(0).at(0).toBool());
    EXPECT_FALSE(states.at(1).at(0).toBool());
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(blocked, QStringList{root});
    EXPECT_EQ(allowed, QStringList{root});
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(controller->progress(), 0.0);
    EXPECT_TRUE(controller->progressMessage().isEmpty());
    EXPECT_EQ(drives.mainDatabase("DJDRIVE")->getAllTracks()->size(), 1u);
    EXPECT_EQ(controller->storedReadCounter(root), 5);

    // The imported export is not offered again; a new export from Rekordbox is.
    controller->checkImportRequest(root);
    EXPECT_EQ(requests.size(), 1);
    writeExport(6);
    controller->checkImportRequest(root);
    EXPECT_EQ(requests.size(), 2);

    // Equal progress values are announced once.
    QSignalSpy progress(controller.get(), &RekordBoxImportJobController::progressChanged);
    controller->setProgress(0.5);
    controller->setProgress(0.5);
    EXPECT_EQ(progress.size(), 1);
}

} // namespace
