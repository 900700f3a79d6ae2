// The packing job's drive registration and file copies over two drive folders: drives are given
// back to the real job controller as their last pending file is handled, an ejection reaches the
// job's abort test, and WAV files made by our writer are copied next to same-named different
// files without ever replacing them, reused when the same file is already there, and replaced
// only where a packed copy of another size lives, leaving no temporary file behind.
#include "library/jobs/AbstractPackingJob.h"
#include "library/jobs/JobController.h"

#include "librarian/CopiedTrack.h"
#include "librarian/Database.h"
#include "librarian/EErrorCode.h"
#include "librarian/Track.h"
#include "SeededLibrary.h"

#include "testsupport/FfmpegEncode.h"
#include "testsupport/GeneratedMusic.h"
#include "testsupport/TempDir.h"
#include "testsupport/WavFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

class PackTestJob : public AbstractPackingJob
{
public:
    using AbstractPackingJob::AbstractPackingJob;

protected:
    void runJob(ThreadWeaver::JobPointer, ThreadWeaver::Thread*) override {}
};

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The names in a folder, hidden ones included (a temporary file would show here).
QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

bool writeTriads(const QString& path, int key)
{
    return QDir().mkpath(QFileInfo(path).absolutePath()) &&
           qbtest::WavFile::write(path, qbtest::makeTriads(key, 2.0));
}

} // namespace

TEST(AbstractPackingJobTest, DrivesAreGivenBackWhenTheirLastPendingFileIsHandled)
{
    zul::refptr<JobController> controller = zul::make_ref<JobController>(nullptr);
    auto job = QSharedPointer<PackTestJob>::create("/media/dst");
    job->setDrivesInUse(controller.get());
    job->beginPacking(job);
    EXPECT_EQ(job->destinationRootPath(), "/media/dst/");
    EXPECT_EQ(job->musicFolder(), "/media/dst/Music/");
    EXPECT_TRUE(controller->isDriveInUse("/media/dst"));

    struct Step
    {
        bool registering;
        QString path;
        bool srcInUse, otherInUse;
    };
    const std::vector<Step> steps = {
        {true, "/media/src/a.wav", true, false},
        {true, "/media/src/b.wav", true, false},
        {true, "/media/other/c.wav", true, true},
        {false, "/media/src/a.wav", true, true},
        {false, "/media/src/a.wav", true, true},   // released twice: nothing more
        {false, "/media/src/A.WAV", true, true},   // not pending (case differs)
        {false, "/media/third/a.wav", true, true}, // drive not in the map
        {false, "/media/src/b.wav", false, true},
        {false, "/media/src/b.wav", false, true},
    };
    for (const Step& step : steps) {
        if (step.registering)
            job->registerFile(step.path);
        else
            job->releaseFile(step.path);
        EXPECT_EQ(controller->isDriveInUse("/media/src"), step.srcInUse) << step.path.toStdString();
        EXPECT_EQ(controller->isDriveInUse("/media/other"), step.otherInUse)
            << step.path.toStdString();
    }
    EXPECT_EQ(job->pendingFilesByDrive().keys(), QStringList({"/media/dst", "/media/other"}));

    // An ejection of a registered drive reaches the abort test given to folder scans.
    const auto aborted = job->abortTest();
    EXPECT_FALSE(aborted());
    controller->abortJobsOfDevice("/media/other");
    EXPECT_TRUE(aborted());

    job->reportRemaining(1);
    EXPECT_EQ(job->progressMessage(), "1 Track remaining");
    job->reportRemaining(3);
    EXPECT_EQ(job->progressMessage(), "3 Tracks remaining");

    job->releaseAllDrives();
    EXPECT_FALSE(controller->isDriveInUse("/media/dst"));
    EXPECT_FALSE(controller->isDriveInUse("/media/other"));
    EXPECT_TRUE(job->pendingFilesByDrive().isEmpty());
}

TEST(AbstractPackingJobTest, CopiesReplaceOnlyOlderCopiesInTheMusicFolderAndLeaveNoPartialFile)
{
    qbtest::TempDir root;
    const QString src = root.filePath("src/");
    const QString dst = root.filePath("dst");
    PackTestJob job(dst);
    const QString music = job.musicFolder();
    const QString wav = src + "tone.wav";
    ASSERT_TRUE(writeTriads(wav, 0));
    const QByteArray tone = contentOf(wav);
    const QByteArray shorter = tone.left(tone.size() / 2);
    const QString notAFolder = dst + "/Music/file";
    ASSERT_TRUE(root.writeFile("dst/Music/file", "x"));
    ASSERT_TRUE(QDir().mkpath(music + "Dir/Taken.wav"));

    struct Case
    {
        const char* what;
        QString source, target;
        QByteArray before; // empty: no target file
        AbstractPackingJob::CopyResult result;
        QByteArray after;
    };
    const std::vector<Case> cases = {
        {"new copy", wav, music + "A/B/tone.wav", {}, AbstractPackingJob::Copied, tone},
        {"same size already there", wav, music + "A/B/tone.wav", tone, AbstractPackingJob::Copied,
         tone},
        {"older copy in the music folder", wav, music + "A/C/tone.wav", shorter,
         AbstractPackingJob::Replaced, tone},
        {"other file outside the music folder", wav, dst + "/Elsewhere/tone.wav", shorter,
         AbstractPackingJob::Copied, shorter},
        {"source missing", src + "gone.wav", music + "A/D/gone.wav", {},
         AbstractPackingJob::SourceMissing, "<missing>"},
        {"folder cannot be made", wav, notAFolder + "/tone.wav", {},
         AbstractPackingJob::FolderFailed, "<missing>"},
        {"a folder holds the name", wav, music + "Dir/Taken.wav", {},
         AbstractPackingJob::RemoveFailed, "<missing>"},
        {"source is a folder", src, music + "A/E/src.wav", {}, AbstractPackingJob::SourceMissing,
         "<missing>"},
    };
    for (const Case& c : cases) {
        if (!c.before.isEmpty()) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(c.target).absolutePath()));
            QFile file(c.target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.before);
        }
        EXPECT_EQ(job.copyFile(c.source, c.target), c.result) << c.what;
        EXPECT_EQ(contentOf(c.target), c.after) << c.what;
        const QString folder = QFileInfo(c.target).absolutePath();
        if (QFileInfo(folder).isDir()) {
            const QStringList expected = c.after == "<missing>" && !QFileInfo(c.target).isDir()
                                             ? QStringList()
                                             : QStringList({QFileInfo(c.target).fileName()});
            EXPECT_EQ(namesIn(folder), expected) << c.what;
        }
    }
}

TEST(AbstractPackingJobTest, ADifferentFileOfTheSameNameIsKeptAndTheSameFileReused)
{
    qbtest::TempDir root;
    PackTestJob job(root.filePath("dst"));
    const QString folder = job.musicFolder() + "Artist/Album/";
    // Two recordings of the same length and name on two source folders: same size, other bytes.
    const QString first = root.filePath("src1/take.wav");
    const QString second = root.filePath("src2/take.wav");
    ASSERT_TRUE(writeTriads(first, 0));
    ASSERT_TRUE(writeTriads(second, 2));
    ASSERT_EQ(QFileInfo(first).size(), QFileInfo(second).size());
    ASSERT_NE(contentOf(first), contentOf(second));

    struct Step
    {
        QString source;
        QString packedAs;
    };
    const std::vector<Step> steps = {
        {first, "take.wav"},
        {second, "take (2).wav"},
        {first, "take.wav"},
        {second, "take (2).wav"},
    };
    for (const Step& step : steps) {
        const QString target =
            AbstractPackingJob::collisionFreePath(step.source, folder + "take.wav", folder);
        EXPECT_EQ(target, folder + step.packedAs);
        EXPECT_EQ(job.copyFile(step.source, target), AbstractPackingJob::Copied);
        EXPECT_EQ(contentOf(target), contentOf(step.source));
    }
    EXPECT_EQ(namesIn(folder), QStringList({"take (2).wav", "take.wav"}));

    // An existing copy is found by its exact name and confirmed by its content: a file whose
    // name only ends with the name, or one of the same name and size with other bytes, is not it.
    const QString lookalike = root.filePath("dst/Music/mistake.wav");
    ASSERT_TRUE(QFile::copy(first, lookalike));
    const QStringList existing = {lookalike, folder + "take.wav", folder + "take (2).wav"};
    EXPECT_EQ(AbstractPackingJob::findExistingCopy(existing, first), folder + "take.wav");
    EXPECT_EQ(AbstractPackingJob::findExistingCopy({lookalike}, first), QString());
    EXPECT_EQ(AbstractPackingJob::findExistingCopy(existing, second), QString());
    EXPECT_EQ(AbstractPackingJob::findExistingCopy({}, first), QString());
    EXPECT_EQ(AbstractPackingJob::findExistingCopy(existing, root.filePath("src1/none.wav")),
              QString());

    std::uint32_t crc = 0;
    ASSERT_TRUE(root.writeFile("check.txt", "123456789"));
    ASSERT_TRUE(AbstractPackingJob::fileCrc32(root.filePath("check.txt"), crc));
    EXPECT_EQ(crc, 0xCBF43926u);
    EXPECT_FALSE(AbstractPackingJob::fileCrc32(root.filePath("nothing"), crc));
}

TEST(AbstractPackingJobTest, AFileWithoutLibraryTrackIsPlacedByItsTags)
{
    qbtest::TempDir root;
    const QString dstRoot = root.filePath("dst");
    PackTestJob job(dstRoot);
    const QString music = job.musicFolder();
    const QString wav = root.filePath("src/tone.wav");
    ASSERT_TRUE(writeTriads(wav, 0));
    const auto encode = [&](const QString& name, const QStringList& arguments) {
        const QString path = root.filePath("src/" + name);
        QString error;
        EXPECT_TRUE(qbtest::ffmpegEncode(wav, path, arguments, &error)) << error.toStdString();
        return path;
    };
    const QString tagged = encode("live.mp3", {"-metadata", "artist=AC/DC", "-metadata",
                                               "album=Live.", "-id3v2_version", "4"});
    const QString untagged = encode("plain.flac", {});
    const QString noise = root.filePath("src/noise.mp3");
    ASSERT_TRUE(root.writeFile("src/noise.mp3", QByteArray(4096, '\x5a')));
    // A different file already holds the tagged file's name in its folder.
    ASSERT_TRUE(root.writeFile("dst/Music/AC_DC/Live_/taken.mp3", "other"));
    const QString taken = root.filePath("src/taken.mp3");
    ASSERT_TRUE(QFile::copy(tagged, taken));
    const QString onDestination = music + "Kept/there.wav";
    ASSERT_TRUE(writeTriads(onDestination, 2));
    const QString packedBefore = music + "Old/Place/plain.flac";
    ASSERT_TRUE(QDir().mkpath(music + "Old/Place"));
    ASSERT_TRUE(QFile::copy(untagged, packedBefore));

    struct Case
    {
        QString path;
        QStringList existing;
        QString destination;
    };
    const std::vector<Case> cases = {
        {tagged, {}, music + "AC_DC/Live_/live.mp3"},
        {untagged, {}, music + "Unknown Artist/Unknown Album/plain.flac"},
        {untagged, {packedBefore}, packedBefore},
        {noise, {}, music + "Unknown Artist/Unknown Album/noise.mp3"},
        {taken, {}, music + "AC_DC/Live_/taken (2).mp3"},
        {onDestination, {}, onDestination},
        {QString(), {}, QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(job.destinationPathForFile(c.path, c.existing, dstRoot), c.destination)
            << c.path.toStdString();
    }
    EXPECT_EQ(job.copyFile(taken, music + "AC_DC/Live_/taken (2).mp3"),
              AbstractPackingJob::Copied);
    EXPECT_EQ(contentOf(music + "AC_DC/Live_/taken.mp3"), "other");
    EXPECT_EQ(job.destinationPathForFile(taken, {}, dstRoot), music + "AC_DC/Live_/taken (2).mp3");
}

TEST(AbstractPackingJobTest, EntriesOfOneDestinationTrackAreKeptOnce)
{
    const auto track = [](const std::string& artist, const std::string& album,
                          const std::string& file) {
        auto made = librarian::Track::create();
        made->artist.setValue(artist);
        made->album.setValue(album);
        made->filename.setValue(file);
        return made;
    };
    const auto entry = [](std::shared_ptr<librarian::Track> copy, long long universalId) {
        PackingEntry made;
        made.copy = std::move(copy);
        made.universalId = universalId;
        return made;
    };
    std::vector<PackingEntry> unique;
    struct Case
    {
        const char* what;
        PackingEntry entry;
        int found;
    };
    const std::vector<Case> cases = {
        {"first", entry(track("A", "B", "x.mp3"), 7), -1},
        {"same universal id", entry(track("C", "D", "y.mp3"), 7), 0},
        {"same artist, album and file", entry(track("A", "B", "x.mp3"), -1), 0},
        {"other file name", entry(track("A", "B", "z.mp3"), -1), -1},
        {"other album", entry(track("A", "E", "x.mp3"), 8), -1},
        {"no destination track yet", entry(nullptr, -1), -1},
        {"again without destination track", entry(nullptr, -1), -1},
        {"unknown ids are not equal", entry(track("Q", "R", "s.mp3"), -1), -1},
        {"matches the fourth", entry(track("A", "B", "z.mp3"), 9), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AbstractPackingJob::findOrAppendEntry(c.entry, unique), c.found) << c.what;
    EXPECT_EQ(unique.size(), 6u);
}

TEST(AbstractPackingJobTest, GatheringFindsEarlierCopiesAndTracksAlreadyOnTheDestination)
{
    librarytest::SeededLibrary library(3);
    const QString destinationRoot = library.root.filePath("media/Other");
    const auto destination =
        library.librarian->getOrCreateDatabaseForDatabaseRootPath(destinationRoot.toStdString());
    ASSERT_TRUE(destination);
    // Track 1 was packed before: its copy on the destination with the record of its origin.
    const auto& packed = library.tracks[1];
    auto copy = librarian::Track::create();
    copy->path.setValue(destinationRoot.toStdString() + "/Music/packed.mp3");
    copy->filename.setValue("packed.mp3");
    ASSERT_EQ(copy->insert(*destination->getMetaDataConnection()), librarian::Success);
    librarian::CopiedTrack record;
    record.trackId.setValue(copy->id.getValue());
    record.uuidOfSourceDatabase.setValue(library.database->getUuid());
    record.idOfTrackInSourceDatabase.setValue(packed->id.getValue());
    ASSERT_EQ(record.insert(*destination->getMetaDataConnection()), librarian::Success);
    const long long copyId = destination->getUniversalTrackId(copy->id.getValue());
    const auto universalId = [&](int i) {
        return library.database->getUniversalTrackId(library.tracks[std::size_t(i)]->id.getValue());
    };

    PackTestJob job(destinationRoot);
    job.setUniversalIds({universalId(0), 987654321, universalId(1), copyId});
    ASSERT_EQ(job.gatherEntries(*library.librarian, destination), 0);
    const auto& entries = job.entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].track->id.getValue(), library.tracks[0]->id.getValue());
    EXPECT_FALSE(entries[0].copy);
    ASSERT_TRUE(entries[1].copy);
    EXPECT_EQ(entries[1].copy->id.getValue(), copy->id.getValue());
    ASSERT_TRUE(entries[2].copy);
    EXPECT_EQ(entries[2].copy, entries[2].track);
    for (std::size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i].position, int(i) + 1);
    EXPECT_FLOAT_EQ(job.progress(), 0.3f * 3 / 4);

    // Given as tracks, the packed one still finds its copy; an abort stops the gathering.
    PackTestJob byTracks(destinationRoot);
    byTracks.setTracks({library.tracks[1], library.tracks[2]});
    ASSERT_EQ(byTracks.gatherEntries(*library.librarian, destination), 0);
    ASSERT_EQ(byTracks.entries().size(), 2u);
    ASSERT_TRUE(byTracks.entries()[0].copy);
    EXPECT_EQ(byTracks.entries()[0].copy->id.getValue(), copy->id.getValue());
    EXPECT_FALSE(byTracks.entries()[1].copy);
    // A work list holding both the original and its earlier copy packs only the original.
    PackTestJob both(destinationRoot);
    both.setTracks({copy, library.tracks[0], library.tracks[1]});
    ASSERT_EQ(both.gatherEntries(*library.librarian, destination), 0);
    ASSERT_EQ(both.entries().size(), 3u);
    both.removeCopiesOfListedOriginals(*library.librarian);
    ASSERT_EQ(both.entries().size(), 2u);
    EXPECT_EQ(both.entries()[0].track, library.tracks[0]);
    EXPECT_EQ(both.entries()[1].track, library.tracks[1]);
    EXPECT_FLOAT_EQ(both.progress(), 0.10f);
    PackTestJob copyAlone(destinationRoot);
    copyAlone.setTracks({copy, library.tracks[2]});
    ASSERT_EQ(copyAlone.gatherEntries(*library.librarian, destination), 0);
    copyAlone.removeCopiesOfListedOriginals(*library.librarian);
    EXPECT_EQ(copyAlone.entries().size(), 2u);

    byTracks.requestAbort();
    EXPECT_EQ(byTracks.gatherEntries(*library.librarian, destination), 2);
    EXPECT_EQ(byTracks.status(), ThreadWeaver::JobInterface::Status_Aborted);
}
