#include "didiro/stream/RubberBandStretcherKit.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

enum CreationError {
    BadChannelCount = 1,
    BadSampleRate = 2,
    BadMode = 3,
    OutOfMemory = 4,
    EngineFailed = 5
};

constexpr int kMaxChannels = 8;

} // namespace

StretcherKit::~StretcherKit() = default;

int StretcherKit::createInstance(std::unique_ptr<StretcherKit>& instance, int channels,
                                 float sampleRate, int mode, float minCombinedFactor)
{
    (void)minCombinedFactor; // the engine takes any positive factor; the reader keeps the bound
    instance.reset();
    if (channels < 1 || channels > kMaxChannels)
        return BadChannelCount;
    if (!std::isfinite(sampleRate) || sampleRate < 1.0f)
        return BadSampleRate;
    if (mode != RealTimeMode)
        return BadMode;
    try {
        instance = std::make_unique<RubberBandStretcherKit>(channels, double(sampleRate));
    } catch (const std::bad_alloc&) {
        return OutOfMemory;
    } catch (...) {
        return EngineFailed;
    }
    return 0;
}

RubberBandStretcherKit::RubberBandStretcherKit(int channels, double sampleRate)
    : m_channels(channels), m_staging(size_t(channels), std::vector<float>(MaxInputFrames, 0.0f)),
      m_scratch(size_t(channels), std::vector<float>(MaxInputFrames, 0.0f))
{
    using RB = RubberBand::RubberBandStretcher;
    m_engine =
        std::make_unique<RB>(size_t(sampleRate), size_t(channels), engineOptions(), 1.0, 1.0);
    m_engine->setMaxProcessSize(MaxInputFrames);
    for (auto& channel : m_staging)
        m_stagingChannels.push_back(channel.data());
    m_sliceChannels = m_stagingChannels;
    for (auto& channel : m_scratch)
        m_scratchChannels.push_back(channel.data());
}

RubberBandStretcherKit::~RubberBandStretcherKit() = default;

int RubberBandStretcherKit::engineOptions()
{
    // The channels go together: a wide source keeps its image (its channels stay more alike)
    // for about a tenth more work. The high-consistency pitch method runs the engine's resampler
    // even with the key unshifted (1.6 times the work there, the same with the key shifted); but
    // without it, with the factors updated while the deck plays, a key shifted two semitones at
    // speed 1.25 came out about one semitone up.
    using RB = RubberBand::RubberBandStretcher;
    return RB::OptionProcessRealTime | RB::OptionEngineFaster | RB::OptionThreadingNever |
           RB::OptionPitchHighConsistency | RB::OptionChannelsTogether;
}

void RubberBandStretcherKit::reset()
{
    m_engine->reset();
    m_staged = 0;
    m_processed = 0;
    m_toDrop = 0;
    m_consumed = 0.0;
}

int RubberBandStretcherKit::retrieveInto(float* const* output, int outputCapacity)
{
    while (m_toDrop > 0) {
        const int available = m_engine->available();
        if (available <= 0)
            break;
        const int n =
            int(std::min<int64_t>({m_toDrop, int64_t(available), int64_t(MaxInputFrames)}));
        m_engine->retrieve(m_scratchChannels.data(), size_t(n));
        m_toDrop -= n;
    }
    if (m_toDrop > 0)
        return 0;
    const int available = m_engine->available();
    if (available <= 0 || outputCapacity <= 0)
        return 0;
    const int got = int(m_engine->retrieve(output, size_t(std::min(available, outputCapacity))));
    m_consumed += double(got) / m_ratio;
    return got;
}

int RubberBandStretcherKit::processWithOutput(const float* const* input, int frames,
                                              float* const* output, int outputCapacity)
{
    m_staged = 0;
    m_processed = 0;
    // Silence in front of the first real input, and the engine's delay dropped from the output:
    // the output then starts with the first input frame.
    for (auto& channel : m_scratch)
        std::fill(channel.begin(), channel.end(), 0.0f);
    int64_t pad = int64_t(m_engine->getPreferredStartPad());
    while (pad > 0) {
        const int n = int(std::min<int64_t>(pad, MaxInputFrames));
        m_engine->process(m_scratchChannels.data(), size_t(n), false);
        pad -= n;
    }
    m_toDrop = int64_t(m_engine->getStartDelay());
    frames = std::clamp(frames, 0, MaxInputFrames);
    if (frames > 0)
        m_engine->process(input, size_t(frames), false);
    return retrieveInto(output, outputCapacity);
}

int RubberBandStretcherKit::inputFramesNeeded() const
{
    if (m_staged > 0)
        return 0;
    const int64_t ready = std::max(m_engine->available(), 0) - m_toDrop;
    if (ready >= BlockOutputFrames)
        return 0;
    const int64_t forOutput = int64_t(std::ceil(double(BlockOutputFrames - ready) / m_ratio));
    const int64_t needed = std::max<int64_t>(int64_t(m_engine->getSamplesRequired()), forOutput);
    return int(std::clamp<int64_t>(needed, 0, MaxInputFrames));
}

int RubberBandStretcherKit::feedInput(const float* const* input, int frames)
{
    if (frames < 0 || frames > MaxInputFrames)
        return -1;
    for (int c = 0; c < m_channels; ++c)
        std::memcpy(m_staging[size_t(c)].data(), input[c], size_t(frames) * sizeof(float));
    m_staged = frames;
    m_processed = 0;
    return 0;
}

int RubberBandStretcherKit::processCall()
{
    if (m_staged > m_processed) {
        const int n = std::min(ProcessSliceFrames, m_staged - m_processed);
        for (int c = 0; c < m_channels; ++c)
            m_sliceChannels[size_t(c)] = m_stagingChannels[size_t(c)] + m_processed;
        m_engine->process(m_sliceChannels.data(), size_t(n), false);
        m_processed += n;
    }
    if (m_processed >= m_staged) {
        m_staged = 0;
        m_processed = 0;
    }
    return 0;
}

int RubberBandStretcherKit::takeOutput(float* const* output, int outputCapacity)
{
    return retrieveInto(output, outputCapacity);
}

void RubberBandStretcherKit::setStretchAndPitch(float stretch, float& pitch, int flag)
{
    (void)flag;
    if (std::isfinite(stretch) && stretch > 0.0f) {
        m_ratio = double(stretch);
        m_engine->setTimeRatio(m_ratio);
    }
    if (std::isfinite(pitch) && pitch > 0.0f)
        m_engine->setPitchScale(double(pitch));
    pitch = float(m_engine->getPitchScale());
}

double RubberBandStretcherKit::timeRatio() const
{
    return m_engine->getTimeRatio();
}

double RubberBandStretcherKit::pitchScale() const
{
    return m_engine->getPitchScale();
}
