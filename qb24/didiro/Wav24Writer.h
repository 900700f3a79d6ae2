// Wav24Writer: writes 24-bit PCM WAV files: the 44-byte header, whose sizes stay open ("____" and
// 0xFFFFFFFF) until they are patched, and the data chunk as 24-bit little-endian samples, with
// or without dither. Shared by the mix recorder (stereo, dithered, the sizes patched while it
// records) and the audio-file writer of the format table (the source's channel count, undithered
// so that 16- and 24-bit sources keep their sample values). Writes through an Output that it does
// not own. One thread at a time uses a writer.
#pragma once

#include <QtGlobal>

#include <cstdint>
#include <vector>

class QFile;

class Wav24Writer
{
public:
    // Where the bytes go: a seekable file opened for writing.
    class Output
    {
    public:
        virtual ~Output();
        virtual bool isOpen() const = 0;
        // Whether all bytes were written.
        virtual bool write(const char* data, qint64 size) = 0;
        virtual bool seek(qint64 position) = 0;
        virtual qint64 position() = 0;
        virtual qint64 size() = 0;
        virtual bool flush() = 0;
    };

    // An Output over a QFile (not owned).
    class FileOutput final : public Output
    {
    public:
        explicit FileOutput(QFile* file) : m_file(file) {}
        bool isOpen() const override;
        bool write(const char* data, qint64 size) override;
        bool seek(qint64 position) override;
        qint64 position() override;
        qint64 size() override;
        bool flush() override;

    private:
        QFile* m_file;
    };

    enum class Dither {
        Triangular, // the difference of two uniform values per sample (one LSB peak)
        None,       // samples are scaled and rounded to the nearest step (encodeRounded)
    };

    static constexpr int kHeaderSize = 44;
    static constexpr int kDataHeaderPosition = 36;
    static constexpr int kBytesPerSample = 3;
    // Channels a file may have.
    static constexpr int kMaximumChannels = 8;

    // `channels` of the file, 1..kMaximumChannels (out of range: 2).
    explicit Wav24Writer(Output* output, int channels = 2, Dither dither = Dither::Triangular);

    int channels() const { return m_channels; }
    int bytesPerFrame() const { return m_channels * kBytesPerSample; }

    // Writes the header: RIFF size "____" (unknown while writing), the format chunk and the data
    // chunk's header with size 0xFFFFFFFF; resets the byte count. False when a write failed.
    bool open(uint32_t sampleRate);
    // Interleaved samples with `channels` channels. File channel k takes input channel k, or the
    // last input channel when there are fewer (a mono input fills every file channel); input
    // channels beyond the file's are dropped.
    bool writeInterleaved(const float* samples, int frames, int channels);
    // Planar samples: input channel c starts at planes[c]; channels map as above.
    bool writePlanar(const float* const* planes, int channels, int frames);
    // Rewrites the data chunk's size with the bytes written so far and returns to the end.
    bool updateDataSize();
    // Rewrites the data size and the RIFF size (file length - 8), then flushes.
    bool close();

    uint64_t dataBytes() const { return m_dataBytes; }

    // One sample as the 24-bit integer the file stores: x scaled to 2^23 plus the dither
    // difference, rounded down, clipped to -8388608..8388607. A sample that is not a number is 0.
    // (The dithered path: v is truncated toward zero, then lowered by one when negative.)
    static int32_t encode(float x, double dither);
    // The undithered path: x x 2^23 rounded to the nearest integer, clipped; samples that are
    // 16- or 24-bit values scaled by a power of two come back exactly, any other sample within
    // half a step of 2^-23. A sample that is not a number is 0.
    static int32_t encodeRounded(float x);

private:
    template <class Sample>
    bool writeFrames(int frames, Sample sample);
    double nextRandom();
    int inputChannel(int fileChannel, int inputChannels) const;

    Output* m_output;
    int m_channels;
    Dither m_dither;
    uint64_t m_dataBytes = 0;
    uint32_t m_random = 0x9E3779B9u;
    std::vector<uint8_t> m_bytes;
};
