#include "didiro/readers/ffmpegFileReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>

namespace {

constexpr int kIoBufferSize = 4096;
// Packets the start probe may read before the first decoded frame.
constexpr int kProbePackets = 99;
// The first decoded frame must carry a decode timestamp below this (in the stream's time base).
constexpr int64_t kFirstTimestampLimit = 16777216;
// Consecutive decode errors after which a read gives up.
constexpr int kMaxDecodeErrors = 1000;

void discardLog(void*, int, const char*, va_list) {}

void initialiseFfmpegOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_flags(AV_LOG_PRINT_LEVEL);
        av_log_set_callback(&discardLog);
    });
}

} // namespace

std::unique_ptr<zulAudioFormatReader> ffmpegFileReader::create(zul::refptr<zulFile> file)
{
    auto reader = std::make_unique<ffmpegFileReader>(std::move(file));
    if (!reader->isOpened())
        return nullptr;
    return reader;
}

ffmpegFileReader::ffmpegFileReader(zul::refptr<zulFile> f) : zulAudioFormatReader(std::move(f))
{
    streamNumber = 1;
    initialiseFfmpegOnce();
    opened = ffmpegFileReader::open();
    if (!opened)
        releaseAll();
}

ffmpegFileReader::~ffmpegFileReader()
{
    releaseAll();
    if (file)
        file->close();
    releaseLock();
    file.reset();
}

void ffmpegFileReader::releaseAll()
{
    closeStream();
    if (m_formatContext)
        avformat_close_input(&m_formatContext);
    if (m_ioContext) {
        av_freep(&m_ioContext->buffer);
        avio_context_free(&m_ioContext);
    }
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
}

bool ffmpegFileReader::open()
{
    if (!file)
        return false;
    const char* path = file->path();
    const size_t length = path ? std::strlen(path) : 0;
    if (length >= 4 && std::strcmp(path + length - 4, ".wma") == 0)
        return false;
    if (!openFileAndLock(false))
        return false;

    streamNumber = 0;
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    m_formatContext = avformat_alloc_context();
    auto* ioBuffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
    if (!m_frame || !m_packet || !m_formatContext || !ioBuffer) {
        av_free(ioBuffer);
        return false;
    }
    m_ioContext =
        avio_alloc_context(ioBuffer, kIoBufferSize, 0, this, &readPacket, nullptr, &seekCallback);
    if (!m_ioContext) {
        av_free(ioBuffer);
        return false;
    }
    m_formatContext->pb = m_ioContext;
    m_formatContext->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (avformat_open_input(&m_formatContext, nullptr, nullptr, nullptr) < 0) {
        m_formatContext = nullptr; // freed by FFmpeg
        return false;
    }
    if (avformat_find_stream_info(m_formatContext, nullptr) < 0)
        return false;
    if (m_formatContext->nb_streams == 0)
        return false;
    for (unsigned i = 0; i < m_formatContext->nb_streams; ++i) {
        if (m_formatContext->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        if (openStream(int(i)))
            return true;
        ++streamNumber;
    }
    return false;
}

void ffmpegFileReader::closeStream()
{
    avcodec_free_context(&m_codecContext);
    swr_free(&m_interleavedConverter);
    swr_free(&m_stereoConverter);
    m_stream = nullptr;
    m_streamIndex = -1;
    m_channels = 0;
    m_sampleRate = 0;
    m_frameSize = 0;
    m_lengthFrames = 0;
    m_decodedPosition = -1;
    m_decodedMode = Mode::None;
    m_startOffset = 0;
    m_startSkip = 0;
    m_packetPending = false;
    m_inputEnded = false;
    if (m_packet)
        av_packet_unref(m_packet);
}

bool ffmpegFileReader::openStream(int index)
{
    closeStream();
    if (!m_formatContext || index < 0 || unsigned(index) >= m_formatContext->nb_streams)
        return false;
    AVStream* stream = m_formatContext->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return false;
    m_stream = stream;
    m_streamIndex = index;
    auto fail = [this] {
        closeStream();
        return false;
    };

    m_codecContext = avcodec_alloc_context3(codec);
    if (!m_codecContext || avcodec_parameters_to_context(m_codecContext, stream->codecpar) < 0)
        return fail();
    // Lets the decoder move the timestamps of frames it trims at the start (encoder delay).
    m_codecContext->pkt_timebase = stream->time_base;
    if (m_codecContext->priv_data)
        av_opt_set(m_codecContext->priv_data, "tune", "zerolatency", 0);
    if (avcodec_open2(m_codecContext, codec, nullptr) < 0)
        return fail();

    const int channels = m_codecContext->ch_layout.nb_channels;
    if (channels != 1 && channels != 2)
        return fail();
    av_channel_layout_uninit(&m_codecContext->ch_layout);
    av_channel_layout_default(&m_codecContext->ch_layout, channels);
    m_channels = channels;
    m_sampleRate = m_codecContext->sample_rate;
    if (m_sampleRate <= 0 || stream->time_base.num <= 0 || stream->time_base.den <= 0)
        return fail();
    m_sampleFormat = m_codecContext->sample_fmt;
    m_bytesPerSample = av_get_bytes_per_sample(m_codecContext->sample_fmt);
    if (m_bytesPerSample <= 0)
        return fail();
    m_planar = av_sample_fmt_is_planar(m_codecContext->sample_fmt) != 0;
    m_frameSize = std::max(0, m_codecContext->frame_size);

    const AVRational frameBase{1, m_sampleRate};
    if (m_lengthFrames == 0) {
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            m_lengthFrames = av_rescale_q(stream->duration, stream->time_base, frameBase);
        else if (m_formatContext->duration != AV_NOPTS_VALUE && m_formatContext->duration > 0)
            m_lengthFrames = av_rescale_q(m_formatContext->duration, AV_TIME_BASE_Q, frameBase);
    }
    // The demuxer's encoder-delay figure: the MP3 demuxer reports it as the stream's start time.
    if (stream->codecpar->codec_id == AV_CODEC_ID_MP3 && stream->start_time != AV_NOPTS_VALUE &&
        stream->start_time > 0) {
        m_startSkip = av_rescale_q(stream->start_time, stream->time_base, frameBase);
    }
    m_decodedPosition = -1;

    AVChannelLayout layout;
    av_channel_layout_default(&layout, channels);
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    const auto format = static_cast<AVSampleFormat>(m_sampleFormat);
    if (swr_alloc_set_opts2(&m_interleavedConverter, &layout, AV_SAMPLE_FMT_FLT, m_sampleRate,
                            &layout, format, m_sampleRate, 0, nullptr) < 0 ||
        swr_init(m_interleavedConverter) < 0 ||
        swr_alloc_set_opts2(&m_stereoConverter, &stereo, AV_SAMPLE_FMT_FLTP, m_sampleRate, &layout,
                            format, m_sampleRate, 0, nullptr) < 0 ||
        swr_init(m_stereoConverter) < 0) {
        av_channel_layout_uninit(&layout);
        return fail();
    }
    av_channel_layout_uninit(&layout);

    if (!seekToDecoderFrame(0))
        return fail();

    // Start probe: the first decoded frame fixes where the reader's timeline begins.
    AVFrame* first = nextFrame(kProbePackets);
    if (!first || first->nb_samples <= 0)
        return fail();
    int64_t timestamp = first->pkt_dts;
    if (timestamp == AV_NOPTS_VALUE)
        timestamp = first->pts;
    if (timestamp == AV_NOPTS_VALUE)
        timestamp = first->best_effort_timestamp;
    if (timestamp == AV_NOPTS_VALUE)
        timestamp = 0;
    if (timestamp >= kFirstTimestampLimit)
        return fail();
    m_startOffset = av_rescale_q(timestamp, stream->time_base, frameBase) - m_startSkip;
    m_decodedPosition = -1;
    m_decodedMode = Mode::None;
    return true;
}

std::unique_ptr<zulAudioFormatReader> ffmpegFileReader::clone()
{
    if (!file)
        return nullptr;
    zul::refptr<zulFile> copy = file->clone();
    if (!copy)
        return nullptr;
    return create(std::move(copy));
}

void ffmpegFileReader::close()
{
    if (file)
        file->close();
}

int32_t ffmpegFileReader::numChannels()
{
    return m_codecContext ? m_channels : 0;
}

int32_t ffmpegFileReader::sampleRate()
{
    return m_codecContext ? m_sampleRate : 0;
}

int32_t ffmpegFileReader::seratoSampleOffset()
{
    if (!m_codecContext)
        return 0;
    switch (m_stream->codecpar->codec_id) {
    case AV_CODEC_ID_AAC: return m_startOffset == 0 ? 2112 : 0;
    case AV_CODEC_ID_MP3: return int32_t(-2 * m_startSkip);
    default: return 0;
    }
}

int32_t ffmpegFileReader::traktorSampleOffset()
{
    return seratoSampleOffset();
}

int32_t ffmpegFileReader::rekordboxSampleOffset()
{
    if (!m_codecContext)
        return 0;
    switch (m_stream->codecpar->codec_id) {
    case AV_CODEC_ID_AAC: return int32_t(-m_startOffset);
    case AV_CODEC_ID_MP3: {
        const bool skip = m_startSkip > 0;
        if (m_sampleRate == 16000 || m_sampleRate == 22050)
            return skip ? -1695 : -169;
        if (m_sampleRate == 8000)
            return skip ? -15 : -1;
        return skip ? -2292 : -229;
    }
    default: return 0;
    }
}

void ffmpegFileReader::selectAudioStream(int32_t ordinal)
{
    if (!m_formatContext || ordinal < 0)
        return;
    int32_t seen = 0;
    for (unsigned i = 0; i < m_formatContext->nb_streams; ++i) {
        if (m_formatContext->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        if (seen == ordinal) {
            if (openStream(int(i)))
                streamNumber = ordinal;
            return;
        }
        ++seen;
    }
}

int64_t ffmpegFileReader::lengthInFrames()
{
    if (!m_codecContext)
        return 0;
    return std::max<int64_t>(0, m_lengthFrames - m_startOffset);
}

bool ffmpegFileReader::resetConverters()
{
    // Re-initialising drops whatever output the converters still hold from before the seek.
    return swr_init(m_stereoConverter) >= 0 && swr_init(m_interleavedConverter) >= 0;
}

bool ffmpegFileReader::seekToFrame(int64_t frame, Mode mode, int64_t preroll)
{
    if (!m_codecContext)
        return false;
    if (mode != Mode::None && m_decodedPosition == frame && m_decodedMode == mode)
        return true;
    // Decoder-timeline frame of the request (as the packet timestamps count it), moved back by
    // the pre-roll.
    return seekToDecoderFrame(frame + m_startOffset + m_startSkip - preroll);
}

bool ffmpegFileReader::seekToDecoderFrame(int64_t target)
{
    m_decodedPosition = -1;
    m_decodedMode = Mode::None;
    ++m_seekCount;
    if (target <= 0) {
        // From the very first packet, including packets stamped before zero (encoder priming),
        // so that the decoder runs exactly as it does when the file is read from its start.
        target = 0;
        if (av_seek_frame(m_formatContext, m_streamIndex, std::numeric_limits<int64_t>::min() / 2,
                          AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0 &&
            avformat_seek_file(m_formatContext, m_streamIndex, std::numeric_limits<int64_t>::min(),
                               0, 0, AVSEEK_FLAG_ANY) < 0)
            return false;
    } else {
        const int64_t timestamp = av_rescale_q_rnd(target, AVRational{1, m_sampleRate},
                                                   m_stream->time_base, AV_ROUND_DOWN);
        if (avformat_seek_file(m_formatContext, m_streamIndex, timestamp - 10000, timestamp,
                               timestamp, AVSEEK_FLAG_ANY | AVSEEK_FLAG_FRAME) < 0 &&
            av_seek_frame(m_formatContext, m_streamIndex, timestamp, AVSEEK_FLAG_BACKWARD) < 0)
            return false;
    }
    if (!resetConverters() || !resetDecoder())
        return false;
    av_packet_unref(m_packet);
    m_packetPending = false;
    m_inputEnded = false;
    m_nextPosition = target - m_startSkip;
    return true;
}

bool ffmpegFileReader::resetDecoder()
{
    // A fresh decoder: flushing keeps some of the decoder's history (window shapes, predictor
    // state), which would make the samples after a seek differ from a continuous decode.
    const AVCodec* codec = m_codecContext->codec;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context || avcodec_parameters_to_context(context, m_stream->codecpar) < 0) {
        avcodec_free_context(&context);
        return false;
    }
    context->pkt_timebase = m_stream->time_base;
    if (avcodec_open2(context, codec, nullptr) < 0 || context->sample_fmt != m_sampleFormat ||
        context->ch_layout.nb_channels != m_channels) {
        avcodec_free_context(&context);
        return false;
    }
    avcodec_free_context(&m_codecContext);
    m_codecContext = context;
    return true;
}

AVFrame* ffmpegFileReader::nextFrame(int maxPackets)
{
    int packets = 0;
    int errors = 0;
    for (;;) {
        int result = avcodec_receive_frame(m_codecContext, m_frame);
        if (result >= 0)
            return m_frame;
        if (result == AVERROR_EOF)
            return nullptr;
        if (result != AVERROR(EAGAIN) && ++errors > kMaxDecodeErrors)
            return nullptr;
        if (m_inputEnded)
            return nullptr;
        if (!m_packetPending) {
            if (maxPackets >= 0 && packets >= maxPackets)
                return nullptr;
            result = av_read_frame(m_formatContext, m_packet);
            ++packets;
            if (result < 0) {
                // End of input: let the decoder hand out what it still holds.
                m_inputEnded = true;
                avcodec_send_packet(m_codecContext, nullptr);
                continue;
            }
            if (m_packet->stream_index != m_streamIndex) {
                av_packet_unref(m_packet);
                continue;
            }
        }
        result = avcodec_send_packet(m_codecContext, m_packet);
        if (result == AVERROR(EAGAIN)) {
            m_packetPending = true;
            if (++errors > kMaxDecodeErrors)
                return nullptr;
            continue;
        }
        // A packet the decoder refuses (corrupt data) is dropped and decoding goes on.
        m_packetPending = false;
        av_packet_unref(m_packet);
    }
}

int64_t ffmpegFileReader::framePositionOf(const AVFrame* frame)
{
    int64_t timestamp = frame->pkt_dts;
    if (timestamp == AV_NOPTS_VALUE)
        timestamp = frame->pts;
    if (timestamp == AV_NOPTS_VALUE)
        timestamp = frame->best_effort_timestamp;
    if (timestamp == AV_NOPTS_VALUE)
        return m_nextPosition;
    return av_rescale_q(timestamp, m_stream->time_base, AVRational{1, m_sampleRate}) - m_startSkip;
}

uint32_t ffmpegFileReader::decode(Mode mode, float** out, uint32_t framePosition,
                                  uint32_t frameCount)
{
    if (!m_codecContext || frameCount == 0)
        return 0;
    SwrContext* converter = mode == Mode::Stereo ? m_stereoConverter : m_interleavedConverter;
    const int outChannels = mode == Mode::Stereo ? 2 : m_channels;
    auto outputAt = [&](uint8_t** planes, uint32_t offset) {
        if (mode == Mode::Stereo) {
            planes[0] = reinterpret_cast<uint8_t*>(out[0] + offset);
            planes[1] = reinterpret_cast<uint8_t*>(out[1] + offset);
        } else {
            planes[0] = reinterpret_cast<uint8_t*>(out[0] + size_t(offset) * size_t(outChannels));
            planes[1] = nullptr;
        }
    };

    const int64_t frame = framePosition;
    uint32_t delivered = 0;
    int64_t wanted = frame + m_startOffset;
    const bool continuation = m_decodedPosition == frame && m_decodedMode == mode;
    int64_t preroll = 3 * int64_t(m_frameSize);
    if (!continuation) {
        if (!seekToFrame(frame, mode, preroll))
            return 0;
    } else {
        // Output the converter kept from the previous read first.
        uint8_t* planes[2];
        outputAt(planes, 0);
        const int drained = swr_convert(converter, planes,
                                        int(std::min<uint32_t>(frameCount, INT32_MAX)), nullptr, 0);
        if (drained < 0) {
            m_decodedPosition = -1;
            return 0;
        }
        delivered += uint32_t(drained);
        wanted += drained;
    }
    // Whether a frame at or before the wanted position has been seen since the last seek.
    bool anchored = continuation;
    int attempts = 0;

    while (delivered < frameCount) {
        AVFrame* decoded = nextFrame();
        if (!decoded)
            break;
        const int64_t position = framePositionOf(decoded);
        const int samples = decoded->nb_samples;
        m_nextPosition = position + samples;
        if (samples <= 0)
            continue;
        if (decoded->format != m_sampleFormat || decoded->ch_layout.nb_channels != m_channels) {
            // A frame in another format than the stream announced cannot be converted safely.
            continue;
        }
        int64_t skip = wanted - position;
        if (skip < 0) {
            if (!anchored && position > 0 && attempts < 4) {
                // The seek landed after the wanted frame: go back further and try again.
                ++attempts;
                preroll = preroll * 4 + int64_t(m_sampleRate);
                if (!seekToFrame(frame, mode, preroll))
                    return 0; // nothing was delivered yet; the next read seeks again
                continue;
            }
            skip = 0;
        }
        anchored = true;
        if (skip >= samples)
            continue;

        const uint8_t* in[2];
        const size_t skipBytes = size_t(skip) * size_t(m_bytesPerSample);
        if (m_planar) {
            in[0] = decoded->extended_data[0] + skipBytes;
            in[1] = m_channels > 1 && decoded->extended_data[1]
                        ? decoded->extended_data[1] + skipBytes
                        : in[0];
        } else {
            in[0] = decoded->extended_data[0] + skipBytes * size_t(m_channels);
            in[1] = in[0];
        }
        uint8_t* planes[2];
        outputAt(planes, delivered);
        const int space = int(std::min<uint32_t>(frameCount - delivered, INT32_MAX));
        const int converted = swr_convert(converter, planes, space, in, int(samples - skip));
        if (converted < 0) {
            m_decodedPosition = -1;
            m_decodedMode = Mode::None;
            return 0;
        }
        wanted += converted;
        delivered += uint32_t(converted);
    }
    m_decodedPosition = frame + delivered;
    m_decodedMode = mode;
    return delivered;
}

uint32_t ffmpegFileReader::read(float* destination, uint32_t samplePosition, uint32_t sampleCount)
{
    if (!m_codecContext || m_channels <= 0)
        return 0;
    const uint32_t channels = uint32_t(m_channels);
    if (samplePosition % channels != 0)
        return 0;
    float* out[1] = {destination};
    const uint32_t frames =
        decode(Mode::Interleaved, out, samplePosition / channels, sampleCount / channels);
    return frames * channels;
}

uint32_t ffmpegFileReader::readStereo(float** leftAndRight, uint32_t framePosition,
                                      uint32_t frameCount)
{
    if (!m_codecContext)
        return 0;
    return decode(Mode::Stereo, leftAndRight, framePosition, frameCount);
}

int ffmpegFileReader::readPacket(void* opaque, uint8_t* buffer, int size)
{
    auto* self = static_cast<ffmpegFileReader*>(opaque);
    if (!self->file || size <= 0)
        return AVERROR(EIO);
    const qint64 n = self->file->read(reinterpret_cast<char*>(buffer), size);
    if (n > 0)
        return int(n);
    if (n == 0 && self->file->isReadable())
        return AVERROR_EOF;
    return AVERROR(EIO);
}

int64_t ffmpegFileReader::seekCallback(void* opaque, int64_t offset, int whence)
{
    auto* self = static_cast<ffmpegFileReader*>(opaque);
    if (!self->file)
        return -1;
    whence &= ~AVSEEK_FORCE;
    int64_t position = 0;
    switch (whence) {
    case AVSEEK_SIZE: return self->file->size();
    case SEEK_SET: position = offset; break;
    case SEEK_CUR: position = self->file->pos() + offset; break;
    case SEEK_END: position = self->file->size() + offset; break;
    default: return -1;
    }
    if (!self->file->seek(position))
        return -1;
    return self->file->pos();
}
