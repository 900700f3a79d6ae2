#include "didiro/trackdata/TrackDataChunk.h"

#include "didiro/trackdata/BlobReader.h"
#include "tables/LoggingCategories.h"

#include <QDataStream>

#include <cmath>
#include <limits>

TrackDataChunk::~TrackDataChunk() = default;

QByteArray TrackDataChunk::toByteArray() const
{
    QByteArray blob;
    QDataStream out(&blob, QIODevice::WriteOnly);
    // The stream's default double precision writes the float as an 8-byte double.
    out << sampleRate << qint64(sampleCount) << level << qint32(key);
    return blob;
}

bool TrackDataChunk::fromByteArray(const QByteArray& blob, TrackDataChunk& out)
{
    BlobReader in(blob);
    double sampleRate = 0.0;
    qint64 sampleCount = 0;
    double level = 0.0;
    qint32 key = -1;
    in.bigEndianDouble(sampleRate) && in.bigEndian(sampleCount) && in.bigEndianDouble(level) &&
        in.bigEndian(key);
    const char* fault = nullptr;
    if (in.failed())
        fault = "truncated";
    else if (!(std::isfinite(level) && level >= 0.0 &&
               level <= double(std::numeric_limits<float>::max())))
        fault = "level out of range";
    else if (key < -1 || key > 23)
        fault = "key out of range";
    if (fault) {
        qCWarning(lcBrellixDatabase)
            << "Corrupt track data (" << fault << ", " << blob.size() << "bytes )";
        return false;
    }
    out.sampleRate = sampleRate;
    out.sampleCount = sampleCount;
    out.level = float(level);
    out.key = key;
    return true;
}
