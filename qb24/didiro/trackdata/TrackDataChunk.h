// TrackDataChunk: the small record of track facts that an analysis yields (sample rate, length,
// level, key) and its 28-byte form, stored in the library's trackData column and delivered as
// the analysis's track-data chunk. A plain value, built and read on the track data's thread.
#pragma once

#include <QByteArray>

#include <cstdint>

class TrackDataChunk
{
public:
    virtual ~TrackDataChunk();

    // Sample rate (double), length in samples (signed 64-bit), level (the float written as an
    // 8-byte double) and key (signed 32-bit), all big-endian: 28 bytes.
    virtual QByteArray toByteArray() const;

    // Reads a track-data blob. Fewer than 28 bytes, a level that is not a finite, non-negative
    // float, or a key outside -1..23 make the blob corrupt: logged as a warning, false, out
    // unchanged.
    static bool fromByteArray(const QByteArray& blob, TrackDataChunk& out);

    double sampleRate = 44100.0;
    int64_t sampleCount = 0;
    float level = 0.3f; // 0.3 while no analysis result is held
    int32_t key = -1;   // key index 0..23, -1 none
};
