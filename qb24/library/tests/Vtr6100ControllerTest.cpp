// The VTR6100 drive controller on a real library: scans of a drive's unanalysed tracks run on the
// job controller (one per drive at a time; counting reports the number, listing fills the
// analysis queue), a finished scan leaves the registry so the next one starts, aborted scans
// still close their drive, and the decks' remembered paths decide which decks are unloaded (by a
// map of replaced paths, or by drive with whole path components).
#include "DriveLibraryFixture.h"

#include "librarian/Librarian.h"
#include "library/AddTracksJob.h"
#include "library/GetUnanalyzedFilesOfDeviceJob.h"
#include "library/jobs/JobController.h"
#include "library/jobs/JobEndBeacon.h"
#include "library/LibrarianController.h"
#include "library/Vtr6100Controller.h"
#include "statemap/tree/StateMap.h"
#include "statemap/translators/Int64ArrayTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "testsupport/EventLoopWait.h"

#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>

using librarytest::DriveLibraryFixture;

namespace {

class Vtr6100ControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(f.makeDemoDrive("DEMO"));
        f.makeDrive("EMPTY");
        f.configuration.emplace_back("VTR6100Support", QStringLiteral("True"));
        f.start(2);
        ASSERT_TRUE(f.waitForRegistered({f.drive("DEMO"), f.drive("EMPTY")}));
        vtr = f.controller->vtr6100Controller();
        ASSERT_NE(vtr, nullptr);
        for (int deck = 1; deck <= 2; ++deck) {
            property(deck, "Unload")->setState(State::makeActionTrigger("", "Unload"));
            property(deck, "TrackName")->setState(State::createEmptyString());
        }
    }

    Property* property(int deck, const char* name) const
    {
        return f.map->getProperty("/Didiro/Deck" + std::to_string(deck) + "/Track/" + name);
    }
    void setTrackName(int deck, const QString& path) const
    {
        zul::refptr<Property>(property(deck, "TrackName"))
            ->translatorAs<StringTranslator>()
            ->setString(path);
    }
    bool unloadFired(int deck) const
    {
        return zul::refptr<Property>(property(deck, "Unload"))
            ->translatorAs<TwoStateTranslator>()
            ->state();
    }
    void clearUnload() const
    {
        for (int deck = 1; deck <= 2; ++deck)
            zul::refptr<Property>(property(deck, "Unload"))
                ->translatorAs<TwoStateTranslator>()
                ->setState(false);
    }
    QVector<int64_t> importDemoTracks()
    {
        auto job = QSharedPointer<AddTracksJob>::create(
            QList<QUrl>{QUrl::fromLocalFile(f.drive("DEMO") + QStringLiteral("/Demo"))}, true,
            f.librarian, QString(), QString(), QString());
        job->setSupportedExtensions({".mp3", ".flac", ".wav"});
        EXPECT_TRUE(DriveLibraryFixture::waitForDone(
            f.jobs->enqueueJob(job, "Import tracks", "AddTracks")));
        QVector<int64_t> ids;
        for (qint64 id : job->importedIds())
            ids << int64_t(id);
        return ids;
    }
    bool waitForNoScans() const
    {
        return qbtest::processEventsUntil([this] { return vtr->scanCount() == 0; }, 20000);
    }

    DriveLibraryFixture f;
    Vtr6100Controller* vtr = nullptr;
};

TEST(Vtr6100ControllerConfiguration, OnlyAUnitConfiguredForItHasTheController)
{
    DriveLibraryFixture f;
    f.start(2);
    EXPECT_EQ(f.controller->vtr6100Controller(), nullptr);
    EXPECT_FALSE(f.controller->childListContains("vtr6100"));
    f.configuration.emplace_back("VTR6100Support", QStringLiteral("True"));
    f.start(4);
    Vtr6100Controller* vtr = f.controller->vtr6100Controller();
    ASSERT_NE(vtr, nullptr);
    EXPECT_EQ(f.controller->property("vtr6100Controller").value<QObject*>(), vtr);
    EXPECT_TRUE(f.controller->childListContains("vtr6100"));
    EXPECT_EQ(vtr->numberOfDecks(), 4);
    EXPECT_STREQ(vtr->metaObject()->className(), "Vtr6100Controller");
    EXPECT_EQ(vtr->qt_metacast("StateNode"), static_cast<void*>(static_cast<StateNode*>(vtr)));
    // No conversions in this system: never exporting, never updating, and a conversion end
    // report still announces the (unchanged) state.
    EXPECT_FALSE(vtr->isDriveExporting(f.drive("DEMO")));
    EXPECT_FALSE(vtr->property("isUpdatingVtrDatabase").toBool());
    QSignalSpy updating(vtr, &Vtr6100Controller::isUpdatingVtrDatabaseChanged);
    vtr->onConvertJobDone();
    vtr->onConvertJobDone();
    ASSERT_EQ(updating.size(), 2);
    EXPECT_FALSE(updating.at(1).at(0).toBool());
}

TEST_F(Vtr6100ControllerTest, ACountingScanRunsOncePerDriveAndReportsOnlyUnanalysedTracks)
{
    const QVector<int64_t> ids = importDemoTracks();
    ASSERT_EQ(ids.size(), 3);
    QSignalSpy counted(vtr, &Vtr6100Controller::unanalyzedVtrTracks);

    // A path inside the drive finds the drive's library; asking again while the scan runs
    // starts nothing more.
    vtr->checkIfDriveHaveUnalyzedTracks(f.drive("DEMO") + QStringLiteral("/Demo"));
    vtr->checkIfDriveHaveUnalyzedTracks(f.drive("DEMO"));
    EXPECT_EQ(vtr->scanCount(), 1);
    EXPECT_TRUE(vtr->isJobGettingListOfTracksToAnalyzeFromDevice(f.drive("DEMO")));
    EXPECT_FALSE(vtr->isJobGettingListOfTracksToAnalyzeFromDevice(f.drive("DEMO") + "/Demo"));
    ASSERT_TRUE(waitForNoScans());
    ASSERT_EQ(counted.size(), 1);
    EXPECT_EQ(counted.at(0).at(0).toString(), f.drive("DEMO"));
    EXPECT_EQ(counted.at(0).at(1).toInt(), 3);
    EXPECT_FALSE(vtr->isJobGettingListOfTracksToAnalyzeFromDevice(f.drive("DEMO")));

    // The ended scan left the registry: the next request scans again. A drive without
    // unanalysed tracks reports nothing; nothing is asked for an empty path or a path without
    // a library.
    vtr->checkIfDriveHaveUnalyzedTracks(f.drive("DEMO"));
    vtr->checkIfDriveHaveUnalyzedTracks(f.drive("EMPTY"));
    vtr->checkIfDriveHaveUnalyzedTracks(QString());
    vtr->checkIfDriveHaveUnalyzedTracks(f.root.filePath("elsewhere"));
    EXPECT_EQ(vtr->scanCount(), 2);
    ASSERT_TRUE(waitForNoScans());
    ASSERT_EQ(counted.size(), 2);
    EXPECT_EQ(counted.at(1).at(1).toInt(), 3);
}

TEST_F(Vtr6100ControllerTest, AListingScanSendsTheUnanalysedTracksToTheAnalysisQueue)
{
    const QVector<int64_t> ids = importDemoTracks();
    ASSERT_EQ(ids.size(), 3);
    Property* queue = f.map->getProperty("/Client/Librarian/Analyzer/AddTrackToAnalysisQueue");
    queue->setState(Int64ArrayTranslator::makeState({}));

    vtr->enqueueUnanalyzedFilesJob(f.drive("EMPTY"));
    ASSERT_TRUE(waitForNoScans());
    EXPECT_TRUE(
        zul::refptr<Property>(queue)->translatorAs<Int64ArrayTranslator>()->array().isEmpty());

    vtr->enqueueUnanalyzedFilesJob(f.drive("DEMO"));
    ASSERT_TRUE(waitForNoScans());
    QVector<int64_t> queued =
        zul::refptr<Property>(queue)->translatorAs<Int64ArrayTranslator>()->array();
    QVector<int64_t> expected = ids;
    std::sort(queued.begin(), queued.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(queued, expected);

    // An empty list sends nothing.
    vtr->startAnalysisJob({});
    EXPECT_EQ(zul::refptr<Property>(queue)->translatorAs<Int64ArrayTranslator>()->array().size(),
              3);
}

TEST_F(Vtr6100ControllerTest, AnAbortedScanStillClosesItsDrive)
{
    importDemoTracks();
    std::shared_ptr<librarian::Device> device =
        f.librarian->getDeviceForPath(f.drive("DEMO").toStdString());
    ASSERT_TRUE(device);
    for (bool countOnly : {true, false}) {
        auto job = QSharedPointer<GetUnanalyzedFilesOfDeviceJob>::create(device, countOnly);
        std::vector<std::string> finished;
        // Queued to this thread through the context object.
        QObject::connect(job.data(), &GetUnanalyzedFilesOfDeviceJob::pathOfDriveFinished, vtr,
                         [&finished](std::string path) { finished.push_back(path); });
        QSignalSpy counted(job.data(), &GetUnanalyzedFilesOfDeviceJob::numberToAnalyze);
        QSignalSpy listed(job.data(), &GetUnanalyzedFilesOfDeviceJob::tracksToAnalyze);
        job->requestAbort();
        ASSERT_TRUE(DriveLibraryFixture::waitForDone(f.jobs->enqueueJob(job, "Scan")));
        ASSERT_TRUE(qbtest::processEventsUntil([&] { return finished.size() == 1; }));
        EXPECT_EQ(finished.at(0), f.drive("DEMO").toStdString());
        EXPECT_TRUE(counted.isEmpty());
        EXPECT_TRUE(listed.isEmpty());
        EXPECT_FALSE(job->isRunning());
        EXPECT_EQ(job->status(), ThreadWeaver::JobInterface::Status_Aborted);
    }
    // Not aborted: the count comes before the end, and the job says it found tracks.
    auto job = QSharedPointer<GetUnanalyzedFilesOfDeviceJob>::create(device, true);
    std::vector<std::string> order;
    QObject::connect(
        job.data(), &GetUnanalyzedFilesOfDeviceJob::numberToAnalyze, vtr,
        [&order](std::string, int n) { order.push_back("count " + std::to_string(n)); });
    QObject::connect(job.data(), &GetUnanalyzedFilesOfDeviceJob::pathOfDriveFinished, vtr,
                     [&order](std::string) { order.push_back("end"); });
    ASSERT_TRUE(DriveLibraryFixture::waitForDone(f.jobs->enqueueJob(job, "Scan")));
    ASSERT_TRUE(qbtest::processEventsUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"count 3", "end"}));
    EXPECT_TRUE(job->found());
    EXPECT_EQ(job->status(), ThreadWeaver::JobInterface::Status_Success);
}

TEST_F(Vtr6100ControllerTest, DecksOnADriveAreUnloadedByWholePathComponents)
{
    const QString drive = f.drive("DEMO");
    setTrackName(1, drive + QStringLiteral("/Demo/a.wav"));
    setTrackName(2, drive + QStringLiteral("X/b.wav"));
    ASSERT_EQ(vtr->rememberedTrackPath(1), drive + QStringLiteral("/Demo/a.wav"));

    struct Case
    {
        QString drive;
        bool deck1;
        bool deck2;
    };
    const Case cases[] = {
        {drive, true, false},
        {drive + QStringLiteral("/"), true, false},
        {drive + QStringLiteral("X"), false, true},
        {drive.left(drive.size() - 1), false, false}, // a prefix of the name only
        {f.media(), true, true},
        {QStringLiteral("/"), true, true},
        {QString(), false, false},
    };
    for (const Case& c : cases) {
        clearUnload();
        vtr->unloadDecksByDrive(c.drive);
        EXPECT_EQ(unloadFired(1), c.deck1) << c.drive.toStdString();
        EXPECT_EQ(unloadFired(2), c.deck2) << c.drive.toStdString();
    }
    // Unloading by drive keeps following the decks' tracks.
    setTrackName(1, QStringLiteral("/elsewhere/c.wav"));
    EXPECT_EQ(vtr->rememberedTrackPath(1), QStringLiteral("/elsewhere/c.wav"));
}

TEST_F(Vtr6100ControllerTest, AReplacedPathIsKeptAndOnlyMatchingDecksAreUnloaded)
{
    setTrackName(1, QStringLiteral("/media/DEMO/old.wav"));
    setTrackName(2, QStringLiteral("/media/DEMO/other.wav"));
    clearUnload();
    QMap<QString, QString> replaced;
    replaced.insert(QStringLiteral("/media/DEMO/old.wav"), QStringLiteral("/media/DEMO/new.wav"));
    replaced.insert(QStringLiteral("/media/DEMO/none.wav"), QStringLiteral("/x.wav"));
    // Through the meta-object, as the user interface calls it.
    ASSERT_TRUE(QMetaObject::invokeMethod(vtr, "unloadDecks",
                                          QGenericArgument("QMap<QString,QString>", &replaced)));
    EXPECT_TRUE(unloadFired(1));
    EXPECT_FALSE(unloadFired(2));
    EXPECT_EQ(vtr->rememberedTrackPath(1), QStringLiteral("/media/DEMO/new.wav"));

    // The deck unloads (its name empties) and loads another track: the replaced path stays.
    setTrackName(1, QString());
    setTrackName(1, QStringLiteral("/media/DEMO/later.wav"));
    EXPECT_EQ(vtr->rememberedTrackPath(1), QStringLiteral("/media/DEMO/new.wav"));
    setTrackName(2, QStringLiteral("/media/DEMO/third.wav"));
    EXPECT_EQ(vtr->rememberedTrackPath(2), QStringLiteral("/media/DEMO/third.wav"));
}

TEST_F(Vtr6100ControllerTest, IncompatibleTrackCountsAreRelayedUnlessAllAreZero)
{
    QSignalSpy relayed(vtr, &Vtr6100Controller::incompatibleVtrTracks);
    vtr->onIncompatibleTracks(0, 0, 0);
    EXPECT_TRUE(relayed.isEmpty());
    vtr->onIncompatibleTracks(0, 0, 1);
    ASSERT_EQ(relayed.size(), 1);
    EXPECT_EQ(relayed.at(0), (QList<QVariant>{0, 0, 1}));
    // A counting result of 0 reports nothing.
    QSignalSpy counted(vtr, &Vtr6100Controller::unanalyzedVtrTracks);
    vtr->onUnanlyzedJobStarted("/media/DEMO", 0);
    EXPECT_TRUE(counted.isEmpty());
}

} // namespace
