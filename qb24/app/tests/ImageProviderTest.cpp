// Album art as the user interface asks for it: MP3 files with a cover written through TagLib are
// imported into the libraries of two drive folders, and the "brellix" image provider answers
// their universal track ids with the decoded cover (or a black picture of the requested size);
// texture factories report the requested size; bytes and sizes are bounded before decoding.
#include "../../library/tests/DriveLibraryFixture.h"

#include "app/BrellixImageProvider.h"
#include "app/BrellixTextureFactory.h"
#include "librarian/Librarian.h"
#include "librarian/Track.h"
#include "library/AddTracksJob.h"
#include "library/jobs/JobController.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

using librarytest::DriveLibraryFixture;

namespace {

// A JPEG cover: left half red, right half blue.
QByteArray coverJpeg(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::red);
    QPainter(&image).fillRect(side / 2, 0, side - side / 2, side, Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

// A short MP3 encoded by ffmpeg, with `cover` (when given) as its front cover.
bool writeMp3(const QString& path, const QByteArray& cover)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=440:duration=2"), path});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return false;
    if (cover.isEmpty())
        return true;
    TagLib::MPEG::File file(QFile::encodeName(path).constData());
    auto* picture = new TagLib::ID3v2::AttachedPictureFrame;
    picture->setMimeType("image/jpeg");
    picture->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    picture->setPicture(TagLib::ByteVector(cover.constData(), unsigned(cover.size())));
    file.ID3v2Tag(true)->addFrame(picture);
    return file.save();
}

class ImageProviderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* drive : {"USB", "SD"}) {
            const QString folder = f.makeDrive(QLatin1String(drive));
            ASSERT_TRUE(writeMp3(folder + QStringLiteral("/Cover.mp3"), coverJpeg(1000)));
            ASSERT_TRUE(writeMp3(folder + QStringLiteral("/Plain.mp3"), QByteArray()));
        }
        f.start();
        ASSERT_TRUE(
            f.waitForRegistered({f.drive(QStringLiteral("USB")), f.drive(QStringLiteral("SD"))}));
        auto job = QSharedPointer<AddTracksJob>::create(
            QList<QUrl>{QUrl::fromLocalFile(f.drive(QStringLiteral("USB"))),
                        QUrl::fromLocalFile(f.drive(QStringLiteral("SD")))},
            true, f.librarian, QString(), QString(), QString());
        job->setSupportedExtensions({QStringLiteral(".mp3")});
        ASSERT_TRUE(DriveLibraryFixture::waitForDone(
            f.jobs->enqueueJob(job, "Import tracks", "AddTracks", true)));
        ASSERT_EQ(job->importedIds().size(), 4);
    }

    long long idOf(const char* drive, const char* file) const
    {
        const auto track = f.librarian->getTrackByPath(
            (f.drive(QLatin1String(drive)) + QLatin1Char('/') + QLatin1String(file)).toStdString());
        return track ? track->getUniversalId() : -1;
    }

    DriveLibraryFixture f;
};

// The colour at a relative point of an image.
QColor colourAt(const QImage& image, double x, double y)
{
    return image.pixelColor(int(x * (image.width() - 1)), int(y * (image.height() - 1)));
}

} // namespace

TEST_F(ImageProviderTest, CoversOfBothDrivesAreServedByUniversalId)
{
    BrellixImageProvider provider(f.librarian);
    const long long usb = idOf("USB", "Cover.mp3");
    const long long sd = idOf("SD", "Cover.mp3");
    ASSERT_GE(usb, 0);
    ASSERT_GE(sd, 0);
    EXPECT_NE(usb, sd);

    for (const QString& id : {QString::number(usb) + QStringLiteral("/ab12"), QString::number(usb),
                              QString::number(sd) + QStringLiteral("/x")}) {
        SCOPED_TRACE(id.toStdString());
        QSize size;
        std::unique_ptr<QQuickTextureFactory> factory(
            provider.requestTexture(id, &size, QSize(100, 100)));
        ASSERT_TRUE(factory);
        const QImage image = factory->image();
        EXPECT_EQ(size, image.size());
        EXPECT_GT(image.width(), 100);
        EXPECT_GT(colourAt(image, 0.1, 0.5).red(), 200);
        EXPECT_GT(colourAt(image, 0.9, 0.5).blue(), 200);
        EXPECT_EQ(factory->textureSize(), QSize(100, 100));
        EXPECT_EQ(factory->textureByteCount(), 30000);
    }
}

TEST_F(ImageProviderTest, EverythingElseIsABlackPictureOfTheRequestedSize)
{
    BrellixImageProvider provider(f.librarian);
    for (const QString& id : {QString::number(idOf("USB", "Plain.mp3")), QStringLiteral("abc"),
                              QStringLiteral("99999999/x"), QString()}) {
        SCOPED_TRACE(id.toStdString());
        QSize size(-7, -7);
        std::unique_ptr<QQuickTextureFactory> factory(
            provider.requestTexture(id, &size, QSize(40, 30)));
        ASSERT_TRUE(factory);
        EXPECT_EQ(size, QSize(-7, -7));
        const QImage image = factory->image();
        EXPECT_EQ(image.size(), QSize(40, 30));
        EXPECT_EQ(image.pixelColor(20, 15), QColor(Qt::black));
    }
    // Without a requested size the placeholder is one black pixel; a huge request is capped.
    std::unique_ptr<QQuickTextureFactory> small(
        provider.requestTexture(QStringLiteral("abc"), nullptr, QSize()));
    EXPECT_EQ(small->image().size(), QSize(1, 1));
    EXPECT_EQ(small->textureSize(), QSize(1, 1));
    EXPECT_EQ(BrellixImageProvider::placeholder(QSize(100000, 50)).size(), QSize(4096, 50));

    BrellixImageProvider withoutLibrary(nullptr);
    EXPECT_EQ(withoutLibrary.requestTexture(QStringLiteral("1"), nullptr, QSize(10, 10)), nullptr);
}

TEST(AlbumArtBounds, OversizedBytesAndPicturesAreNotDecoded)
{
    EXPECT_FALSE(BrellixImageProvider::decodeAlbumArt(coverJpeg(64)).isNull());
    EXPECT_TRUE(BrellixImageProvider::decodeAlbumArt(QByteArray("not a picture")).isNull());
    QByteArray tooMany = coverJpeg(64);
    tooMany.append(QByteArray(BrellixImageProvider::kMaxAlbumArtBytes, '\0'));
    EXPECT_TRUE(BrellixImageProvider::decodeAlbumArt(tooMany).isNull());
    // A picture that says it is 20000 pixels wide is refused by its header.
    QImage wide(20000, 1, QImage::Format_Mono);
    wide.fill(0);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(wide.save(&buffer, "PNG"));
    EXPECT_LT(png.size(), 10000);
    EXPECT_TRUE(BrellixImageProvider::decodeAlbumArt(png).isNull());
}

TEST(TextureFactory, ReportsTheRequestedSizeOrTheImagesOwn)
{
    const QImage image(64, 32, QImage::Format_ARGB32);
    const BrellixTextureFactory requested(image, QSize(100, 100));
    EXPECT_EQ(requested.textureSize(), QSize(100, 100));
    EXPECT_EQ(requested.textureByteCount(), 30000);
    EXPECT_EQ(requested.image().size(), QSize(64, 32));
    const BrellixTextureFactory own(image, QSize(-1, -1));
    EXPECT_EQ(own.textureSize(), QSize(64, 32));
    EXPECT_EQ(own.textureByteCount(), 64 * 32 * 3);
}
