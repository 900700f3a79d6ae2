// AlbumArtPicture: the preparation of a cover picture before the library stores it: the bytes
// must decode as an image (its size is checked before it is decoded), a picture wider and higher
// than 256 pixels is reduced to fit 256 x 256 and stored as PNG, a smaller one keeps its bytes;
// and the update of a track's album art from the picture its file embeds. Any thread.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <string>

namespace librarian {
class Librarian;
class Track;
} // namespace librarian

class AlbumArtPicture
{
public:
    // Pictures beyond these are refused before they are decoded.
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;
    static constexpr int kMaxSide = 10000;
    // As for pictures in track tags: at most 50 million pixels are decoded (200 MB).
    static constexpr qint64 kMaxPixels = 50000000;
    static constexpr int kStoredSide = 256;

    // The bytes to store for a picture; none when they do not decode as an acceptable image.
    static std::optional<QByteArray> prepare(const QByteArray& bytes);
    // prepare() of a regular file's bytes; none for a missing, empty or too large file.
    static std::optional<QByteArray> fromFile(const QString& path);
    // The library's hash of picture bytes.
    static std::string hash(const QByteArray& bytes);

    // Brings the track's album art in line with the picture its file embeds (empty: none): an
    // unchanged picture (same hash) changes nothing; a new one is prepared and stored through
    // the track's database with its hash, and the track row points at it; without a picture the
    // track points at the empty picture's row. A picture that does not decode changes nothing.
    // Nothing when the librarian is gone. The answer is the save's code (0 also when nothing
    // had to be saved).
    static int updateTrack(const std::weak_ptr<librarian::Librarian>& librarian,
                           librarian::Track& track, const QByteArray& picture);
};
