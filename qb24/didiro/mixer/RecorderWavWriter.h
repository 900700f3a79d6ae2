// RecorderWavWriter: writes the mix recorder's WAV files: a 44-byte header for 24-bit stereo PCM
// whose sizes are patched while and after recording, and the data chunk as dithered 24-bit
// samples. Works on a file it does not own. Used on the idle thread (open, close) and on the
// recorder's writer thread (writes), never at the same time.
#pragma once

#include <QFile>

#include <cstdint>
#include <vector>

class RecorderWavWriter
{
public:
    static constexpr int kHeaderSize = 44;
    static constexpr int kDataHeaderPosition = 36;
    static constexpr int kBytesPerFrame = 6;

    explicit RecorderWavWriter(QFile* file);

    // Writes the header: RIFF size "____" (unknown while recording), the format chunk and the data
    // chunk's header with size 0xFFFFFFFF; resets the byte count. False when a write failed.
    bool open(uint32_t sampleRate);
    // Interleaved samples of `channels` channels; stereo is written (mono on both sides, channels
    // beyond the second dropped).
    bool writeInterleaved(const float* samples, int frames, int channels);
    // Planar samples: channel c starts at planes[c].
    bool writePlanar(const float* const* planes, int channels, int frames);
    // Rewrites the data chunk's size with the bytes written so far and returns to the end.
    bool updateDataSize();
    // Rewrites the data size and the RIFF size (file length - 8), then flushes.
    bool close();

    uint64_t dataBytes() const { return m_dataBytes; }

    // One sample as the 24-bit integer the file stores: x scaled to 2^23 plus the dither
    // difference, rounded down, clipped to -8388608..8388607. A sample that is not a number is 0.
    static int32_t encode(float x, double dither);

private:
    template <class Sample>
    bool writeFrames(int frames, Sample sample);
    double nextRandom();

    QFile* m_file;
    uint64_t m_dataBytes = 0;
    uint32_t m_random = 0x9E3779B9u;
    std::vector<uint8_t> m_bytes;
};
