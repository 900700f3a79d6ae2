// PerformanceDataBlob: the compression of the library's performance-data blob columns (Qt's
// qCompress form: a 4-byte big-endian length, then a zlib stream, at the default level) with a
// bounded reading side. Stateless; any thread.
#pragma once

#include <QByteArray>

class PerformanceDataBlob
{
public:
    // Largest uncompressed blob accepted; well above the high-resolution waveform of a track of
    // many hours.
    static constexpr int maximumUncompressedBytes = 256 * 1024 * 1024;

    static QByteArray compress(const QByteArray& data);
    // The uncompressed bytes of a column value. An empty value gives an empty array. The stored
    // length is checked before anything is allocated by it: above the maximum, or above what
    // zlib can expand the stored bytes to, the value is corrupt, as is a zlib stream that does
    // not decode to that length. A corrupt value is logged as a warning and gives an empty array
    // with ok set to false.
    static QByteArray uncompress(const QByteArray& stored, bool* ok = nullptr);
};
