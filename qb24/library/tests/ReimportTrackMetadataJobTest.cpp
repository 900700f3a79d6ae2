// Re-reading the tags of the demo drive's tracks (scripts/make-demo-drive.sh) into the library:
// the file's texts come back, the rating, the length and analysed tempo of an analysed track and
// (without key import) the key stay; with key import the file's key wins unless the file has none
// and the track is analysed; a packed copy gets its metadata-changed mark; progress per track.
#include "DriveLibraryFixture.h"
#include "librarian/CopiedTrack.h"
#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "librarian/Track.h"
#include "library/ReimportTrackMetadataJob.h"
#include "library/jobs/tests/RecordedProgress.h"

#include <QFile>

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

#include <gtest/gtest.h>

using librarytest::DriveLibraryFixture;

namespace {

class ReimportTrackMetadataJobTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(f.makeDemoDrive("DEMO"));
        f.start();
        ASSERT_TRUE(f.waitForRegistered({f.drive("DEMO")}));
        ids = f.importDemoFolder("DEMO", {".mp3", ".flac"});
        ASSERT_EQ(ids.size(), 2);
        // The MP3 carries the key "Am" in its tags.
        TagLib::MPEG::File file(QFile::encodeName(path(kMp3)).constData());
        auto* frame = new TagLib::ID3v2::TextIdentificationFrame("TKEY", TagLib::String::UTF8);
        frame->setText("Am");
        file.ID3v2Tag(true)->addFrame(frame);
        ASSERT_TRUE(file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone));
    }

    QString path(const char* name) const { return f.demoTrack("DEMO", name); }
    std::shared_ptr<librarian::Track> track(const char* name) const
    {
        return f.librarian->getTrackByPath(path(name).toStdString());
    }
    // Edits in the library that a re-import must undo or keep.
    void editLibrary(const char* name, bool analysed)
    {
        auto row = track(name);
        ASSERT_TRUE(row);
        row->title.setValue("Edited");
        row->comment.setValue("Library comment");
        row->rating.setValue(80);
        row->key.setValue(7);
        row->analyzed.setValue(analysed);
        row->setLength(999);
        row->bpmAnalyzed.setValue(127.25);
        ASSERT_EQ(row->update(false), librarian::Success);
    }
    librarian::Track stored(const char* name)
    {
        librarian::Track row;
        auto lease = f.mainDatabase("DEMO")->getMetaDataConnection();
        EXPECT_EQ(librarian::Track::loadById(track(name)->id.getValue(), *lease, row),
                  librarian::Success);
        return row;
    }
    ThreadWeaver::JobInterface::Status reimport(bool importKeys)
    {
        ReimportTrackMetadataJob job(ids, f.librarian, importKeys);
        job.setProgressInterface(&progress);
        job.blockingExecute();
        return ThreadWeaver::JobInterface::Status(job.status());
    }

    static constexpr const char* kMp3 = "Demo Pulse 128.mp3";
    static constexpr const char* kFlac = "Demo Tone 124.flac";
    DriveLibraryFixture f;
    QVector<qint64> ids;
    librarytest::RecordedProgress progress;
};

} // namespace

TEST_F(ReimportTrackMetadataJobTest, TheFileWinsExceptWhatTheLibraryKnowsBetter)
{
    struct Case
    {
        const char* name;
        bool importKeys;
        bool analysed;
        int key;
    };
    const std::vector<Case> cases = {
        {"analysed, keys kept", false, true, 7},
        {"analysed, the file's key", true, true, 1}, // "Am"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editLibrary(kMp3, c.analysed);
        ASSERT_EQ(reimport(c.importKeys), ThreadWeaver::JobInterface::Status_Success);
        const librarian::Track row = stored(kMp3);
        EXPECT_EQ(row.title.getValue(), "Demo Pulse 128");
        EXPECT_EQ(row.artist.getValue(), "QB24 Demo");
        EXPECT_TRUE(row.comment.isNull());
        EXPECT_EQ(row.rating.getValue(), 80);
        EXPECT_EQ(row.key.getValue(), c.key);
        EXPECT_EQ(row.length.getValue(), 999);
        EXPECT_DOUBLE_EQ(row.bpmAnalyzed.getValue(), 127.25);
        EXPECT_EQ(row.bpm.getValue(), 128);
        EXPECT_EQ(row.fileBytes.getValue(), QFile(path(kMp3)).size());
    }
}

TEST_F(ReimportTrackMetadataJobTest, UnanalysedTracksTakeTheFileAndPackedCopiesAreMarked)
{
    editLibrary(kFlac, false);
    auto lease = f.mainDatabase("DEMO")->getMetaDataConnection();
    librarian::CopiedTrack record;
    record.trackId.setValue(track(kFlac)->id.getValue());
    record.uuidOfSourceDatabase.setValue("source-uuid");
    record.idOfTrackInSourceDatabase.setValue(3);
    ASSERT_EQ(record.insert(*lease), librarian::Success);

    ASSERT_EQ(reimport(true), ThreadWeaver::JobInterface::Status_Success);
    const librarian::Track flac = stored(kFlac);
    EXPECT_EQ(flac.title.getValue(), "Demo Tone 124");
    EXPECT_EQ(flac.rating.getValue(), 80);
    EXPECT_EQ(flac.key.getValue(), -1); // key import on, the file has none, not analysed
    EXPECT_GE(flac.length.getValue(), 59);
    EXPECT_LE(flac.length.getValue(), 61);
    EXPECT_DOUBLE_EQ(flac.bpmAnalyzed.getValue(), 124.0);
    EXPECT_TRUE(flac.packedMetaDataChanged.getValue());
    EXPECT_FALSE(stored(kMp3).packedMetaDataChanged.getValue());

    EXPECT_EQ(progress.messages, (QStringList{"2 remaining", "1 remaining"}));
}
