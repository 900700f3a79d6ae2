// The track import on a demo drive made by scripts/make-demo-drive.sh: the three demo tracks
// come into the drive's library with the titles, artists and tempi of their tags, importing
// again adds nothing twice, files of other types or outside the registered drives are left out,
// and a batch that the database refuses leaves the library as it was and fails the job.
#include "DriveLibraryFixture.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "librarian/PerformanceData.h"
#include "librarian/Track.h"
#include "library/AddTracksJob.h"
#include "library/jobs/JobController.h"
#include "library/jobs/JobEndBeacon.h"
#include "library/LibrarianController.h"
#include "library/LibraryJobGlue.h"
#include "library/UpdateTracksMetadataJob.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <gtest/gtest.h>

using librarytest::DriveLibraryFixture;

namespace {

class AddTracksJobTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(f.makeDemoDrive("DEMO"));
        f.start();
        ASSERT_TRUE(f.waitForRegistered({f.drive("DEMO")}));
    }

    // Runs an import of the sources through the job controller and waits for its end.
    QSharedPointer<AddTracksJob> import(const QList<QUrl>& sources, bool expandFolders = true)
    {
        auto job = QSharedPointer<AddTracksJob>::create(sources, expandFolders, f.librarian,
                                                        QString(), QString(), QString());
        job->setSupportedExtensions({".mp3", ".flac", ".wav"});
        EXPECT_TRUE(DriveLibraryFixture::waitForDone(
            f.jobs->enqueueJob(job, "Import tracks", "AddTracks", true)));
        return job;
    }
    QList<QUrl> demoFolder() const
    {
        return {QUrl::fromLocalFile(f.drive("DEMO") + QStringLiteral("/Demo"))};
    }
    long long trackCount() const
    {
        return DriveLibraryFixture::shell(f.metaDataFile("DEMO"), "SELECT COUNT(*) FROM Track;")
            .toLongLong();
    }
    std::shared_ptr<librarian::Track> track(const QString& fileName) const
    {
        return f.librarian->getTrackByPath(f.demoTrack("DEMO", fileName).toStdString());
    }

    DriveLibraryFixture f;
};

} // namespace

TEST_F(AddTracksJobTest, DemoTracksComeInWithTheirTags)
{
    const auto job = import(demoFolder());
    EXPECT_EQ(job->status(), ThreadWeaver::JobInterface::Status_Success);
    EXPECT_EQ(job->filePaths().size(), 3);
    EXPECT_EQ(job->importedIds().size(), 3);
    EXPECT_FLOAT_EQ(job->progress(), 1.0f);
    EXPECT_EQ(trackCount(), 3);

    struct Expected
    {
        const char* file;
        const char* title;
        int bpm; // 0: no tempo tag
    };
    for (const Expected& e : {Expected{"Demo Beat 120.wav", "Demo Beat 120", 0},
                              Expected{"Demo Tone 124.flac", "Demo Tone 124", 124},
                              Expected{"Demo Pulse 128.mp3", "Demo Pulse 128", 128}}) {
        SCOPED_TRACE(e.file);
        const auto stored = track(e.file);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->title.getValue(), e.title);
        EXPECT_EQ(stored->artist.getValue(), "QB24 Demo");
        EXPECT_EQ(stored->album.getValue(), "Demo Drive");
        EXPECT_EQ(stored->filename.getValue(), e.file);
        if (e.bpm > 0) {
            EXPECT_EQ(stored->bpm.getValue(), e.bpm);
            EXPECT_DOUBLE_EQ(stored->bpmAnalyzed.getValue(), double(e.bpm));
        } else {
            EXPECT_TRUE(stored->bpm.isNull());
        }
        EXPECT_GE(stored->length.getValue(), 59);
        EXPECT_LE(stored->length.getValue(), 61);
        EXPECT_TRUE(job->importedIds().contains(stored->getUniversalId()));
        EXPECT_EQ(QString::fromStdString(stored->absolutePath()), f.demoTrack("DEMO", e.file));
    }
    EXPECT_EQ(DriveLibraryFixture::integrity(f.metaDataFile("DEMO")), "ok");

    // Importing again delivers the same tracks and adds none.
    const auto again = import(demoFolder());
    EXPECT_EQ(again->status(), ThreadWeaver::JobInterface::Status_Success);
    QVector<qint64> first = job->importedIds();
    QVector<qint64> second = again->importedIds();
    std::sort(first.begin(), first.end());
    std::sort(second.begin(), second.end());
    EXPECT_EQ(first, second);
    EXPECT_EQ(trackCount(), 3);
    // A single file given twice, once through a needless "." component, counts once.
    const auto twice =
        import({QUrl::fromLocalFile(f.demoTrack("DEMO", "Demo Pulse 128.mp3")),
                QUrl::fromLocalFile(f.drive("DEMO") + "/./Demo/Demo Pulse 128.mp3")});
    EXPECT_EQ(twice->importedIds().size(), 1);
    EXPECT_EQ(trackCount(), 3);
}

TEST_F(AddTracksJobTest, OnlySupportedFilesOnRegisteredDrivesAreImported)
{
    ASSERT_TRUE(f.root.writeFile("media/DEMO/Demo/notes.txt", "not audio"));
    ASSERT_TRUE(f.root.writeFile("media/DEMO/Demo/fake.mp3.txt", "not audio"));
    // A supported file that lies on no drive, and one on a drive folder that is not registered.
    ASSERT_TRUE(
        QFile::copy(f.demoTrack("DEMO", "Demo Pulse 128.mp3"), f.root.filePath("elsewhere.mp3")));
    QDir().mkpath(f.drive("wm55-internal"));
    ASSERT_TRUE(QFile::copy(f.demoTrack("DEMO", "Demo Tone 124.flac"),
                            f.drive("wm55-internal") + "/internal.flac"));

    const auto job =
        import({demoFolder().first(), QUrl::fromLocalFile(f.root.filePath("elsewhere.mp3")),
                QUrl::fromLocalFile(f.drive("wm55-internal") + "/internal.flac"),
                QUrl::fromLocalFile(f.drive("DEMO") + "/Demo/missing.mp3"),
                QUrl("https://example.invalid/track.mp3")});
    EXPECT_EQ(job->status(), ThreadWeaver::JobInterface::Status_Success);
    EXPECT_FALSE(job->filePaths().contains(f.drive("DEMO") + "/Demo/notes.txt"));
    EXPECT_FALSE(job->filePaths().contains(f.drive("DEMO") + "/Demo/fake.mp3.txt"));
    EXPECT_EQ(job->importedIds().size(), 3);
    EXPECT_EQ(trackCount(), 3);
    EXPECT_FALSE(f.librarian->getTrackByPath(f.root.filePath("elsewhere.mp3").toStdString()));
    EXPECT_FALSE(QFileInfo::exists(f.drive("wm55-internal") + "/Korvel Library"));

    // Only one folder may be given when folders are not walked.
    const auto notWalked = import({demoFolder().first(), demoFolder().first()}, false);
    EXPECT_TRUE(notWalked->filePaths().isEmpty());
    EXPECT_TRUE(notWalked->importedIds().isEmpty());
    const auto empty = import({});
    EXPECT_TRUE(empty->importedIds().isEmpty());
    EXPECT_FLOAT_EQ(empty->progress(), 1.0f);
}

TEST_F(AddTracksJobTest, RefusedBatchLeavesTheLibraryAsItWasAndFailsTheJob)
{
    const auto database = f.mainDatabase("DEMO");
    ASSERT_TRUE(database);
    {
        const auto connection = database->getMetaDataConnection();
        ASSERT_TRUE(connection);
        ASSERT_EQ(connection->execute("CREATE TRIGGER refuseTracks BEFORE INSERT ON Track "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                                      {}),
                  librarian::Success);
    }
    const auto refused = import(demoFolder());
    EXPECT_EQ(refused->status(), ThreadWeaver::JobInterface::Status_Failed);
    EXPECT_TRUE(refused->importedIds().isEmpty());
    EXPECT_EQ(QJsonDocument::fromJson(f.jobs->jobError()).object().value("title").toString(),
              "Import tracks");
    EXPECT_EQ(trackCount(), 0);
    EXPECT_EQ(DriveLibraryFixture::shell(f.metaDataFile("DEMO"), "SELECT COUNT(*) FROM MetaData;"),
              "0");
    EXPECT_EQ(DriveLibraryFixture::integrity(f.metaDataFile("DEMO")), "ok");

    {
        const auto connection = database->getMetaDataConnection();
        ASSERT_EQ(connection->execute("DROP TRIGGER refuseTracks;", {}), librarian::Success);
    }
    const auto accepted = import(demoFolder());
    EXPECT_EQ(accepted->status(), ThreadWeaver::JobInterface::Status_Success);
    EXPECT_EQ(accepted->importedIds().size(), 3);
    EXPECT_EQ(trackCount(), 3);
}

TEST_F(AddTracksJobTest, ABlankCopyReadsTheTagsOfItsFile)
{
    // A track copied to a drive starts with its path only; reading its file fills in the tags
    // without writing a row.
    const struct
    {
        const char* file;
        const char* title;
        int bpm;
    } cases[] = {{"Demo Tone 124.flac", "Demo Tone 124", 124},
                 {"Demo Pulse 128.mp3", "Demo Pulse 128", 128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const NewTrack blank = newTrackForPath(f.demoTrack("DEMO", c.file));
        ASSERT_EQ(blank.first->title.getValue(), c.file);
        updateMetadataOfBlankTrack(f.librarian, blank.first,
                                   UpdateTracksMetadataJob::NoPerformanceData |
                                       UpdateTracksMetadataJob::NoRowWriting);
        EXPECT_EQ(blank.first->title.getValue(), c.title);
        EXPECT_EQ(blank.first->artist.getValue(), "QB24 Demo");
        EXPECT_EQ(blank.first->bpm.getValue(), c.bpm);
        EXPECT_GE(blank.first->length.getValue(), 59);
    }
    EXPECT_EQ(trackCount(), 0);
}

TEST_F(AddTracksJobTest, MetadataResultsAreWrittenPassByPass)
{
    ASSERT_EQ(import(demoFolder())->status(), ThreadWeaver::JobInterface::Status_Success);
    const QString metaFile = f.metaDataFile("DEMO");
    const QString performanceFile = QFileInfo(metaFile).absolutePath() + QStringLiteral("/p.db");
    const auto stored = track("Demo Tone 124.flac");
    ASSERT_TRUE(stored);
    const long long id = stored->id.getValue();
    auto titleIn = [&] {
        return DriveLibraryFixture::shell(
            metaFile,
            QStringLiteral("SELECT text FROM MetaData WHERE id = %1 AND type = 1;").arg(id));
    };
    auto traktorFlagIn = [&] {
        return DriveLibraryFixture::shell(
            performanceFile,
            QStringLiteral("SELECT hasTraktorValues FROM PerformanceData WHERE id = %1;").arg(id));
    };

    // Before: no flag (or no row at all, when the import stored no performance data).
    const QString flagBefore = traktorFlagIn();
    ASSERT_NE(flagBefore, QStringLiteral("1"));
    // Each pass is left out by its own option bit; a result whose track has no database is
    // left out silently.
    const struct
    {
        int options;
        const char* title;
        bool traktorFlag;
    } cases[] = {
        {UpdateTracksMetadataJob::NoAlbumArt | UpdateTracksMetadataJob::NoPerformanceData |
             UpdateTracksMetadataJob::NoRowWriting,
         "Demo Tone 124", false},
        {UpdateTracksMetadataJob::NoRowWriting, "Demo Tone 124", true},
        {UpdateTracksMetadataJob::NoPerformanceData, "Renamed", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const auto row = track("Demo Tone 124.flac");
        ASSERT_TRUE(row);
        row->title.setValue("Renamed");
        auto performance =
            f.librarian->getOrCreatePerformanceDataByUniversalId(row->getUniversalId());
        ASSERT_TRUE(performance);
        performance->hasTraktorValues.setValue(true);
        const auto loose = librarian::Track::create();
        loose->title.setValue("Nowhere");

        UpdateTracksMetadataJob job({}, f.librarian, c.options);
        job.writeResultsToDatabase(
            {{row, performance}, {loose, librarian::PerformanceData::create()}});
        EXPECT_EQ(job.progressMessage(), QStringLiteral("Writing tags info into database"));
        EXPECT_EQ(titleIn(), QString::fromUtf8(c.title));
        EXPECT_EQ(traktorFlagIn(), c.traktorFlag ? QStringLiteral("1") : flagBefore);
    }
    EXPECT_EQ(DriveLibraryFixture::integrity(metaFile), QStringLiteral("ok"));

    // Nothing at all after an abort, not even the progress message.
    UpdateTracksMetadataJob aborted({}, f.librarian, 0);
    aborted.requestAbort();
    const auto row = track("Demo Tone 124.flac");
    row->title.setValue("Aborted");
    aborted.writeResultsToDatabase({{row, nullptr}});
    EXPECT_TRUE(aborted.progressMessage().isEmpty());
    EXPECT_EQ(titleIn(), QStringLiteral("Renamed"));
}
