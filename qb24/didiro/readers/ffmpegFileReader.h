// Reader of MP3, AAC (MP4/M4A and raw), AIFF and WAV files through FFmpeg (libavformat,
// libavcodec, libswresample), reading its bytes through the file layer. Positions are
// sample-exact: seeks land a few codec frames early and decode forward, and the decoder's own
// encoder-delay trim is taken into account. One thread at a time; other threads use clone().
#pragma once

#include "didiro/readers/zulAudioFormatReader.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct AVStream;
struct SwrContext;

class ffmpegFileReader : public zulAudioFormatReader
{
public:
    // The registry's factory: the reader, or null when it does not open.
    static std::unique_ptr<zulAudioFormatReader> create(zul::refptr<zulFile> file);

    explicit ffmpegFileReader(zul::refptr<zulFile> file);
    ~ffmpegFileReader() override;

    bool open() override;
    std::unique_ptr<zulAudioFormatReader> clone() override;
    void close() override;
    int32_t numChannels() override;
    int32_t sampleRate() override;
    int32_t seratoSampleOffset() override;
    int32_t rekordboxSampleOffset() override;
    int32_t traktorSampleOffset() override;
    void selectAudioStream(int32_t ordinal) override;
    int64_t lengthInFrames() override;
    uint32_t read(float* destination, uint32_t samplePosition, uint32_t sampleCount) override;
    uint32_t readStereo(float** leftAndRight, uint32_t framePosition, uint32_t frameCount) override;

    // Frames dropped at the start of the decoder's timeline: reader frame f is decoder frame
    // f + startOffset().
    int64_t startOffset() const { return m_startOffset; }
    // The demuxer's encoder-delay figure of the open stream, in frames (0 when it has none).
    int64_t startSkipSamples() const { return m_startSkip; }
    // Seeks of the demuxer done by reads so far (a read that continues the previous one does none).
    int64_t seekCount() const { return m_seekCount; }

private:
    enum class Mode { None, Interleaved, Stereo };

    void releaseAll();
    bool openStream(int index);
    void closeStream();
    bool seekToFrame(int64_t frame, Mode mode, int64_t preroll);
    bool seekToDecoderFrame(int64_t target);
    bool resetDecoder();
    bool resetConverters();
    // The next decoded frame of the open stream, or null at the end of input or on a hard error.
    // maxPackets limits the packets read (-1: no limit).
    AVFrame* nextFrame(int maxPackets = -1);
    // Decoder-timeline frame of the first sample of a decoded frame.
    int64_t framePositionOf(const AVFrame* frame);
    // The shared body of read and readStereo; frames delivered.
    uint32_t decode(Mode mode, float** out, uint32_t framePosition, uint32_t frameCount);

    static int readPacket(void* opaque, uint8_t* buffer, int size);
    static int64_t seekCallback(void* opaque, int64_t offset, int whence);

    int64_t m_lengthFrames = 0;
    int64_t m_decodedPosition = -1;
    Mode m_decodedMode = Mode::None;
    int m_streamIndex = -1;
    int m_channels = 0;
    int m_sampleRate = 0;
    int m_frameSize = 0;
    AVFormatContext* m_formatContext = nullptr;
    AVIOContext* m_ioContext = nullptr;
    AVStream* m_stream = nullptr;
    AVCodecContext* m_codecContext = nullptr;
    SwrContext* m_interleavedConverter = nullptr;
    SwrContext* m_stereoConverter = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    bool m_packetPending = false;
    bool m_inputEnded = false;
    int64_t m_startOffset = 0;
    int64_t m_startSkip = 0;
    int64_t m_nextPosition = 0;
    int m_bytesPerSample = 0;
    int m_sampleFormat = -1;
    bool m_planar = false;
    int64_t m_seekCount = 0;
};
