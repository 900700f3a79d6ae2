// Reader of Ogg Vorbis files through vorbisfile, reading its bytes through the file layer.
// Chained (multi-stream) and unseekable files are refused. One thread at a time; other threads
// use clone().
#pragma once

#include "didiro/readers/zulAudioFormatReader.h"

#include <memory>

struct OggVorbis_File;

class oggFileReader : public zulAudioFormatReader
{
public:
    static std::unique_ptr<zulAudioFormatReader> create(zul::refptr<zulFile> file);

    explicit oggFileReader(zul::refptr<zulFile> file);
    ~oggFileReader() override;

    bool open() override;
    std::unique_ptr<zulAudioFormatReader> clone() override;
    // Releases the file lock and closes the file.
    void close() override;
    int32_t numChannels() override;
    int32_t sampleRate() override;
    int32_t bitRate() override;
    int32_t sampleBits() override { return 32; }
    int64_t lengthInFrames() override;
    uint32_t read(float* destination, uint32_t samplePosition, uint32_t sampleCount) override;
    // Planes straight from the decoder, without an interleaved copy in between.
    uint32_t readChannels(float** channels, uint32_t framePosition, uint32_t frameCount,
                          uint32_t channelCount) override;

private:
    friend struct OggCallbacks;

    std::unique_ptr<OggVorbis_File> m_vorbis;
    bool m_vorbisOpened = false;
};
