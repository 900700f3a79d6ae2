#include "didiro/readers/flacFileReader.h"

#include "tables/LoggingCategories.h"

#include <FLAC/stream_decoder.h>

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <limits>

namespace {

// Frames of the first step back when a seek has to be healed; attempt i goes back i times as far.
constexpr uint64_t kHealingStep = 2000;
constexpr int kHealingAttempts = 5;
// Initial size of the decoded-frame buffer in samples.
constexpr size_t kInitialBlockSize = 44100;

} // namespace

// libFLAC's callbacks, with the reader as client data.
struct FlacDecoderCallbacks
{
    static flacFileReader* self(void* data) { return static_cast<flacFileReader*>(data); }

    static FLAC__StreamDecoderReadStatus read(const FLAC__StreamDecoder*, FLAC__byte buffer[],
                                              size_t* bytes, void* data)
    {
        zulFile* file = self(data)->file.get();
        const size_t requested = *bytes;
        if (requested == 0 || !file)
            return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        if (file->atEnd()) {
            *bytes = 0;
            return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
        }
        const qint64 n = file->read(reinterpret_cast<char*>(buffer), qint64(requested));
        if (n < 0) {
            *bytes = 0;
            return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        }
        *bytes = size_t(n);
        if (file->atEnd())
            return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
        if (size_t(n) < requested)
            return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }

    static FLAC__StreamDecoderSeekStatus seek(const FLAC__StreamDecoder*, FLAC__uint64 offset,
                                              void* data)
    {
        zulFile* file = self(data)->file.get();
        if (!file || offset > FLAC__uint64(std::numeric_limits<qint64>::max()))
            return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
        return file->seek(qint64(offset)) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                          : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }

    static FLAC__StreamDecoderTellStatus tell(const FLAC__StreamDecoder*, FLAC__uint64* offset,
                                              void* data)
    {
        zulFile* file = self(data)->file.get();
        const qint64 position = file ? file->pos() : -1;
        if (position < 0)
            return FLAC__STREAM_DECODER_TELL_STATUS_ERROR;
        *offset = FLAC__uint64(position);
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderLengthStatus length(const FLAC__StreamDecoder*, FLAC__uint64* length,
                                                  void* data)
    {
        zulFile* file = self(data)->file.get();
        const qint64 size = file ? file->size() : -1;
        if (size < 0)
            return FLAC__STREAM_DECODER_LENGTH_STATUS_ERROR;
        *length = FLAC__uint64(size);
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    static FLAC__bool eof(const FLAC__StreamDecoder*, void* data)
    {
        zulFile* file = self(data)->file.get();
        return !file || file->atEnd();
    }

    static FLAC__StreamDecoderWriteStatus write(const FLAC__StreamDecoder*,
                                                const FLAC__Frame* frame,
                                                const FLAC__int32* const buffer[], void* data)
    {
        self(data)->onDataReceived(frame, buffer);
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void metadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata,
                         void* data)
    {
        if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;
        flacFileReader* reader = self(data);
        const FLAC__StreamMetadata_StreamInfo& info = metadata->data.stream_info;
        reader->m_minBlockSize = info.min_blocksize;
        reader->m_maxBlockSize = info.max_blocksize;
        reader->m_minFrameSize = info.min_framesize;
        reader->m_maxFrameSize = info.max_framesize;
        reader->m_sampleRate = info.sample_rate;
        reader->m_channels = info.channels;
        reader->m_bitsPerSample = info.bits_per_sample;
        reader->m_totalSamples = info.total_samples;
        std::memcpy(reader->m_md5.data(), info.md5sum, reader->m_md5.size());
        reader->m_haveStreamInfo = true;
        const double full = std::ldexp(1.0, int(std::max(1u, info.bits_per_sample)) - 1) - 1.0;
        reader->m_scale = float(1.0 / std::max(1.0, full));
    }

    static void error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void*)
    {
        qCWarning(lcFileformatsFlac) << "Error during FLAC decoding:" << int(status);
    }
};

std::unique_ptr<zulAudioFormatReader> flacFileReader::create(zul::refptr<zulFile> file)
{
    auto reader = std::make_unique<flacFileReader>(std::move(file));
    if (!reader->isOpened())
        return nullptr;
    return reader;
}

flacFileReader::flacFileReader(zul::refptr<zulFile> f)
    : zulAudioFormatReader(std::move(f)), m_decoder(FLAC__stream_decoder_new()),
      m_block(kInitialBlockSize, 0.0f)
{
    opened = flacFileReader::open();
}

void flacFileReader::DecoderDeleter::operator()(FLAC__StreamDecoder* decoder) const
{
    FLAC__stream_decoder_delete(decoder);
}

flacFileReader::~flacFileReader()
{
    m_decoder.reset();
    if (file)
        file->close();
    releaseLock();
    file.reset();
}

bool flacFileReader::open()
{
    if (!m_decoder || !file)
        return false;
    if (!openFileAndLock(true))
        return false;
    FLAC__stream_decoder_set_md5_checking(m_decoder.get(), true);
    const char* path = file->path();
    const size_t length = path ? std::strlen(path) : 0;
    // Ogg FLAC by the suffix, in any case, as the registry chose this reader for it.
    const bool ogg = length >= 4 && strncasecmp(path + length - 4, ".oga", 4) == 0;
    const auto init =
        ogg ? &FLAC__stream_decoder_init_ogg_stream : &FLAC__stream_decoder_init_stream;
    const FLAC__StreamDecoderInitStatus status =
        init(m_decoder.get(), &FlacDecoderCallbacks::read, &FlacDecoderCallbacks::seek,
             &FlacDecoderCallbacks::tell, &FlacDecoderCallbacks::length, &FlacDecoderCallbacks::eof,
             &FlacDecoderCallbacks::write, &FlacDecoderCallbacks::metadata,
             &FlacDecoderCallbacks::error, this);
    if (status != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return false;
    return FLAC__stream_decoder_process_until_end_of_metadata(m_decoder.get()) &&
           m_haveStreamInfo && m_channels > 0;
}

std::unique_ptr<zulAudioFormatReader> flacFileReader::clone()
{
    if (!file)
        return nullptr;
    zul::refptr<zulFile> copy = file->clone();
    if (!copy)
        return nullptr;
    return create(std::move(copy));
}

void flacFileReader::close()
{
    if (file)
        file->close();
}

void flacFileReader::onDataReceived(const FLAC__Frame* frame, const FLAC__int32* const buffer[])
{
    ++m_decodedFrames;
    if (lcFileformatsFlac().isDebugEnabled()) {
        const FLAC__StreamDecoderState state = FLAC__stream_decoder_get_state(m_decoder.get());
        if (state != FLAC__STREAM_DECODER_READ_FRAME)
            qCDebug(lcFileformatsFlac)
                << "onDataReceived"
                << FLAC__stream_decoder_get_resolved_state_string(m_decoder.get());
    }
    uint32_t channels = m_channels;
    if (frame->header.channels != channels) {
        qCWarning(lcFileformatsFlac) << "Broken frame, channels:" << frame->header.channels
                                     << ", but should be:" << m_channels;
        channels = frame->header.channels;
    }
    const uint32_t blockSize = frame->header.blocksize;
    const size_t needed = size_t(channels) * blockSize;
    if (m_block.size() < needed)
        m_block.resize(needed);
    m_blockCount = 0;
    uint64_t first = 0;
    if (frame->header.number_type == FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER)
        first = frame->header.number.sample_number;
    else
        first = uint64_t(frame->header.number.frame_number) * blockSize;
    m_blockStart = uint64_t(channels) * first;
    if (channels == 0 || blockSize == 0)
        return;
    float* out = m_block.data();
    for (uint32_t i = 0; i < blockSize; ++i) {
        for (uint32_t c = 0; c < channels; ++c)
            out[m_blockCount++] = m_scale * float(buffer[c][i]);
    }
}

bool flacFileReader::blockContains(uint64_t position) const
{
    return m_blockCount != 0 && position >= m_blockStart && position < m_blockStart + m_blockCount;
}

void flacFileReader::emptyBlock()
{
    m_blockCount = 0;
    m_blockStart = 0;
}

uint32_t flacFileReader::read(float* destination, uint32_t samplePosition, uint32_t sampleCount)
{
    if (!m_decoder || !m_haveStreamInfo || m_channels == 0 || sampleCount == 0)
        return 0;
    const uint64_t position = samplePosition;
    if (!blockContains(position)) {
        emptyBlock();
        const uint64_t frame = position / m_channels;
        if (!FLAC__stream_decoder_seek_absolute(m_decoder.get(), frame)) {
            switch (FLAC__stream_decoder_get_state(m_decoder.get())) {
            case FLAC__STREAM_DECODER_SEARCH_FOR_METADATA:
            case FLAC__STREAM_DECODER_READ_METADATA:
            case FLAC__STREAM_DECODER_READ_FRAME:
            case FLAC__STREAM_DECODER_END_OF_STREAM: break;
            case FLAC__STREAM_DECODER_SEEK_ERROR:
                if (!tryHealingSeek(frame))
                    return 0;
                ++m_healedSeeks;
                break;
            default: return 0;
            }
        }
    }
    uint32_t delivered = 0;
    while (delivered < sampleCount) {
        const uint64_t p = position + delivered;
        if (!blockContains(p)) {
            if (!FLAC__stream_decoder_process_single(m_decoder.get()))
                break;
        }
        if (!blockContains(p))
            break;
        const uint64_t offset = p - m_blockStart;
        const uint32_t n =
            uint32_t(std::min<uint64_t>(sampleCount - delivered, m_blockCount - offset));
        std::memcpy(destination + delivered, m_block.data() + offset, size_t(n) * sizeof(float));
        delivered += n;
    }
    return delivered;
}

bool flacFileReader::tryHealingSeek(uint64_t frame)
{
    if (!FLAC__stream_decoder_flush(m_decoder.get()))
        return false;
    int attempt = 0;
    bool seeked = false;
    for (int i = 1; i <= kHealingAttempts && !seeked; ++i) {
        const uint64_t back = kHealingStep * uint64_t(i);
        const uint64_t target = frame > back ? frame - back : 0;
        emptyBlock();
        if (FLAC__stream_decoder_seek_absolute(m_decoder.get(), target)) {
            attempt = i;
            seeked = true;
            break;
        }
        FLAC__stream_decoder_flush(m_decoder.get());
        if (lcFileformatsFlac().isDebugEnabled())
            qCDebug(lcFileformatsFlac) << "Try:" << i << "seek failed" << back;
    }
    if (!seeked)
        return false;
    const uint64_t target = frame * m_channels;
    while (!blockContains(target)) {
        if (m_blockCount != 0 && m_blockStart > target)
            return false; // decoding went past the target: it cannot be reached from here
        emptyBlock();
        if (!FLAC__stream_decoder_process_single(m_decoder.get())) {
            qCDebug(lcFileformatsFlac) << "bool flacFileReader::tryHealingSeek(size_t)"
                                       << "Try" << attempt << "processing failed";
            return false;
        }
        if (m_blockCount == 0)
            return false;
    }
    return true;
}
