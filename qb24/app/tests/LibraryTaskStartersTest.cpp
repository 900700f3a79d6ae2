// The program's library tasks as the library's own objects start them, on real drive libraries:
// a track data's edits are written by the program's save task, and a play goes into the history
// list that the unit's kind asks for (the drive's current one, the unit's own one made when
// missing, or none); the analysis queue removes the stored analysis of a track it analyses again
// before the new analysis starts, and a removal that fails lets the track leave the queue.
#include "../../library/tests/DriveLibraryFixture.h"
#include "../../library/trackdata/tests/LibraryTrackFixture.h"

#include "app/LibraryBackgroundTasks.h"
#include "didiro/trackdata/BeatGrid.h"
#include "didiro/trackdata/PerformanceDataBlob.h"
#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/Librarian.h"
#include "librarian/PerformanceData.h"
#include "librarian/Track.h"
#include "library/analysis/AnalysisQueue.h"
#include "testsupport/LogCapture.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

#include <gtest/gtest.h>

using librarytest::DriveLibraryFixture;
using librarytest::LibraryTrackFixture;

namespace {

// Installs the program's starters, counting the track saves they run, for one test.
class ProgramStarters
{
public:
    ProgramStarters()
    {
        LibraryTaskStarters starters = librarytasks::programStarters();
        starters.saveTrack = [this](LibraryTaskStarters::Library library,
                                    LibraryTaskStarters::TrackPointer track, unsigned flags) {
            ++saves;
            return librarytasks::startSaveTrack(std::move(library), std::move(track), flags);
        };
        LibraryTaskStarters::install(starters);
    }
    ~ProgramStarters()
    {
        // What was started on the program's pool ends before the starters go.
        librarytest::settle();
        LibraryTaskStarters::install({});
    }

    std::atomic<int> saves{0};
};

QString trackMetaFile(const LibraryTrackFixture& fx)
{
    return fx.drive(QStringLiteral("USB1")) + QStringLiteral("/Korvel Library/m.db");
}

// The track row of the file as a second run of the program reads it.
std::shared_ptr<librarian::Track> storedTrack(LibraryTrackFixture& fx, const QString& path)
{
    auto library = fx.makeLibrarian();
    fx.mainDatabase(*library, QStringLiteral("USB1"));
    return library->getTrackByPath(path.toStdString());
}

QString trackPerformanceFile(const LibraryTrackFixture& fx)
{
    return fx.drive(QStringLiteral("USB1")) + QStringLiteral("/Korvel Library/p.db");
}

} // namespace

// Edits of a track data without a library controller are written by the program's save task.
TEST(LibraryTaskStartersTest, TrackDataEditsAreSavedByTheProgramsTask)
{
    LibraryTrackFixture fx;
    ProgramStarters starters;
    const QString path = fx.writeWav(QStringLiteral("USB1"), QStringLiteral("Music/a.wav"));
    ASSERT_TRUE(fx.addTrack(*fx.librarian, QStringLiteral("USB1"), path));
    {
        zul::refptr<ITrackData> trackData = fx.makeFactory(fx.librarian)->createTrackData(path);
        ASSERT_TRUE(trackData);
        const int before = starters.saves;
        trackData->setRating(80);
        trackData->setTrackKey(5);
        librarytest::settle();
        EXPECT_EQ(starters.saves - before, 2);
    }
    const auto stored = storedTrack(fx, path);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->rating.getValue(), 80);
    EXPECT_EQ(stored->key.getValue(), 5);
}

// A play is recorded in the track's row and, by the unit's kind, in a history list: a player or
// console adds it to the current history list of the track's drive, a "ZULDJ" unit to the
// unit's list (made when there is none, since the library controller is there), other units to
// none.
TEST(LibraryTaskStartersTest, APlayGoesIntoTheHistoryListTheUnitsKindAsksFor)
{
    struct Case
    {
        int kind;
        bool driveHasHistory;
        const char* expected; // "<list title>|<track id>" per entry; "*" any number
    };
    const Case cases[] = {
        {1, true, "History 1|%1"},
        {1, false, ""},
        {2, false, "%%%TITLE_NOT_EDITED%%%*|%1"},
        {2, true, "History 1|%1"},
        {0, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", history " << c.driveHasHistory);
        LibraryTrackFixture fx;
        ProgramStarters starters;
        const QString path = fx.writeWav(QStringLiteral("USB1"), QStringLiteral("Music/a.wav"));
        const auto track = fx.addTrack(*fx.librarian, QStringLiteral("USB1"), path);
        ASSERT_TRUE(track);
        fx.librarian->setCurrentDevice(fx.librarian->getDeviceForPath(
            fx.drive(QStringLiteral("USB1")).toStdString()));
        if (c.driveHasHistory)
            ASSERT_EQ(fx.librarian->createHistoryListForCurrentSession("History 1"), 0);
        zul::refptr<LibrarianController> controller = fx.makeController(fx.librarian);
        {
            zul::refptr<LibrarianTrackDataFactory> factory(new LibrarianTrackDataFactory(
                fx.librarian, fx.fileFactory, nullptr, 58.0, 195.0, c.kind));
            factory->setLibrarianController(controller);
            zul::refptr<ITrackData> trackData = factory->createTrackData(path);
            ASSERT_TRUE(trackData);
            qbtest::LogCapture log;
            trackData->setUserValue(1700000000);
            librarytest::settle();
            if (c.kind == 1 && !c.driveHasHistory)
                EXPECT_TRUE(log.containsWarning(QStringLiteral(
                    "Failed addTrackToCurrentHistorylistOfTracksDevice errorCode: 60")));
        }
        controller = nullptr;
        QString entries = DriveLibraryFixture::shell(
            trackMetaFile(fx),
            QStringLiteral("SELECT group_concat(l.title || '|' || e.trackId, ',') FROM "
                           "ListTrackList e JOIN List l ON l.id = e.listId AND l.type = "
                           "e.listType WHERE l.type = 2;"));
        entries.replace(QRegularExpression(QStringLiteral("%%%TITLE_NOT_EDITED%%%\\d+")),
                        QStringLiteral("%%%TITLE_NOT_EDITED%%%*"));
        EXPECT_EQ(entries, QString::fromUtf8(c.expected).replace(
                               QStringLiteral("%1"), QString::number(track->id.getValue())));
        const auto stored = storedTrack(fx, path);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->lastPlayed.getValue(), 1700000000);
        EXPECT_TRUE(stored->played.getValue());
    }
}

class AnalysisQueueRemovalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = fx.writeWav(QStringLiteral("USB1"), QStringLiteral("Music/a.wav"));
        track = fx.addTrack(*fx.librarian, QStringLiteral("USB1"), path,
                            [](librarian::Track& t) { t.analyzed.setValue(true); });
        ASSERT_TRUE(track);
        librarian::PerformanceData row;
        row.id.setValue(track->id.getValue());
        row.isAnalyzed.setValue(true);
        // A valid grid: the track data does not take the analysis for a stale one.
        zul::refptr<BeatGrid> grid = BeatGrid::createForTrack(44100.0, 88200.0);
        grid->anchorCollection().setConstantTempo(120.0, 88200.0, 44100.0);
        grid->anchorCollection().storeAnchorsAsAnalyzed();
        const QByteArray beats = PerformanceDataBlob::compress(grid->toByteArray());
        row.beatData.setValue(librarian::Blob(beats.begin(), beats.end()));
        row.trackData.setValue(librarian::Blob{1});
        row.overviewWaveFormData.setValue(librarian::Blob{3});
        ASSERT_EQ(row.save(*track->getDatabase()->getPerformanceDataConnection()), 0);
        // Without analyzers, a detection does not start: the track then finishes at once.
        factory = fx.makeFactory(fx.librarian);
        queue = zul::make_ref<AnalysisQueue>(zul::refptr<ITrackDataFactory>(factory), fx.librarian);
    }
    void TearDown() override
    {
        queue = nullptr;
        factory = nullptr;
        librarytest::settle();
    }
    QString stored()
    {
        return DriveLibraryFixture::shell(
                   trackPerformanceFile(fx),
                   QStringLiteral("SELECT isAnalyzed || '|' || (trackData IS NULL) || '|' || "
                                  "(beatData IS NULL) || '|' || (overviewWaveFormData IS NULL) "
                                  "FROM PerformanceData;")) +
               QLatin1Char(' ') + QString::number(storedTrack(fx, path)->analyzed.getValue());
    }

    LibraryTrackFixture fx;
    QString path;
    std::shared_ptr<librarian::Track> track;
    zul::refptr<LibrarianTrackDataFactory> factory;
    zul::refptr<AnalysisQueue> queue;
};

TEST_F(AnalysisQueueRemovalTest, ATrackAnalysedAgainLosesItsStoredAnalysisFirst)
{
    ProgramStarters starters;
    QSignalSpy finished(queue.get(), &AnalysisQueue::trackAnalysisFinished);
    QSignalSpy batchDone(queue.get(), &AnalysisQueue::analysisFinished);
    // Asked only when needed, the analysed track keeps what it holds.
    emit queue->addTracks({track->getUniversalId()}, AnalysisQueue::AnalyzeIfNeeded);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 30000));
    librarytest::settle();
    EXPECT_EQ(stored().toStdString(), std::string("1|0|0|0 1"));

    emit queue->addTracks({track->getUniversalId()}, AnalysisQueue::Reanalyze);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 2; }, 30000));
    EXPECT_EQ(finished.last().at(0).toString(), path);
    librarytest::settle();
    // The analysis went.
    EXPECT_EQ(stored().toStdString(), std::string("0|1|1|1 0"));
    EXPECT_EQ(queue->inProgressCount(), 0);
    EXPECT_GE(batchDone.count(), 2);
}

TEST_F(AnalysisQueueRemovalTest, ARemovalThatFailsLetsTheTrackLeaveTheQueue)
{
    LibraryTaskStarters failing;
    failing.savePerformanceAndMetaData = [](LibraryTaskStarters::Library,
                                            LibraryTaskStarters::TrackPointer) {
        return QtConcurrent::run([] { return LibraryTaskStarters::TrackPointer(); });
    };
    LibraryTaskStarters::install(failing);
    QSignalSpy batchDone(queue.get(), &AnalysisQueue::analysisFinished);
    QSignalSpy finished(queue.get(), &AnalysisQueue::trackAnalysisFinished);
    qbtest::LogCapture log;
    emit queue->addTracks({track->getUniversalId()}, AnalysisQueue::Reanalyze);
    ASSERT_TRUE(QTest::qWaitFor([&] { return batchDone.count() == 1; }, 30000));
    LibraryTaskStarters::install({});
    EXPECT_TRUE(log.containsWarning(QStringLiteral("Failed to remove the analysis data of track")));
    EXPECT_EQ(queue->inProgressCount(), 0);
    EXPECT_EQ(queue->waitingCount(), 0);
    EXPECT_EQ(finished.count(), 0);
    librarytest::settle();
    EXPECT_EQ(stored().toStdString(), std::string("1|0|0|0 1"));
}
