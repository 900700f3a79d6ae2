// BrellixImageProvider: the QML image provider "brellix": the album art of library tracks, asked
// for as "image://brellix/<universal track id>[/<anything>]" (the text after the id only makes the
// URL change with the art). Answers every request with a BrellixTextureFactory: the decoded cover,
// or an opaque black picture of the requested size when the track has no art or its bytes do not
// decode; no factory without a library. Stored bytes and picture sizes are bounded before anything
// is decoded. Requests run on QML's image-loading threads (never the GUI thread), several at once;
// the provider keeps no state that they change and reads the library only through its thread-safe
// look-up.
#pragma once

#include <QImage>
#include <QQuickImageProvider>

#include <memory>

namespace librarian {
class Librarian;
}

class BrellixImageProvider : public QQuickImageProvider
{
public:
    // Most bytes of stored album art that are decoded.
    static constexpr int kMaxAlbumArtBytes = 10 * 1024 * 1024;
    // Largest side and pixel count of a cover that is decoded.
    static constexpr int kMaxAlbumArtSide = 16384;
    static constexpr qint64 kMaxAlbumArtPixels = 50LL * 1000 * 1000;
    // Largest side of the black placeholder.
    static constexpr int kMaxPlaceholderSide = 4096;

    explicit BrellixImageProvider(std::shared_ptr<librarian::Librarian> library);
    ~BrellixImageProvider() override;

    QQuickTextureFactory* requestTexture(const QString& id, QSize* size,
                                         const QSize& requestedSize) override;

    // The decoded picture of album-art bytes within the bounds above; a null image otherwise.
    static QImage decodeAlbumArt(const QByteArray& bytes);
    // The opaque black picture for a requested size (each side capped, at least 1).
    static QImage placeholder(const QSize& requestedSize);

private:
    std::shared_ptr<librarian::Librarian> m_library;
};
