#include "didiro/stream/ElastiqueReader.h"

#include "didiro/stream/AudioThreadErrorLog.h"
#include "didiro/stream/ElastiqueSampleProvider.h"
#include "didiro/FuzzyEqual.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Factors are re-sent at most once per this many read frames unless forced.
constexpr int kFactorUpdateFrames = 4095;
// The smallest stretch x pitch given to the stretcher.
constexpr float kMinCombinedFactor = 0.05f;

// The pitch given with a stretch: raised so that stretch x pitch stays above the lower bound.
float boundedPitch(float stretch, float pitch)
{
    if (stretch * pitch < kMinCombinedFactor)
        return kMinCombinedFactor / (stretch * pitch) * 1.02f * pitch;
    return pitch;
}

} // namespace

ElastiqueReader::ElastiqueReader(ElastiqueSampleProvider* provider, int channels, int variant)
    : m_channels(std::clamp(channels, 1, ElastiqueAudioBuffer::MaxChannels)),
      m_input(new ElastiqueAudioBuffer(m_channels)),
      m_current(new ElastiqueAudioBuffer(m_channels)), m_next(new ElastiqueAudioBuffer(m_channels)),
      m_provider(provider), m_variant(variant)
{
    AudioThreadErrorLog::instance(); // its thread starts here, off the audio thread
}

ElastiqueReader::~ElastiqueReader() = default;

void ElastiqueReader::fail(int kind, int code)
{
    AudioThreadErrorLog::instance().post(AudioThreadErrorLog::Kind(kind), code);
    m_failed = true;
    m_framesSinceFailure = 0;
}

void ElastiqueReader::prepare(double outputRate)
{
    if (fuzzyEqual(m_outputRate, outputRate) && m_kit)
        return;
    m_outputRate = outputRate;
    m_fetch = fuzzyEqual(outputRate, m_provider->sampleRate()) ? Fetch::Direct : Fetch::Resampling;
    m_kit.reset();
    const int error = StretcherKit::createInstance(m_kit, m_channels, float(outputRate),
                                                   StretcherKit::RealTimeMode, kMinCombinedFactor);
    if (error != 0 || !m_kit) {
        m_kit.reset();
        AudioThreadErrorLog::instance().post(AudioThreadErrorLog::StretcherCreation, error);
        throw std::runtime_error("Elastique creation failed");
    }
    m_maxInputFrames = m_kit->maxInputFrames();
    const int max = m_maxInputFrames;
    int h;
    if (outputRate < 32000.0)
        h = max / 2;
    else if (outputRate < 64000.0)
        h = max;
    else if (outputRate < 128000.0)
        h = 2 * max;
    else if (outputRate < 256000.0)
        h = 4 * max;
    else
        h = 8 * max;
    // Computed in single precision: 41060 for h = 4096.
    m_outputCapacity = int((float(h) / 2.0f) / 0.05f) + 100;
    m_input->resize(m_maxInputFrames);
    m_current->resize(m_outputCapacity);
    m_next->resize(m_outputCapacity);
    reset(0.0);
}

void ElastiqueReader::sendFactors(float stretch)
{
    float pitch = boundedPitch(stretch, requestedPitch);
    m_kit->setStretchAndPitch(stretch, pitch, StretcherKit::StretchAndPitchFlag);
    m_pitchGiven = pitch;
}

void ElastiqueReader::reset(double x)
{
    if (!m_kit)
        return;
    m_failed = false;
    m_kit->reset();
    m_stretch = 1.0;
    m_catchUp = 1.0;
    rescale();
    m_pitchSent = 1.0f;
    m_framesSinceUpdate = 0;
    m_startPosition = x - 2.0;
    m_stretchSent = float(m_stretch / m_catchUp);
    sendFactors(m_stretchSent);
    m_pitchSent = requestedPitch;
    m_stretchSentBefore = m_stretchSent;
    m_factorsActive = true;

    const int n = m_kit->primingInputFrames();
    if (n > m_maxInputFrames) {
        fail(AudioThreadErrorLog::StretcherBufferTooBig, n);
        return;
    }
    if (!fetch(n, int64_t(x - 2.0)))
        return;
    const int produced = m_kit->processWithOutput(
        m_input->channelPointers(), n, m_current->channelPointers(), m_current->capacity());
    m_current->frames = produced;
    m_current->position = (x - 2.0) * m_stretch;
    m_next->frames = 0;
    m_next->position = m_current->position + produced;
    m_processCalls = 0;
    m_step = 0.0;
    m_readyPosition = 0.0;
    m_blockLength = 0.0;
    m_callsDone = 0;
    m_state = Feed;
    m_position = (x - 2.0) * m_stretch + 1.0;
}

bool ElastiqueReader::fetch(int n, int64_t p)
{
    if (n > m_maxInputFrames || n < 0) {
        fail(AudioThreadErrorLog::StretcherFetchTooMany, n);
        return false;
    }
    if (m_fetch == Fetch::Direct) {
        m_provider->readFrames(m_input->channelPointers(), m_channels, p, n);
    } else {
        const double r = m_provider->sampleRate() / m_outputRate;
        float frame[ElastiqueAudioBuffer::MaxChannels];
        for (int k = 0; k < n; ++k) {
            m_provider->readInterpolatedFrame(double(p) * r + double(k) * r, m_channels, frame);
            for (int c = 0; c < m_channels; ++c)
                m_input->channel(c)[k] = frame[c];
        }
    }
    m_input->position = double(p);
    m_input->frames = n;
    return true;
}

void ElastiqueReader::applyFactors(bool forced)
{
    if (!m_factorsActive)
        return;
    if (!forced && m_framesSinceUpdate <= kFactorUpdateFrames)
        return;
    const float m = float(m_stretch / m_catchUp);
    m_stretchSent = m;
    if (m != m_stretchSentBefore || forced || requestedPitch != m_pitchSent) {
        m_pitchSent = requestedPitch;
        m_framesSinceUpdate = 0;
        sendFactors(m);
        m_stretchSentBefore = m;
    }
}

void ElastiqueReader::process()
{
    if (!m_kit || m_failed)
        return;
    switch (m_state) {
    case Feed: {
        const int64_t consumed = m_kit->inputFramesConsumed();
        if (consumed > kFactorUpdateFrames) {
            const double drift = (m_current->position + m_current->frames) -
                                 std::trunc(double(consumed) + m_startPosition) * m_stretch;
            const int f = m_input->frames;
            const double threshold = std::trunc(m_provider->sampleRate() / 44100.0 * 5.0);
            if (f > 0 && std::fabs(drift) > threshold)
                m_catchUp = std::clamp((f + 0.1 * drift) / f, 0.5, 5.0);
            else
                m_catchUp = 1.0;
        }
        applyFactors(false);
        const int n = m_kit->inputFramesNeeded();
        if (n > 0 && !fetch(n, int64_t(m_input->position) + m_input->frames))
            return;
        const int error = m_kit->feedInput(m_input->channelPointers(), std::max(n, 0));
        if (error != 0) {
            AudioThreadErrorLog::instance().post(AudioThreadErrorLog::StretcherFeed, error);
            return; // stays in the feed state and tries again on the next read
        }
        m_blockLength =
            0.95 * (m_current->frames > 0 ? double(m_current->frames)
                                          : double(m_input->frames) * double(m_stretchSentBefore));
        m_processCalls = m_kit->processCallCount();
        m_callsDone = 0;
        m_step = m_blockLength / (m_processCalls + 2);
        m_state = Process;
        break;
    }
    case Process: {
        int due = m_processCalls;
        if (m_step > 0.0) {
            const double d = std::trunc((m_position + 1.0 - m_current->position) / m_step + 0.5);
            due = d < double(m_processCalls) ? int(std::max(d, 0.0)) : m_processCalls;
        }
        while (m_callsDone < due && m_callsDone < m_processCalls) {
            const int error = m_kit->processCall();
            if (error != 0) {
                fail(AudioThreadErrorLog::StretcherProcess, error);
                return;
            }
            ++m_callsDone;
        }
        if (m_callsDone >= m_processCalls) {
            m_readyPosition = m_position + 1.0 + m_step;
            m_state = Collect;
        }
        break;
    }
    case Collect:
        if (m_position + 1.0 >= m_readyPosition) {
            m_next->frames = m_kit->takeOutput(m_next->channelPointers(), m_next->capacity());
            m_next->position = m_current->position + m_current->frames;
            m_state = Swap;
        }
        break;
    case Swap:
        if (std::trunc(m_next->position) <= std::trunc(m_position + 1.0)) {
            std::swap(m_current, m_next);
            m_state = Feed;
        }
        break;
    default: m_state = Feed; break;
    }
}

void ElastiqueReader::rescale()
{
    if (requestedStretch == m_stretch)
        return;
    const double d = m_position * (requestedStretch / m_stretch) - m_position;
    m_position += d;
    const double fraction = m_position - std::trunc(m_position);
    for (ElastiqueAudioBuffer* buffer : {m_current.get(), m_next.get()})
        buffer->position = std::trunc(buffer->position + d) + fraction;
    m_readyPosition += d;
    m_stretch = requestedStretch;
}

float ElastiqueReader::sample(int channel, double p) const
{
    for (const ElastiqueAudioBuffer* buffer : {m_current.get(), m_next.get()}) {
        if (buffer->frames > 0 && std::trunc(buffer->position) <= p &&
            p <= buffer->position + buffer->frames - 1) {
            const int64_t index =
                int64_t(std::trunc(p) - std::trunc(buffer->position)) + buffer->offset;
            if (index >= 0 && index < buffer->frames)
                return buffer->channel(channel)[index];
            return 0.0f;
        }
    }
    return 0.0f;
}
