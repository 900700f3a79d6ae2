#include "didiro/stream/CompressedAudioSource.h"

#include "didiro/readers/zulAudioFormatReader.h"
#include "tables/LoggingCategories.h"

#include <QDebug>

#include <algorithm>
#include <exception>
#include <limits>

AudioSource::~AudioSource() = default;

CompressedAudioSource::CompressedAudioSource(std::unique_ptr<zulAudioFormatReader> decoder)
    : m_decoder(std::move(decoder))
{
    if (m_decoder) {
        m_length = m_decoder->lengthInFrames();
        m_sampleRate = m_decoder->sampleRate();
    }
}

CompressedAudioSource::~CompressedAudioSource()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_threadDecoders.clear();
    m_decoder.reset();
}

zulAudioFormatReader* CompressedAudioSource::decoderForThisThread()
{
    const pthread_t self = pthread_self();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed || !m_decoder)
        return nullptr;
    for (auto& entry : m_threadDecoders) {
        if (pthread_equal(entry.first, self))
            return entry.second.get();
    }
    // A failed clone is kept as none, so the thread does not try again. A file that another
    // holder keeps locked (or whose lock table is gone) makes the clone throw: on a streaming
    // thread that is a failed clone too, never an exception out of the thread.
    std::unique_ptr<zulAudioFormatReader> clone;
    try {
        clone = m_decoder->clone();
    } catch (const std::exception& error) {
        qCWarning(lcBrellixStreaming)
            << "The track's file cannot be read on this thread:" << error.what();
    }
    m_threadDecoders.emplace_back(self, std::move(clone));
    return m_threadDecoders.back().second.get();
}

int64_t CompressedAudioSource::read(float* const* channels, int channelCount, int64_t firstFrame,
                                    int64_t frameCount)
{
    if (channelCount != 2 || firstFrame < 0 || frameCount <= 0)
        return 0;
    constexpr int64_t maxFrame = std::numeric_limits<uint32_t>::max();
    if (firstFrame > maxFrame)
        return 0;
    frameCount = std::min(frameCount, maxFrame - firstFrame);
    zulAudioFormatReader* decoder = decoderForThisThread();
    if (!decoder)
        return 0;
    float* planes[2] = {channels[0], channels[1]};
    return decoder->readStereo(planes, uint32_t(firstFrame), uint32_t(frameCount));
}

int64_t CompressedAudioSource::length()
{
    return m_length;
}

void CompressedAudioSource::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = true;
    // The wrapped decoder reads for nobody; the per-thread ones may be decoding right now, so
    // only their file handles (which serialise their own calls) are closed under them.
    if (m_decoder)
        m_decoder->close();
    for (auto& entry : m_threadDecoders) {
        if (entry.second && entry.second->sourceFile())
            entry.second->sourceFile()->close();
    }
}

int CompressedAudioSource::threadDecoderCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_threadDecoders.size());
}
