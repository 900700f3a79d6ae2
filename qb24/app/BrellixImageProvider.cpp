#include "app/BrellixImageProvider.h"

#include "app/BrellixTextureFactory.h"
#include "librarian/Librarian.h"
#include "librarian/Track.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>

BrellixImageProvider::BrellixImageProvider(std::shared_ptr<librarian::Librarian> library)
    : QQuickImageProvider(QQuickImageProvider::Texture,
                          QQmlImageProviderBase::ForceAsynchronousImageLoading),
      m_library(std::move(library))
{}

BrellixImageProvider::~BrellixImageProvider() = default;

QImage BrellixImageProvider::decodeAlbumArt(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > kMaxAlbumArtBytes)
        return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxAlbumArtSide || size.height() > kMaxAlbumArtSide ||
        qint64(size.width()) * size.height() > kMaxAlbumArtPixels)
        return QImage();
    return reader.read();
}

QImage BrellixImageProvider::placeholder(const QSize& requestedSize)
{
    const auto side = [](int requested) { return std::clamp(requested, 1, kMaxPlaceholderSide); };
    QImage image(side(requestedSize.width()), side(requestedSize.height()),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    return image;
}

QQuickTextureFactory* BrellixImageProvider::requestTexture(const QString& id, QSize* size,
                                                           const QSize& requestedSize)
{
    const std::shared_ptr<librarian::Librarian> library = m_library;
    if (!library)
        return nullptr;
    const int slash = id.lastIndexOf(QLatin1Char('/'));
    bool isNumber = false;
    const qulonglong universalId = (slash < 0 ? id : id.left(slash)).toULongLong(&isNumber);
    if (isNumber) {
        const std::shared_ptr<librarian::Track> track =
            library->getTrackByUniversalId(static_cast<long long>(universalId));
        if (track && !track->getAlbumArtImage().empty()) {
            const std::vector<unsigned char>& art = track->getAlbumArtImage();
            const QImage image =
                art.size() > size_t(kMaxAlbumArtBytes)
                    ? QImage()
                    : decodeAlbumArt(QByteArray::fromRawData(
                          reinterpret_cast<const char*>(art.data()), int(art.size())));
            if (!image.isNull()) {
                if (size)
                    *size = image.size();
                return new BrellixTextureFactory(image, requestedSize);
            }
        }
    }
    return new BrellixTextureFactory(placeholder(requestedSize), requestedSize);
}
