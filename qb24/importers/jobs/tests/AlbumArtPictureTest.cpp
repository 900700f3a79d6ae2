// A track's album art from the picture its file embeds, through a real drive library: the
// picture reduced only when both sides exceed 256, stored once per hash, an unchanged picture
// changing nothing, a missing one taking the track's album art away, and bytes that do not
// decode (or claim a huge size) changing nothing at all.
#include "DriveFixture.h"

#include "importers/jobs/AlbumArtPicture.h"
#include "librarian/Track.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace {

QByteArray picture(int width, int height, const char* format = "jpg")
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QSize sizeOf(const std::vector<unsigned char>& bytes)
{
    return QImage::fromData(bytes.data(), int(bytes.size())).size();
}

TEST(AlbumArtPicture, PreparedOnlyWhenBothSidesExceedTheStoredSize)
{
    struct Case
    {
        QByteArray bytes;
        bool stored;
        QSize size;
        bool sameBytes;
    };
    const QByteArray wide = picture(1000, 500);
    const QByteArray small = picture(300, 200);
    QByteArray huge = picture(20, 20, "png");
    // The header claims 20000 x 20 pixels: refused before anything is decoded.
    huge[16] = char(0);
    huge[17] = char(0);
    huge[18] = char(0x4e);
    huge[19] = char(0x20);
    // 7200 x 7200 (a one-bit picture, small as a file): each side allowed, but 51.8 million
    // pixels are too many to decode.
    QByteArray square;
    {
        QImage mono(7200, 7200, QImage::Format_Mono);
        mono.fill(0);
        QBuffer buffer(&square);
        buffer.open(QIODevice::WriteOnly);
        mono.save(&buffer, "png");
    }
    const Case cases[] = {
        {wide, true, QSize(256, 128), false},
        {small, true, QSize(300, 200), true},
        {QByteArray("not a picture"), false, QSize(), false},
        {QByteArray(), false, QSize(), false},
        {huge, false, QSize(), false},
        {square, false, QSize(), false},
    };
    for (const Case& c : cases) {
        const std::optional<QByteArray> prepared = AlbumArtPicture::prepare(c.bytes);
        ASSERT_EQ(prepared.has_value(), c.stored);
        if (!prepared)
            continue;
        EXPECT_EQ(QImage::fromData(*prepared).size(), c.size);
        EXPECT_EQ(*prepared == c.bytes, c.sameBytes);
    }
}

TEST(AlbumArtPicture, TrackFollowsTheEmbeddedPicture)
{
    drivetest::DriveFixture drives;
    const std::shared_ptr<librarian::Database> main = drives.mainDatabase("USB");
    const std::shared_ptr<librarian::Track> track = drives.seed(main, 1, 7).at(0);
    track->setDatabase(main);
    const std::weak_ptr<librarian::Librarian> librarian = drives.fixture.librarian;
    // The seeded track's file has no picture: it points at the empty picture's row, and a
    // second call finds nothing to do.
    EXPECT_EQ(AlbumArtPicture::updateTrack(librarian, *track, QByteArray()), 0);
    const long long none = track->idAlbumArt.getValue();
    EXPECT_EQ(main->getTrackByPath(track->absolutePath())->idAlbumArt.getValue(), none);
    EXPECT_EQ(AlbumArtPicture::updateTrack(librarian, *track, QByteArray()), 0);
    EXPECT_FALSE(track->hasModifiedValues());

    const QByteArray wide = picture(1000, 500);
    ASSERT_EQ(AlbumArtPicture::updateTrack(librarian, *track, wide), 0);
    const long long first = track->idAlbumArt.getValue();
    EXPECT_NE(first, none);
    EXPECT_EQ(track->getAlbumArtHash(), AlbumArtPicture::hash(wide));
    EXPECT_EQ(sizeOf(track->getAlbumArtImage()), QSize(256, 128));

    // The same picture again changes nothing; bytes that do not decode change nothing either.
    EXPECT_EQ(AlbumArtPicture::updateTrack(librarian, *track, wide), 0);
    EXPECT_EQ(AlbumArtPicture::updateTrack(librarian, *track, QByteArray("broken")), 0);
    EXPECT_EQ(track->idAlbumArt.getValue(), first);
    EXPECT_EQ(track->getAlbumArtHash(), AlbumArtPicture::hash(wide))
        << "the hash stays with the picture it names";

    const std::shared_ptr<librarian::Track> stored =
        main->getTrackByPath(track->absolutePath());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->idAlbumArt.getValue(), first) << "the row points at the stored picture";

    // The file lost its picture: so does the track.
    EXPECT_EQ(AlbumArtPicture::updateTrack(librarian, *track, QByteArray()), 0);
    EXPECT_EQ(track->idAlbumArt.getValue(), none);
    EXPECT_TRUE(track->getAlbumArtHash().empty());
    EXPECT_EQ(main->getTrackByPath(track->absolutePath())->idAlbumArt.getValue(), none);
}

} // namespace
