// The tag side of the track data: the lighting id read in the background, and metadata edits,
// which reach a file's tags only when writing tags is switched on.
#include "LibraryTrackFixture.h"

#include "library/LibrarianController.h"
#include "library/trackdata/MetadataReadingJob.h"
#include "librarian/Track.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QThreadPool>

#include <taglib/fileref.h>
#include <taglib/tag.h>

using namespace librarytest;

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

QString tagTitle(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    TagLib::FileRef ref(native.constData());
    return ref.isNull() ? QString() : QString::fromStdString(ref.tag()->title().to8Bit(true));
}

void drainBackgroundWork()
{
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
}

class MetadataReadingJobTest : public ::testing::Test
{
protected:
    LibraryTrackFixture fx;
};

} // namespace

TEST_F(MetadataReadingJobTest, TheLightingIdArrivesOnceAfterConstruction)
{
    const QString id = QStringLiteral("{12345678-aaaa-bbbb-cccc-1234567890ab}");
    const QString tagged = fx.writeFlac("USB1", "Music/tagged.flac", id);
    const QString plain = fx.writeFlac("USB1", "Music/plain.flac", QString());
    ASSERT_FALSE(tagged.isEmpty());
    ASSERT_FALSE(plain.isEmpty());
    EXPECT_EQ(MetadataReadingJob::readLumarayId(tagged, fx.fileFactory), id);
    EXPECT_TRUE(MetadataReadingJob::readLumarayId(plain, fx.fileFactory).isEmpty());
    EXPECT_TRUE(MetadataReadingJob::readLumarayId(fx.drive("USB1") + "/none.flac", fx.fileFactory)
                    .isEmpty());

    auto factory = fx.makeFactory(fx.librarian);
    zul::refptr<ITrackData> trackData = factory->createTrackData(tagged);
    QSignalSpy changed(trackData.get(), &ITrackData::trackChanged);
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_EQ(trackData->lumarayId(), id);

    // Reading again finds the same id: nothing is announced.
    libraryTrackData(trackData)->triggerMetadataReadingJob();
    drainBackgroundWork();
    EXPECT_EQ(changed.count(), 1);

    zul::refptr<ITrackData> untagged = factory->createTrackData(plain);
    QSignalSpy untaggedChanged(untagged.get(), &ITrackData::trackChanged);
    drainBackgroundWork();
    EXPECT_EQ(untaggedChanged.count(), 0);
    EXPECT_EQ(untagged->lumarayId(), "{00000000-0000-0000-0000-000000000000}");
}

TEST_F(MetadataReadingJobTest, ATrackDataGoneBeforeTheResultIsNotUpdated)
{
    const QString tagged = fx.writeFlac("USB1", "Music/tagged.flac", "{id}");
    auto factory = fx.makeFactory(fx.librarian);
    zul::refptr<ITrackData> trackData = factory->createTrackData(tagged);
    QSignalSpy changed(trackData.get(), &ITrackData::trackChanged);
    const zul::weakptr<ITrackData> weak(trackData.get());
    trackData = nullptr;
    // The running job does not keep the track data alive...
    EXPECT_FALSE(weak.lock());
    drainBackgroundWork();
    // ...and its result finds nothing to update.
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(MetadataReadingJobTest, EditsReachTheFileOnlyWhenWritingTagsIsOn)
{
    const QString path = fx.writeFlac("USB1", "Music/song.flac", QString());
    auto track = fx.addTrack(*fx.librarian, "USB1", path);
    ASSERT_TRUE(track);
    auto factory = fx.makeFactory(fx.librarian);
    zul::refptr<LibrarianController> controller = fx.makeController(fx.librarian);
    factory->setLibrarianController(zul::weakptr<LibrarianController>(controller));
    zul::refptr<ITrackData> trackData = factory->createTrackData(path);
    drainBackgroundWork();

    const QByteArray before = contents(path);
    trackData->setTitle("Library only");
    trackData->setRating(60);
    ASSERT_TRUE(controller->waitForUpdates());
    EXPECT_EQ(contents(path), before);
    auto stored = fx.librarian->getTrackByUniversalId(track->getUniversalId());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->title.getValue(), "Library only");
    EXPECT_EQ(stored->rating.getValue(), 60);

    controller->setWriteTagsToFiles(true);
    trackData->setTitle("Also in the file");
    ASSERT_TRUE(controller->waitForUpdates());
    EXPECT_EQ(tagTitle(path), "Also in the file");
}
