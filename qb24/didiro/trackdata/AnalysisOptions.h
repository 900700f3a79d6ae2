// AnalysisOptions: the 12-byte options record of one track analysis, handed by the deck or the
// analysis queue to ITrackData::startDetection and from there unchanged to the analyzer program
// (the start command's payload begins with these bytes). A plain value for any thread.
#pragma once

#include <QByteArray>

#include <cstdint>

struct AnalysisOptions
{
    int32_t minimumTempo = 58;   // BPM
    int32_t maximumTempo = 195;  // BPM
    uint8_t keyDetection = 1;    // detect the musical key
    uint8_t keepExistingKey = 1; // keep (import) the key the track already has
    uint8_t force = 1;           // analyse even when the performance database is full
    uint8_t reserved = 0;

    // The record as the analyzer reads it: the two tempos little-endian, then the flag bytes.
    QByteArray toBytes() const
    {
        char bytes[12];
        for (int i = 0; i < 4; ++i) {
            bytes[i] = char((uint32_t(minimumTempo) >> (8 * i)) & 0xff);
            bytes[4 + i] = char((uint32_t(maximumTempo) >> (8 * i)) & 0xff);
        }
        bytes[8] = char(keyDetection);
        bytes[9] = char(keepExistingKey);
        bytes[10] = char(force);
        bytes[11] = char(reserved);
        return QByteArray(bytes, 12);
    }
};
static_assert(sizeof(AnalysisOptions) == 12, "the analysis options travel as a 12-byte record");
