// The list export over a real drive library: the files are read back by parsers that are not
// ours (Python's csv and json modules), every M3U entry opens in ffprobe, and an export that
// fails or is aborted leaves an existing file as it was.
#include "DriveLibraryFixture.h"
#include "librarian/Track.h"
#include "librarian/TrackCollection.h"
#include "library/AddTracksJob.h"
#include "library/ListExportJob.h"
#include "library/jobs/JobController.h"
#include "library/jobs/JobEndBeacon.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using librarytest::DriveLibraryFixture;

// Reads an exported file with Python: CSV rows (csv module) or the JSON document, printed as JSON.
QJsonDocument readWithPython(const QString& file, bool csv)
{
    const QString script = csv ? QStringLiteral(
                                     "import csv, json, sys\n"
                                     "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                     "    print(json.dumps(list(csv.reader(f, strict=True))))\n")
                               : QStringLiteral(
                                     "import json, sys\n"
                                     "with open(sys.argv[1], encoding='utf-8') as f:\n"
                                     "    print(json.dumps(json.load(f)))\n");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, file});
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return QJsonDocument();
    return QJsonDocument::fromJson(python.readAllStandardOutput());
}

bool opensInFfprobe(const QString& file)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), file});
    return probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit &&
           probe.exitCode() == 0;
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class ListExportJobTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(f.makeDemoDrive("DEMO"));
        f.start();
        ASSERT_TRUE(f.waitForRegistered({f.drive("DEMO")}));
        ASSERT_EQ(f.importDemoFolder("DEMO").size(), 3);
        for (const char* name : {"Demo Beat 120.wav", "Demo Tone 124.flac", "Demo Pulse 128.mp3"}) {
            tracks.push_back(f.librarian->getTrackByPath(
                f.demoTrack("DEMO", QString::fromLatin1(name)).toStdString()));
            ASSERT_TRUE(tracks.back());
        }
        // Titles that break naive writers, stored in the library.
        tracks[0]->title.setValue("Say \"Hi\", friend");
        tracks[1]->title.setValue("Line one\nline two\r\nthree");
        tracks[2]->title.setValue("Cr\xc3\xa8me br\xc3\xbbl\xc3\xa9e, \xe6\x9d\xb1\xe4\xba\xac");
        for (const auto& track : tracks)
            ASSERT_EQ(track->update(), 0);
        collection = librarian::TrackCollection::create(
            f.librarian, librarian::TrackCollection::MainDatabaseTracks, false);
        collection->addTracks(tracks);
        ASSERT_EQ(collection->size(), 3u);
    }
    void TearDown() override { f.stop(); }

    QSharedPointer<ListExportJob> exportTo(const QString& path, bool abortFirst = false,
                                           std::shared_ptr<librarian::TrackCollection> rows = {})
    {
        auto job = QSharedPointer<ListExportJob>::create(path, rows ? rows : collection);
        if (abortFirst)
            job->requestAbort();
        EXPECT_TRUE(DriveLibraryFixture::waitForDone(f.jobs->enqueueJob(job, "Export")));
        return job;
    }

    DriveLibraryFixture f;
    QTemporaryDir out;
    std::vector<std::shared_ptr<librarian::Track>> tracks;
    std::shared_ptr<librarian::TrackCollection> collection;
};

} // namespace

TEST_F(ListExportJobTest, CsvIsReadBackByPythonsCsvModule)
{
    const QString path = out.filePath("list.csv");
    ASSERT_EQ(exportTo(path)->status(), ThreadWeaver::JobInterface::Status_Success);
    const QJsonArray rows = readWithPython(path, true).array();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].toArray().size(), 12);
    EXPECT_EQ(rows[0].toArray()[11].toString(), "File name");
    const QString expectedTitles[] = {"Say \"Hi\", friend", "Line one line two  three",
                                      QString::fromUtf8("Cr\xc3\xa8me br\xc3\xbbl\xc3\xa9e, "
                                                        "\xe6\x9d\xb1\xe4\xba\xac")};
    for (int i = 0; i < 3; ++i) {
        const QJsonArray row = rows[i + 1].toArray();
        ASSERT_EQ(row.size(), 12) << i;
        EXPECT_EQ(row[0].toString(), QString::number(i + 1));
        EXPECT_EQ(row[1].toString(), expectedTitles[i]);
        EXPECT_EQ(row[2].toString(), "QB24 Demo");
        EXPECT_EQ(row[11].toString(), QString::fromStdString(tracks[size_t(i)]->absolutePath()));
        EXPECT_TRUE(QFileInfo::exists(row[11].toString()));
    }
}

TEST_F(ListExportJobTest, JsonIsReadBackAndM3uEntriesOpen)
{
    const QString json = out.filePath("list.json");
    ASSERT_EQ(exportTo(json)->status(), ThreadWeaver::JobInterface::Status_Success);
    const QJsonArray entries = readWithPython(json, false).array();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[1].toObject().value("title").toString(), "Line one\nline two\r\nthree");
    EXPECT_EQ(entries[2].toObject().value("filename").toString(),
              QString::fromStdString(tracks[2]->absolutePath()));

    for (const char* name : {"list.m3u", "list.m3u8"}) {
        const QString path = out.filePath(name);
        ASSERT_EQ(exportTo(path)->status(), ThreadWeaver::JobInterface::Status_Success);
        const QList<QByteArray> lines = contentOf(path).split('\n');
        // "#EXTM3U", two lines per track, and the empty rest after the last line feed.
        ASSERT_EQ(lines.size(), 8) << name;
        EXPECT_EQ(lines[0], "#EXTM3U");
        EXPECT_EQ(lines[3], "#EXTINF:" + lines[3].mid(8, lines[3].indexOf(',') - 8) +
                                ",Line one line two  three - QB24 Demo");
        for (int i = 0; i < 3; ++i) {
            const QString entry = QString::fromUtf8(lines[2 + 2 * i]);
            // Resolved as players do: absolute as written, else beside the play list.
            const QString resolved =
                QDir::isAbsolutePath(entry) ? entry : QFileInfo(path).dir().filePath(entry);
            EXPECT_TRUE(opensInFfprobe(resolved)) << resolved.toStdString();
        }
    }
}

TEST_F(ListExportJobTest, EmptyListsAndSuffixes)
{
    auto empty = librarian::TrackCollection::create(
        f.librarian, librarian::TrackCollection::MainDatabaseTracks, false);
    struct Case
    {
        const char* name;
        QByteArray content;
    };
    const Case cases[] = {
        {"empty.csv", "#,Title,Artist,Album,Length,BPM,Genre,Label,Composer,Remixer,Year,File name\n"},
        {"empty.M3U", "#,Title,Artist,Album,Length,BPM,Genre,Label,Composer,Remixer,Year,File name\n"},
        {"empty.m3u", "#EXTM3U\n"},
        {"empty.json", "[\n]\n"},
    };
    for (const Case& c : cases) {
        const QString path = out.filePath(c.name);
        EXPECT_EQ(exportTo(path, false, empty)->status(),
                  ThreadWeaver::JobInterface::Status_Success);
        EXPECT_EQ(contentOf(path), c.content) << c.name;
    }
}

TEST_F(ListExportJobTest, FailedOrAbortedExportsLeaveTheOldFile)
{
    const QString path = out.filePath("kept.csv");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the previous export\n");
    }
    EXPECT_EQ(exportTo(path, true)->status(), ThreadWeaver::JobInterface::Status_Aborted);
    EXPECT_EQ(contentOf(path), "the previous export\n");

    const QString missingFolder = out.filePath("no/such/folder/list.csv");
    EXPECT_EQ(exportTo(missingFolder)->status(), ThreadWeaver::JobInterface::Status_Failed);
    EXPECT_FALSE(QFileInfo::exists(out.filePath("no")));
    // Only the file of the first export is in the folder: no temporary file is left behind.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{"kept.csv"});
}
