// Reads and writes RIFF/WAVE files for generated test audio: PCM 16 and 24 bit and IEEE float
// 32 bit, any channel count, interleaved samples as floats in [-1, 1]. Not thread-bound.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace qbtest {

struct WavData
{
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;      // 16, 24 or 32
    bool isFloat = false;       // 32-bit IEEE float when true
    std::vector<float> samples; // interleaved, frames * channels
    int64_t frames() const { return channels > 0 ? int64_t(samples.size()) / channels : 0; }
};

class WavFile
{
public:
    // Writes `data` (format taken from its fields; 32 bits means float). False on failure.
    static bool write(const QString& path, const WavData& data);
    // Reads a file written by any common encoder (PCM 8/16/24/32 bit, float 32/64 bit,
    // WAVE_FORMAT_EXTENSIBLE). Sets `error` and returns false on a malformed file.
    static bool read(const QString& path, WavData& data, QString* error = nullptr);
};

} // namespace qbtest
