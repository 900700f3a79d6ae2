// Reader of native FLAC (and Ogg FLAC for ".oga" files) through libFLAC, reading its bytes through
// the file layer. Keeps the last decoded FLAC frame and serves sequential reads from it; recovers
// from seeks that fail on damaged or missing seek points by seeking earlier and decoding forward.
// One thread at a time; other threads use clone().
#pragma once

#include "didiro/readers/zulAudioFormatReader.h"

#include <FLAC/stream_decoder.h>

#include <array>
#include <memory>

class flacFileReader : public zulAudioFormatReader
{
public:
    static std::unique_ptr<zulAudioFormatReader> create(zul::refptr<zulFile> file);

    explicit flacFileReader(zul::refptr<zulFile> file);
    ~flacFileReader() override;

    bool open() override;
    std::unique_ptr<zulAudioFormatReader> clone() override;
    void close() override;
    int32_t numChannels() override { return int32_t(m_channels); }
    int32_t sampleRate() override { return int32_t(m_sampleRate); }
    int32_t preferredBlockSize() override { return int32_t(m_minBlockSize * m_channels); }
    int32_t sampleBits() override { return 32; }
    int64_t lengthInFrames() override { return int64_t(m_totalSamples); }
    // Reads from any sample position, also one that is not a multiple of the channel count.
    uint32_t read(float* destination, uint32_t samplePosition, uint32_t sampleCount) override;

    uint32_t bitsPerSample() const { return m_bitsPerSample; }
    // FLAC frames decoded so far (diagnostics).
    int64_t decodedFrameCount() const { return m_decodedFrames; }
    // Seeks that had to be healed (diagnostics).
    int64_t healedSeekCount() const { return m_healedSeeks; }

private:
    bool tryHealingSeek(uint64_t frame);
    bool blockContains(uint64_t position) const;
    void emptyBlock();

    friend struct FlacDecoderCallbacks;
    void onDataReceived(const FLAC__Frame* frame, const FLAC__int32* const buffer[]);

    struct DecoderDeleter
    {
        void operator()(FLAC__StreamDecoder* decoder) const;
    };
    // Created first, so that it is released also when the constructor throws.
    std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter> m_decoder;
    uint32_t m_minBlockSize = 0;
    uint32_t m_maxBlockSize = 0;
    uint32_t m_minFrameSize = 0;
    uint32_t m_maxFrameSize = 0;
    uint32_t m_sampleRate = 0;
    uint32_t m_channels = 0;
    uint32_t m_bitsPerSample = 0;
    uint64_t m_totalSamples = 0;
    std::array<unsigned char, 16> m_md5{};
    bool m_haveStreamInfo = false;
    std::vector<float> m_block;
    uint32_t m_blockCount = 0;
    uint64_t m_blockStart = 0;
    float m_scale = 1.0f;
    int64_t m_decodedFrames = 0;
    int64_t m_healedSeeks = 0;
};
