#include "didiro/readers/oggFileReader.h"

#include <vorbis/vorbisfile.h>

#include <QDebug>

#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// The most frames asked of vorbisfile at once: it hands out at most one decoded packet per call.
constexpr int kMostFramesPerCall = 8192;

// A decoded sample on the 16-bit scale the deck has always read Ogg Vorbis at: vorbisfile's own
// 16-bit conversion (x 32768, rounded as vorbisfile rounds on this architecture, clipped), divided
// by 32767. Done on the float output directly instead of through a 16-bit buffer.
inline float onSixteenBitScale(float sample)
{
    const double scaled = double(sample * 32768.f);
    int value;
    if (scaled >= 32767.0)
        value = 32767;
    else if (!(scaled > -32768.0)) // also a NaN
        value = -32768;
    else {
#if defined(__x86_64__) || defined(_M_X64)
        // The SSE2 conversion: nearest, ties to even.
        value = _mm_cvtsd_si32(_mm_set_sd(scaled));
#else
        value = int(std::floor(scaled + 0.5));
#endif
    }
    return float(value / 32767.0);
}

// Decodes up to frameCount frames from frame on and hands each decoded run to
// sink(planes, framesDoneBefore, frames). Returns the frames delivered.
template <typename Sink>
uint32_t decodeFrames(OggVorbis_File* vorbis, ogg_int64_t frame, uint32_t frameCount, Sink&& sink)
{
    if (ov_pcm_tell(vorbis) != frame) {
        const int result = ov_pcm_seek(vorbis, frame);
        if (result < 0) {
            qWarning() << "Ogg seek failed ( requested:" << frame << ", result:" << result << ")";
            return 0;
        }
    }
    uint32_t done = 0;
    while (done < frameCount) {
        const int wanted = int(std::min<uint32_t>(frameCount - done, kMostFramesPerCall));
        float** planes = nullptr;
        long result = 0;
        int bitstream = 0;
        do {
            result = ov_read_float(vorbis, &planes, wanted, &bitstream);
        } while (result == OV_HOLE);
        if (result <= 0)
            break;
        const uint32_t frames = uint32_t(std::min<long>(result, long(wanted)));
        sink(planes, done, frames);
        done += frames;
    }
    return done;
}

} // namespace

// vorbisfile's I/O callbacks over the reader's file.
struct OggCallbacks
{
    static zulFile* fileOf(void* source) { return static_cast<oggFileReader*>(source)->file.get(); }

    static size_t read(void* buffer, size_t size, size_t count, void* source)
    {
        zulFile* file = fileOf(source);
        if (!file || size == 0 || count == 0)
            return 0;
        if (count > size_t(std::numeric_limits<qint64>::max()) / size)
            return 0;
        const qint64 n = file->read(static_cast<char*>(buffer), qint64(size * count));
        return n > 0 ? size_t(n) : 0;
    }

    static int seek(void* source, ogg_int64_t offset, int whence)
    {
        zulFile* file = fileOf(source);
        if (!file)
            return -1;
        qint64 position = 0;
        switch (whence) {
        case SEEK_SET: position = offset; break;
        case SEEK_CUR: position = file->pos() + offset; break;
        case SEEK_END: position = file->size() + offset; break;
        default: return -1;
        }
        return file->seek(position) ? 0 : -1;
    }

    static long tell(void* source)
    {
        zulFile* file = fileOf(source);
        return file ? long(file->pos()) : -1;
    }
};

std::unique_ptr<zulAudioFormatReader> oggFileReader::create(zul::refptr<zulFile> file)
{
    auto reader = std::make_unique<oggFileReader>(std::move(file));
    if (!reader->isOpened())
        return nullptr;
    return reader;
}

oggFileReader::oggFileReader(zul::refptr<zulFile> f)
    : zulAudioFormatReader(std::move(f)), m_vorbis(std::make_unique<OggVorbis_File>())
{
    opened = oggFileReader::open();
}

oggFileReader::~oggFileReader()
{
    if (m_vorbisOpened)
        ov_clear(m_vorbis.get());
    releaseLock();
    if (file)
        file->close();
    file.reset();
}

bool oggFileReader::open()
{
    if (!file || !openFileAndLock(true))
        return false;
    const ov_callbacks callbacks = {&OggCallbacks::read, &OggCallbacks::seek, nullptr,
                                    &OggCallbacks::tell};
    if (ov_open_callbacks(this, m_vorbis.get(), nullptr, 0, callbacks) < 0)
        return false;
    m_vorbisOpened = true;
    return ov_seekable(m_vorbis.get()) != 0 && ov_streams(m_vorbis.get()) < 2;
}

std::unique_ptr<zulAudioFormatReader> oggFileReader::clone()
{
    if (!file)
        return nullptr;
    zul::refptr<zulFile> copy = file->clone();
    if (!copy)
        return nullptr;
    return create(std::move(copy));
}

void oggFileReader::close()
{
    releaseLock();
    if (file)
        file->close();
}

int32_t oggFileReader::numChannels()
{
    if (!m_vorbisOpened)
        return 0;
    const vorbis_info* info = ov_info(m_vorbis.get(), 0);
    return info ? info->channels : 0;
}

int32_t oggFileReader::sampleRate()
{
    if (!m_vorbisOpened)
        return 0;
    const vorbis_info* info = ov_info(m_vorbis.get(), 0);
    return info ? int32_t(info->rate) : 0;
}

int32_t oggFileReader::bitRate()
{
    if (!m_vorbisOpened)
        return 0;
    const vorbis_info* info = ov_info(m_vorbis.get(), 0);
    return info ? int32_t(info->bitrate_nominal) : 0;
}

int64_t oggFileReader::lengthInFrames()
{
    if (!m_vorbisOpened)
        return 0;
    const ogg_int64_t total = ov_pcm_total(m_vorbis.get(), 0);
    return total > 0 ? int64_t(total) : 0;
}

uint32_t oggFileReader::read(float* destination, uint32_t samplePosition, uint32_t sampleCount)
{
    const int32_t channels = numChannels();
    if (channels <= 0)
        return 0;
    const uint32_t stride = uint32_t(channels);
    if (samplePosition % stride != 0)
        return 0;
    const uint32_t frames =
        decodeFrames(m_vorbis.get(), samplePosition / stride, sampleCount / stride,
                     [&](float** planes, uint32_t before, uint32_t count) {
                         for (uint32_t c = 0; c < stride; ++c) {
                             const float* in = planes[c];
                             float* out = destination + size_t(before) * stride + c;
                             for (uint32_t j = 0; j < count; ++j)
                                 out[size_t(j) * stride] = onSixteenBitScale(in[j]);
                         }
                     });
    return frames * stride;
}

uint32_t oggFileReader::readChannels(float** channels, uint32_t framePosition, uint32_t frameCount,
                                     uint32_t channelCount)
{
    const int32_t fileChannels = numChannels();
    if (fileChannels <= 0 || frameCount == 0)
        return 0;
    const uint32_t n = channelCount == 0 ? uint32_t(fileChannels) : channelCount;
    const uint32_t decoded = std::min(n, uint32_t(fileChannels));
    const uint32_t delivered = decodeFrames(m_vorbis.get(), framePosition, frameCount,
                                            [&](float** planes, uint32_t before, uint32_t count) {
                                                for (uint32_t c = 0; c < decoded; ++c) {
                                                    const float* in = planes[c];
                                                    float* out = channels[c] + before;
                                                    for (uint32_t j = 0; j < count; ++j)
                                                        out[j] = onSixteenBitScale(in[j]);
                                                }
                                            });
    for (uint32_t c = decoded; c < n; ++c)
        std::fill(channels[c], channels[c] + frameCount, 0.0f);
    return delivered;
}
