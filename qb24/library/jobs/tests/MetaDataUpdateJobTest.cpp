// Tag write-back and library edits through the real job controller: MP3s made by ffmpeg with an
// ID3v2.3, an ID3v2.4 or only an ID3v1 tag, FLAC, M4A and WAV files, read back with TagLib and
// ffprobe; the audio stays the same, a failed write leaves the file byte for byte as it was; the
// library mode edits the rows of a seeded drive library.
#include "library/jobs/JobController.h"
#include "library/jobs/JobEndBeacon.h"
#include "library/jobs/MetaDataUpdateJob.h"
#include "SeededLibrary.h"

#include "librarian/CopiedTrack.h"
#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/Track.h"
#include "network/files/zulFileFactory.h"
#include "testsupport/FfmpegEncode.h"
#include "testsupport/GeneratedMusic.h"
#include "testsupport/TempDir.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>

#include <taglib/fileref.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Status = ThreadWeaver::JobInterface::Status;

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return QStringLiteral("<failed>");
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString audioMd5(const QString& path)
{
    return run("ffmpeg", {"-nostdin", "-v", "error", "-i", path, "-map", "0:a", "-f", "md5", "-"});
}

QString ffprobeTag(const QString& path, const QString& tag)
{
    return run("ffprobe", {"-v", "error", "-show_entries", "format_tags=" + tag, "-of",
                           "default=nw=1:nk=1", path});
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class MetaDataUpdateJobTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_audio = new qbtest::TempDir;
        s_wav = s_audio->filePath("tone.wav");
        ASSERT_TRUE(qbtest::WavFile::write(s_wav, qbtest::makeTriads(0, 2.0)));
    }
    static void TearDownTestSuite()
    {
        delete s_audio;
        s_audio = nullptr;
    }

    // Encodes the tone into `name` with extra ffmpeg arguments.
    QString make(const QString& name, const QStringList& arguments)
    {
        const QString path = dir.filePath(name);
        QString error;
        EXPECT_TRUE(qbtest::ffmpegEncode(s_wav, path, arguments, &error)) << error.toStdString();
        return path;
    }

    Status edit(MetaDataUpdateJob::Track track, int field, const QVariant& value,
                QSharedPointer<MetaDataUpdateJob>* kept = nullptr)
    {
        auto job = QSharedPointer<MetaDataUpdateJob>::create(files, library.librarian, track, field,
                                                             value);
        const QSharedPointer<JobEndBeacon> beacon = jobs->enqueueJob(job, "Metadata update");
        QSignalSpy done(beacon.data(), &JobEndBeacon::done);
        EXPECT_TRUE(!beacon->isActive() || done.wait(30000));
        EXPECT_FALSE(jobs->isDriveInUse(dir.path()));
        if (kept)
            *kept = job;
        return Status(job->status());
    }

    static QString errorMessage(const MetaDataUpdateJob& job)
    {
        return QJsonDocument::fromJson(job.error()).object().value("message").toString();
    }

    static qbtest::TempDir* s_audio;
    static QString s_wav;
    qbtest::TempDir dir;
    librarytest::SeededLibrary library{5};
    std::shared_ptr<zulFileFactory> files = std::make_shared<zulFileFactory>();
    zul::refptr<JobController> jobs = zul::make_ref<JobController>(nullptr);
};

qbtest::TempDir* MetaDataUpdateJobTest::s_audio = nullptr;
QString MetaDataUpdateJobTest::s_wav;

const QStringList kMp3 = {"-c:a", "libmp3lame", "-b:a", "128k"};

QStringList mp3With(QStringList tagArguments)
{
    return kMp3 + tagArguments;
}

} // namespace

TEST_F(MetaDataUpdateJobTest, MpegTagsAreWrittenAsTheirVersionAndTheAudioStays)
{
    struct Case
    {
        const char* name;
        QStringList arguments;
        int field;
        QVariant value;
        std::function<void(TagLib::MPEG::File&)> check;
        bool onlyId3v1 = false; // ffmpeg writes ID3v1 only beside ID3v2: strip that one
    };
    const std::vector<Case> cases = {
        {"none.mp3", mp3With({"-id3v2_version", "0", "-write_xing", "0"}),
         MetaDataUpdateJob::BpmField, QVariant(128.5),
         [](TagLib::MPEG::File& f) {
             // A new 2.3 tag with one TBPM (written as a UTF-8 frame, which TagLib stores in
             // 2.3 as UTF-16); the empty ID3v1 copy is stripped.
             ASSERT_TRUE(f.hasID3v2Tag());
             EXPECT_EQ(f.ID3v2Tag()->header()->majorVersion(), 3u);
             const auto frames = f.ID3v2Tag()->frameListMap()["TBPM"];
             ASSERT_EQ(frames.size(), 1u);
             EXPECT_EQ(frames.front()->toString(), "128.5");
             auto* text = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*>(frames.front());
             ASSERT_TRUE(text);
             EXPECT_EQ(text->textEncoding(), TagLib::String::UTF16);
             EXPECT_FALSE(f.hasID3v1Tag());
         }},
        {"v1.mp3",
         mp3With({"-write_id3v1", "1", "-metadata", "title=Old", "-metadata", "artist=Someone"}),
         MetaDataUpdateJob::TitleField, QVariant(QString::fromUtf8("Nüe \"Title\"")),
         [](TagLib::MPEG::File& f) {
             // The ID3v1 fields are copied into a new 2.3 tag and both carry the new title.
             ASSERT_TRUE(f.hasID3v1Tag());
             ASSERT_TRUE(f.hasID3v2Tag());
             EXPECT_EQ(f.ID3v2Tag()->header()->majorVersion(), 3u);
             EXPECT_EQ(f.ID3v2Tag()->artist(), "Someone");
             EXPECT_EQ(f.ID3v2Tag()->title().to8Bit(true), "Nüe \"Title\"");
             EXPECT_EQ(f.ID3v1Tag()->title().to8Bit(true), "Nüe \"Title\"");
         },
         true},
        {"v24.mp3",
         mp3With(
             {"-id3v2_version", "4", "-metadata", "title=Old", "-metadata", "title-sort=Sorted"}),
         MetaDataUpdateJob::LabelField, QVariant("A label"),
         [](TagLib::MPEG::File& f) {
             // A 2.4 tag stays 2.4 and keeps the frames 2.3 does not know.
             ASSERT_TRUE(f.hasID3v2Tag());
             EXPECT_EQ(f.ID3v2Tag()->header()->majorVersion(), 4u);
             EXPECT_EQ(f.ID3v2Tag()->frameListMap()["TSOT"].front()->toString(), "Sorted");
             EXPECT_EQ(f.ID3v2Tag()->frameListMap()["TPUB"].front()->toString(), "A label");
             EXPECT_EQ(f.ID3v2Tag()->title(), "Old");
         }},
        {"v23.mp3", mp3With({"-id3v2_version", "3", "-metadata", "title=Old"}),
         MetaDataUpdateJob::YearField, QVariant(1999),
         [](TagLib::MPEG::File& f) {
             EXPECT_EQ(f.ID3v2Tag()->header()->majorVersion(), 3u);
             EXPECT_EQ(f.ID3v2Tag()->year(), 1999u);
             EXPECT_EQ(f.ID3v2Tag()->title(), "Old");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = make(c.name, c.arguments);
        if (c.onlyId3v1) {
            TagLib::MPEG::File file(QFile::encodeName(path).constData());
            ASSERT_TRUE(file.hasID3v1Tag());
            ASSERT_TRUE(file.strip(TagLib::MPEG::File::ID3v2));
        }
        const QString audio = audioMd5(path);
        ASSERT_EQ(edit(path, c.field, c.value), Status::Status_Success);
        EXPECT_EQ(audioMd5(path), audio);
        TagLib::MPEG::File file(QFile::encodeName(path).constData());
        ASSERT_TRUE(file.isValid());
        c.check(file);
    }
    // Nothing but the files themselves is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), int(cases.size()));

    const QString v1 = dir.filePath("v1.mp3");
    EXPECT_EQ(ffprobeTag(v1, "title"), QString::fromUtf8("Nüe \"Title\""));
}

TEST_F(MetaDataUpdateJobTest, TheFirstOfTwoKeyFramesChanges)
{
    const QString path = make("keys.mp3", mp3With({"-id3v2_version", "3"}));
    {
        TagLib::MPEG::File file(QFile::encodeName(path).constData());
        for (const char* key : {"Am", "C"}) {
            auto* frame = new TagLib::ID3v2::TextIdentificationFrame("TKEY", TagLib::String::UTF8);
            frame->setText(key);
            file.ID3v2Tag(true)->addFrame(frame);
        }
        ASSERT_TRUE(
            file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v3));
    }
    ASSERT_EQ(edit(path, MetaDataUpdateJob::KeyField, "F#m"), Status::Status_Success);
    TagLib::MPEG::File file(QFile::encodeName(path).constData());
    const auto frames = file.ID3v2Tag()->frameListMap()["TKEY"];
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0]->toString(), "F#m");
    EXPECT_EQ(frames[1]->toString(), "C");
}

TEST_F(MetaDataUpdateJobTest, OtherFormatsTakeTheirMainTag)
{
    struct Case
    {
        const char* name;
        QStringList arguments;
    };
    for (const Case& c :
         {Case{"tone.flac", {}}, Case{"tone.m4a", {"-c:a", "aac"}}, Case{"tone.aiff", {}}}) {
        SCOPED_TRACE(c.name);
        const QString path = make(c.name, c.arguments);
        const QString audio = audioMd5(path);
        ASSERT_EQ(edit(path, MetaDataUpdateJob::ArtistField, "The Artist"), Status::Status_Success);
        EXPECT_EQ(audioMd5(path), audio);
        TagLib::FileRef file(QFile::encodeName(path).constData());
        ASSERT_FALSE(file.isNull());
        EXPECT_EQ(file.tag()->artist(), "The Artist");
        EXPECT_EQ(ffprobeTag(path, "artist"), "The Artist");
    }
}

TEST_F(MetaDataUpdateJobTest, FailedOrEmptyWritesLeaveTheFileAsItWas)
{
    const QString wav = dir.filePath("plain.wav");
    ASSERT_TRUE(QFile::copy(s_wav, wav));
    const QString mp3 = make("kept.mp3", mp3With({"-id3v2_version", "3", "-metadata", "title=T"}));
    const QString noise = dir.filePath("noise.mp3");
    ASSERT_TRUE(dir.writeFile("noise.mp3", QByteArray(4096, 'x')));
    const QString readOnly = make("locked.mp3", kMp3);
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner));
    const QString truncated = dir.filePath("cut.flac");
    ASSERT_TRUE(dir.writeFile("cut.flac", readAll(make("whole.flac", {})).left(60)));

    struct Case
    {
        QString path;
        int field;
        Status status;
    };
    const std::vector<Case> cases = {
        {wav, MetaDataUpdateJob::BpmField, Status::Status_Failed},     // no ID3v2 tag for WAV
        {mp3, MetaDataUpdateJob::RatingField, Status::Status_Success}, // nothing to write
        {mp3, 11, Status::Status_Success},
        {noise, MetaDataUpdateJob::TitleField, Status::Status_Failed},
        {truncated, MetaDataUpdateJob::TitleField, Status::Status_Failed},
        {readOnly, MetaDataUpdateJob::TitleField, Status::Status_Failed},
        {dir.filePath("missing.mp3"), MetaDataUpdateJob::TitleField, Status::Status_Failed},
        {mp3, MetaDataUpdateJob::TrackNumberField, Status::Status_Failed}, // "x" is no number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString() + " field " + std::to_string(c.field));
        const QByteArray before = readAll(c.path);
        QSharedPointer<MetaDataUpdateJob> job;
        EXPECT_EQ(edit(c.path, c.field, "x", &job), c.status);
        EXPECT_EQ(readAll(c.path), before);
        if (c.status == Status::Status_Failed) {
            EXPECT_EQ(errorMessage(*job), "Failed for " + c.path);
        }
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 6);
}

TEST_F(MetaDataUpdateJobTest, LibraryEditsWriteTheTrackRow)
{
    const auto& track = library.tracks[1];
    const long long id = track->getUniversalId();
    auto lease = library.database->getMetaDataConnection();
    ASSERT_TRUE(lease);
    // Track 2 is a packed copy.
    librarian::CopiedTrack record;
    record.trackId.setValue(library.tracks[2]->id.getValue());
    record.uuidOfSourceDatabase.setValue("source-uuid");
    record.idOfTrackInSourceDatabase.setValue(5);
    ASSERT_EQ(record.insert(*lease), librarian::Success);

    auto stored = [&](long long localId) {
        librarian::Track row;
        EXPECT_EQ(librarian::Track::loadById(localId, *lease, row), librarian::Success);
        return row;
    };

    struct Case
    {
        int role;
        QVariant value;
        Status status;
    };
    const std::vector<Case> cases = {
        {MetaDataUpdateJob::SongRole, QString::fromUtf8("Neuer Titel ü"), Status::Status_Success},
        {MetaDataUpdateJob::YearRole, 2001, Status::Status_Success},
        {MetaDataUpdateJob::KeyRole, 7, Status::Status_Success},
        {MetaDataUpdateJob::FileBytesRole, qlonglong(5'000'000'000), Status::Status_Success},
        {MetaDataUpdateJob::GenreRole, QString(), Status::Status_Success},
        {MetaDataUpdateJob::YearRole, QVariantList{1, 2}, Status::Status_Failed},
        {MetaDataUpdateJob::RatingRole, QVariant(), Status::Status_Failed},
        {999, 1, Status::Status_Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role);
        QSharedPointer<MetaDataUpdateJob> job;
        ASSERT_EQ(edit(qint64(id), c.role, c.value, &job), c.status);
        if (c.status == Status::Status_Failed) {
            EXPECT_EQ(job->libraryErrorCode(), 1);
            EXPECT_EQ(errorMessage(*job), "Failed");
        }
    }
    const librarian::Track row = stored(track->id.getValue());
    EXPECT_EQ(row.title.getValue(), "Neuer Titel ü");
    EXPECT_EQ(row.year.getValue(), 2001);
    EXPECT_EQ(row.key.getValue(), 7);
    EXPECT_EQ(row.fileBytes.getValue(), 5'000'000'000LL);
    EXPECT_TRUE(row.genre.isNull());
    EXPECT_FALSE(row.packedMetaDataChanged.getValue());

    // Only the packed copy gets the mark that its metadata changed.
    ASSERT_EQ(
        edit(qint64(library.tracks[2]->getUniversalId()), MetaDataUpdateJob::ArtistRole, "Other"),
        Status::Status_Success);
    const librarian::Track packed = stored(library.tracks[2]->id.getValue());
    EXPECT_EQ(packed.artist.getValue(), "Other");
    EXPECT_TRUE(packed.packedMetaDataChanged.getValue());

    QSharedPointer<MetaDataUpdateJob> job;
    EXPECT_EQ(edit(qint64(987654321), MetaDataUpdateJob::SongRole, "x", &job),
              Status::Status_Failed);
    EXPECT_EQ(job->libraryErrorCode(), 1);
}
