// The Rekordbox device import end to end: an export written by the fixture writers on a drive
// (export database, analysis files, a cover picture, WAV files at 44.1 and 48 kHz) imported into
// the drive's main library; names, tempo, rating, cover picture, hot cues and loops, playlists
// found by path beside the user's own lists, removal of earlier imports only, and a damaged
// export leaving the library as it was.
#include "DriveFixture.h"

#include "didiro/trackdata/CueData.h"
#include "didiro/trackdata/LoopData.h"
#include "importers/jobs/RekordBoxImportJob.h"
#include "importers/rekordbox/AnalysisCue.h"
#include "importers/rekordbox/PDBReader.h"
#include "importers/tests/fixtures/AnalysisFileWriter.h"
#include "importers/tests/fixtures/PdbWriter.h"
#include "importers/tests/fixtures/WavWriter.h"
#include "librarian/EListType.h"
#include "librarian/List.h"
#include "librarian/PerformanceData.h"
#include "librarian/TrackCollection.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace {

using namespace qbfixtures;

QByteArray unpack(const librarian::Blob& blob, bool compressed)
{
    const QByteArray bytes(reinterpret_cast<const char*>(blob.data()), int(blob.size()));
    return compressed ? qUncompress(bytes) : bytes;
}

class RekordBoxImport : public ::testing::Test
{
protected:
    RekordBoxImport() : root(QString::fromStdString(drives.drive("USB")))
    {
        main = drives.mainDatabase("USB");
    }

    QString canonical(const QString& relative) const
    {
        return QFileInfo(root + relative).canonicalFilePath();
    }

    // Tracks 1..count at "/Contents/<i>.wav" (odd ones at 44.1 kHz); track 1 has an analysis
    // pair and the cover picture; playlists: folder "Sets" with "Friday; Late" (tracks 2, 1).
    PdbWriter exportOf(int count, quint32 counter)
    {
        PdbWriter pdb;
        pdb.counter = counter;
        for (quint32 i = 1; i <= quint32(count); ++i) {
            const int rate = i % 2 ? 44100 : 48000;
            const QString file = QStringLiteral("/Contents/%1.wav").arg(i);
            if (!QFileInfo::exists(root + file))
                EXPECT_TRUE(WavWriter::write(root + file, rate));
            PdbWriter::Track track;
            track.id = i;
            track.sampleRate = quint32(rate);
            track.artistId = 1;
            track.artworkId = i == 1 ? 1 : 0;
            track.tempo = 12850;
            track.rating = i == 1 ? 3 : 6;
            track.title = PdbWriter::string(QStringLiteral("Title %1").arg(i));
            track.filePath = PdbWriter::string(file);
            if (i == 1)
                track.analyzePath =
                    PdbWriter::string(QStringLiteral("/PIONEER/USBANLZ/P001/ANLZ0000.DAT"));
            pdb.addRow(PDBReader::Tracks, PdbWriter::trackRow(track));
        }
        pdb.addRow(PDBReader::Artists, PdbWriter::nameRow(2, 1, PdbWriter::string(QStringLiteral("Artist"))));
        pdb.addRow(PDBReader::Artwork, PdbWriter::nameRow(13, 1, PdbWriter::string(QStringLiteral("/PIONEER/Artwork/a1.png"))));
        // The folder comes after its child in sort order: the child waits one pass.
        pdb.addRow(PDBReader::PlaylistTree, PdbWriter::playlistRow(1, 0, 2, false, PdbWriter::string(QStringLiteral("Friday; Late"))));
        pdb.addRow(PDBReader::PlaylistTree, PdbWriter::playlistRow(0, 1, 1, true, PdbWriter::string(QStringLiteral("Sets"))));
        pdb.addRow(PDBReader::PlaylistEntries, PdbWriter::entryRow(1, 2, 2));
        pdb.addRow(PDBReader::PlaylistEntries, PdbWriter::entryRow(2, 1, 2));
        pdb.addRow(PDBReader::PlaylistEntries, PdbWriter::entryRow(3, 99, 2));
        return pdb;
    }

    void writeAnalysisAndArtwork()
    {
        AnalysisFileWriter::Cue hot{};
        hot.hotCue = 2;
        hot.time = 1000;
        AnalysisFileWriter::Cue loop{};
        loop.loop = true;
        loop.time = 2000;
        loop.loopTime = 3000;
        AnalysisFileWriter dat;
        dat.addTag(AnalysisFileWriter::basicList({hot, loop}));
        ASSERT_TRUE(dat.write(root, QStringLiteral("/PIONEER/USBANLZ/P001/ANLZ0000.DAT")));
        QImage cover(512, 512, QImage::Format_RGB32);
        cover.fill(Qt::red);
        QDir().mkpath(root + QStringLiteral("/PIONEER/Artwork"));
        ASSERT_TRUE(cover.save(root + QStringLiteral("/PIONEER/Artwork/a1.png")));
    }

    std::unique_ptr<RekordBoxImportJob> run()
    {
        auto job = std::make_unique<RekordBoxImportJob>(drives.fixture.librarian, root);
        job->blockingExecute();
        return job;
    }

    static QString dump(const std::shared_ptr<librarian::Database>& database)
    {
        QString output;
        libtest::runShell(QString::fromStdString(drivetest::DriveFixture::metaFile(database)),
                          QStringLiteral(".dump"), &output);
        return output;
    }

    drivetest::DriveFixture drives;
    QString root;
    std::shared_ptr<librarian::Database> main;
};

TEST_F(RekordBoxImport, ExportLandsInTheDrivesLibraryBesideTheUsersOwnLists)
{
    librarian::List mine;
    ASSERT_EQ(main->getOrCreateListByPath(librarian::Playlist, {"Mine"}, false, -1, mine), 0);
    // A file of the drive outside the export, imported by the user: never removed by imports.
    ASSERT_TRUE(WavWriter::write(root + QStringLiteral("/Other/own.wav"), 44100));
    writeAnalysisAndArtwork();
    ASSERT_TRUE(exportOf(3, 7).write(root));

    std::unique_ptr<RekordBoxImportJob> job = run();
    ASSERT_EQ(job->status(), ThreadWeaver::JobInterface::Status_Success)
        << job->lastError().toStdString();
    EXPECT_EQ(job->report().added, 3);

    const std::shared_ptr<librarian::Track> one =
        main->getTrackByPath(canonical(QStringLiteral("/Contents/1.wav")).toStdString());
    ASSERT_TRUE(one);
    EXPECT_EQ(one->title.getValue(), "Title 1");
    EXPECT_EQ(one->artist.getValue(), "Artist");
    EXPECT_EQ(one->bpm.getValue(), 128);
    EXPECT_EQ(one->bpmAnalyzed.getValue(), 128.0);
    EXPECT_EQ(one->rating.getValue(), 60);
    EXPECT_EQ(one->pdbImportKey.getValue(), 7);
    EXPECT_NE(one->idAlbumArt.getValue(), -1);
    EXPECT_EQ(main->getTrackByPath(canonical(QStringLiteral("/Contents/2.wav")).toStdString())
                  ->rating.getValue(),
              100);

    const std::shared_ptr<librarian::PerformanceData> performance =
        main->getPerformanceDataByUniversalId(one->getUniversalId());
    ASSERT_TRUE(performance);
    EXPECT_TRUE(performance->hasRekordboxValues.getValue());
    CueData cues;
    ASSERT_TRUE(cues.decodeFrom(unpack(performance->quickCues.getValue(), true)));
    EXPECT_EQ(cues.position(1), 44100.0) << "hot cue 2 at 1 s at the file's rate";
    EXPECT_EQ(cues.name(1), "Cue 2");
    EXPECT_EQ(cues.position(0), -1.0);
    LoopData loops;
    ASSERT_TRUE(loops.decodeFrom(unpack(performance->loops.getValue(), false)));
    EXPECT_EQ(loops.loopIn(0), 88200.0);
    EXPECT_EQ(loops.loopOut(0), 132300.0);

    std::map<std::string, int> lists;
    for (const auto& list : main->getListsOfType(librarian::Playlist, 1))
        lists[list->path.getValue()] = list->countTrackEntries();
    const std::map<std::string, int> expected{
        {"Mine;", 0}, {"Sets;", 0}, {"Sets;Friday\xCD\xBE Late;", 2}};
    EXPECT_EQ(lists, expected);
    EXPECT_EQ(drivetest::DriveFixture::integrity(main), QStringLiteral("ok"));

    // The next export drops track 3: it goes, the user's lists stay, the playlist is refilled.
    ASSERT_TRUE(exportOf(2, 8).write(root));
    job = run();
    ASSERT_EQ(job->status(), ThreadWeaver::JobInterface::Status_Success)
        << job->lastError().toStdString();
    EXPECT_EQ(job->report().removed, 1);
    EXPECT_FALSE(main->getTrackByPath(canonical(QStringLiteral("/Contents/3.wav")).toStdString()));
    EXPECT_EQ(main->getTrackByPath(canonical(QStringLiteral("/Contents/1.wav")).toStdString())
                  ->pdbImportKey.getValue(),
              8);
    lists.clear();
    for (const auto& list : main->getListsOfType(librarian::Playlist, 1))
        lists[list->path.getValue()] = list->countTrackEntries();
    EXPECT_EQ(lists, expected);
}

TEST_F(RekordBoxImport, DamagedExportLeavesTheLibraryAsItWas)
{
    writeAnalysisAndArtwork();
    ASSERT_TRUE(exportOf(3, 7).write(root));
    ASSERT_EQ(run()->status(), ThreadWeaver::JobInterface::Status_Success);
    const QString before = dump(main);

    const QString pdb = root + QStringLiteral("/PIONEER/rekordbox/export.pdb");
    struct Damage
    {
        const char* name;
        std::function<void(QByteArray&)> apply;
    };
    const Damage damages[] = {
        {"cut after the header", [](QByteArray& b) { b.truncate(100); }},
        {"no header", [](QByteArray& b) { b.truncate(8); }},
        {"empty", [](QByteArray& b) { b.clear(); }},
    };
    const QByteArray good = exportOf(2, 8).toBytes();
    for (const Damage& damage : damages) {
        QByteArray bytes = good;
        damage.apply(bytes);
        QFile file(pdb);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        std::unique_ptr<RekordBoxImportJob> job = run();
        EXPECT_EQ(dump(main), before) << damage.name;
        EXPECT_NE(job->status(), ThreadWeaver::JobInterface::Status_Running) << damage.name;
    }
}

TEST(RekordBoxMarkers, AnalysisEntriesBecomeSlotsAndLoops)
{
    const auto cue = [](uint32_t hot, bool loop, uint32_t time, uint32_t end, uint32_t colour) {
        AnalysisCue c;
        c.hotCue = hot;
        c.isMemory = hot == 0;
        c.isLoop = loop;
        c.time = time;
        c.loopTime = end;
        c.color = colour;
        return c;
    };
    std::vector<AnalysisCue> cues{cue(9, false, 10, 0, 0), cue(1, true, 500, 900, 0),
                                  cue(0, false, 50, 0, 0)};
    for (uint32_t i = 0; i < 9; ++i)
        cues.push_back(cue(0, true, 1000 * (9 - i), 1000 * (9 - i) + 100, i == 0 ? 0x00ff0001u : 0u));
    ImportedTrack track;
    RekordBoxImportJob::addMarkers(cues, 48000, track);
    EXPECT_EQ(track.cues[0].start, 24000.0) << "a hot cue that loops is a cue at its start";
    EXPECT_EQ(track.cues[0].name, QStringLiteral("Cue 1"));
    for (std::size_t slot = 1; slot < 8; ++slot)
        EXPECT_FALSE(track.cues[slot].isSet()) << "hot cue 9 and memory cues take no slot";
    EXPECT_EQ(track.loops[0].start, 48000.0) << "memory loops in time order";
    EXPECT_EQ(track.loops[7].start, 8.0 * 48000.0);
    EXPECT_EQ(track.loops[7].name, QStringLiteral("Loop 8"));
    EXPECT_FALSE(track.loops[0].colour.has_value()) << "no code: the pad palette's colour";
    EXPECT_TRUE(std::none_of(track.loops.begin(), track.loops.end(), [](const ImportedMarker& m) {
        return m.start == 9.0 * 48000.0;
    })) << "the ninth loop is left out";
}

} // namespace
