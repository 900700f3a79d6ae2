#include "importers/jobs/AlbumArtPicture.h"

#include "librarian/AlbumArt.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "librarian/Track.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

std::optional<QByteArray> AlbumArtPicture::prepare(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > kMaxFileBytes)
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size from the picture's header, before anything is decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxSide || size.height() > kMaxSide ||
        qint64(size.width()) * size.height() > kMaxPixels)
        return std::nullopt;
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    if (image.width() <= kStoredSide || image.height() <= kStoredSide)
        return bytes;
    const QImage reduced = image.scaled(kStoredSide, kStoredSide, Qt::KeepAspectRatio,
                                        Qt::SmoothTransformation);
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    if (!reduced.save(&out, "png", 0))
        return std::nullopt;
    return png;
}

std::optional<QByteArray> AlbumArtPicture::fromFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() <= 0 || info.size() > kMaxFileBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return prepare(file.read(kMaxFileBytes + 1));
}

std::string AlbumArtPicture::hash(const QByteArray& bytes)
{
    return librarian::albumArtHash(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                   std::size_t(bytes.size()));
}

int AlbumArtPicture::updateTrack(const std::weak_ptr<librarian::Librarian>& librarian,
                                 librarian::Track& track, const QByteArray& picture)
{
    if (librarian.expired())
        return librarian::Success;
    if (picture.isEmpty()) {
        // The library keeps "no picture" as the album-art row of the empty picture (the key's
        // foreign-key constraint refuses -1).
        track.setAlbumArt({}, std::string());
        const long long before = track.idAlbumArt.getValue();
        const int rc = track.storeAlbumArt();
        if (rc != librarian::Success || track.idAlbumArt.getValue() == before)
            return rc;
        return track.update();
    }
    const std::string pictureHash = hash(picture);
    if (pictureHash == track.getAlbumArtHash())
        return librarian::Success;
    // The hash goes with the picture it names: a picture that does not decode changes nothing.
    const std::optional<QByteArray> stored = prepare(picture);
    if (!stored)
        return librarian::Success;
    track.setAlbumArt(std::vector<unsigned char>(stored->begin(), stored->end()), pictureHash);
    const int rc = track.storeAlbumArt();
    return rc != librarian::Success ? rc : track.update();
}
