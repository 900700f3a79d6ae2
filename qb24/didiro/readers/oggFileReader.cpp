#include "didiro/readers/oggFileReader.h"

#include <vorbis/vorbisfile.h>

#include <QDebug>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

constexpr int kConvertBufferBytes = 4096;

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
    if (samplePosition % uint32_t(channels) != 0)
        return 0;
    const ogg_int64_t frame = samplePosition / uint32_t(channels);
    if (ov_pcm_tell(m_vorbis.get()) != frame) {
        const int result = ov_pcm_seek(m_vorbis.get(), frame);
        if (result < 0) {
            qWarning() << "Ogg seek failed ( requested:" << frame << ", result:" << result << ")";
            return 0;
        }
    }
    char buffer[kConvertBufferBytes];
    uint32_t remaining = sampleCount;
    while (remaining > 0) {
        const int wanted = int(std::min<uint64_t>(uint64_t(remaining) * 2, kConvertBufferBytes));
        long result = 0;
        int bitstream = 0;
        do {
            result = ov_read(m_vorbis.get(), buffer, wanted, 0, 2, 1, &bitstream);
        } while (result == OV_HOLE);
        if (result <= 0)
            return sampleCount - remaining;
        const uint32_t samples = uint32_t(std::min<long>(result / 2, long(remaining)));
        float* out = destination + (sampleCount - remaining);
        for (uint32_t i = 0; i < samples; ++i) {
            const auto value = qFromLittleEndian<qint16>(buffer + 2 * size_t(i));
            out[i] = float(value / 32767.0);
        }
        remaining -= samples;
    }
    return sampleCount;
}
