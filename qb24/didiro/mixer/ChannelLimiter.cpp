#include "didiro/mixer/ChannelLimiter.h"

#include "didiro/yqStreamInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// 20 x log10 of the levels from LevelTableLow to LevelTableHigh.
const std::vector<float>& levelToDbTable()
{
    static const std::vector<float> table = [] {
        std::vector<float> t(ChannelLimiter::LevelTableSize);
        const double a = ChannelLimiter::LevelTableLow;
        const double b = ChannelLimiter::LevelTableHigh;
        for (int i = 0; i < ChannelLimiter::LevelTableSize; ++i)
            t[size_t(i)] = float(20.0 * std::log10(a + double(i) / 32767.0 * (b - a)));
        return t;
    }();
    return table;
}

// 10^(x / 20) for x = (j - 511) / 5.11 dB, -100 to +100 dB.
const std::vector<float>& dbToGainTable()
{
    static const std::vector<float> table = [] {
        std::vector<float> t(ChannelLimiter::GainTableSize);
        for (int j = 0; j < ChannelLimiter::GainTableSize; ++j)
            t[size_t(j)] = float(std::pow(10.0, double(j) * 0.009784736 - 5.0));
        return t;
    }();
    return table;
}

constexpr float kLevelScale = 0.089132175f; // 1 / (high - low)

} // namespace

ChannelLimiter::ChannelLimiter()
{
    levelToDbTable();
    dbToGainTable();
    m_delayCapacity = int32_t(m_lookaheadMs * 0.001f * MaxSampleRate) + 1;
    m_delayLeft.reset(new float[size_t(m_delayCapacity)]());
    m_delayRight.reset(new float[size_t(m_delayCapacity)]());
    prepareForRate(sampleRate());
    deriveParameters();
}

ChannelLimiter::~ChannelLimiter() = default;

float ChannelLimiter::gainOfDb(float db)
{
    const std::vector<float>& d = dbToGainTable();
    const float position = db * 5.11f + 511.0f;
    unsigned p = position > 0.0f ? unsigned(position) : 0u;
    p = std::min(p, 1022u);
    const float value = d[p] + (d[p + 1] - d[p]) * (position - float(p));
    // Far below the table the extrapolation would turn negative; a gain never does.
    return value > 0.0f ? value : 0.0f;
}

float ChannelLimiter::dbOfLevel(float level)
{
    const std::vector<float>& t = levelToDbTable();
    float position = (level - LevelTableLow) * kLevelScale * 32766.0f;
    if (!(position > 0.0f))
        position = 0.0f;
    const unsigned q = std::min(unsigned(std::min(position, 32766.0f)), 32766u);
    return t[q] + (t[q + 1] - t[q]) * (position - float(q));
}

void ChannelLimiter::setThresholdDb(float db)
{
    if (!std::isfinite(db))
        return;
    m_thresholdTargetDb.store(db);
    m_ramping.store(true);
}

void ChannelLimiter::setKneeDb(float db)
{
    if (!std::isfinite(db))
        return;
    // A knee of no width would divide by zero in the knee polynomial.
    m_kneeTargetDb.store(std::max(db, 0.001f));
    m_ramping.store(true);
}

void ChannelLimiter::setMakeupDb(float db)
{
    if (!std::isfinite(db))
        return;
    m_makeupTargetDb.store(db);
    m_ramping.store(true);
}

void ChannelLimiter::setReleaseMs(float ms)
{
    if (!std::isfinite(ms) || ms <= 0.0f)
        return;
    m_releaseMs.store(ms);
    m_releaseTargetStep.store(1.0f - std::exp(-1000.0f / (ms * sampleRate())));
    m_ramping.store(true);
}

void ChannelLimiter::setActive(bool active)
{
    // Switching limiting back on starts from a fresh detector (reset by the audio side).
    if (active && !m_active.load())
        m_resetPending.store(true);
    m_active.store(active);
    m_ramping.store(true);
}

void ChannelLimiter::setStreamInfo(yqStreamInfo* info)
{
    Dsp::setStreamInfo(info);
    if (info)
        prepareForRate(sampleRate());
}

void ChannelLimiter::prepareForRate(float rate)
{
    m_delayLength = std::clamp(int32_t(m_lookaheadMs * 0.001f * rate), int32_t(1), m_delayCapacity);
    std::memset(m_delayLeft.get(), 0, size_t(m_delayCapacity) * sizeof(float));
    std::memset(m_delayRight.get(), 0, size_t(m_delayCapacity) * sizeof(float));
    m_writeIndex = 0;

    m_holdSamples = std::max(int32_t(m_holdMs * 0.001f * rate), int32_t(1));
    int bits = 0;
    while ((uint32_t(m_holdSamples) >> bits) != 0)
        ++bits;
    m_holdBits = bits;
    m_holdReload = (1u << bits) - uint32_t(m_holdSamples);
    m_holdCounter = m_holdReload;

    m_detectorRelease = std::exp(-1000.0f / (m_detectorReleaseMs * rate));
    m_attack = std::exp(-1000.0f / (rate * m_attackMs));
    m_attackComplement = 1.0f - m_attack;
    const float releaseStep = 1.0f - std::exp(-1000.0f / (m_releaseMs.load() * rate));
    m_releaseTargetStep.store(releaseStep);
    m_releaseStep = releaseStep;
    m_releaseKeep = 1.0f - releaseStep;
}

void ChannelLimiter::deriveParameters()
{
    m_thresholdGain = gainOfDb(m_thresholdDb);
    m_makeupGain = gainOfDb(m_makeupDb);
    m_kneeLowGain = gainOfDb(m_thresholdDb - m_kneeDb);
    m_kneeHighGain = gainOfDb(m_thresholdDb + m_kneeDb);
    m_kneeC2 = -0.25f / m_kneeDb;
    m_kneeC0 = m_makeupDb - 0.25f * m_kneeDb;
    m_releaseKeep = 1.0f - m_releaseStep;
}

bool ChannelLimiter::computeSteps(Steps& steps)
{
    const float ramp = rampStep();
    bool moving = false;
    auto step = [&](float& current, float target, float snap) {
        const float s = (target - current) * ramp;
        if (std::fabs(s) < snap) {
            current = target;
            return 0.0f;
        }
        moving = true;
        return s;
    };
    steps.threshold = step(m_thresholdDb, m_thresholdTargetDb.load(), 7e-5f);
    steps.knee = step(m_kneeDb, m_kneeTargetDb.load(), 4e-5f);
    steps.makeup = step(m_makeupDb, m_makeupTargetDb.load(), 5e-5f);
    steps.release = step(m_releaseStep, m_releaseTargetStep.load(), 1e-6f);
    deriveParameters();
    return moving;
}

int ChannelLimiter::process(int inputCount, float** input, int outputCount, float** output,
                            int frameCount, int* blockContext, int)
{
    if (!input || !output || inputCount < 2 || outputCount < 2 || frameCount <= 0)
        return 0;
    const int context = blockContext ? *blockContext : 0;
    if (m_resetPending.exchange(false)) {
        m_envelope = 0.0f;
        m_holdCounter = m_holdReload;
    }
    const bool ramping = m_ramping.exchange(false);
    bool skipped = false;
    if (!(context & InputSilent))
        m_silenceCountdown = windowSamples();
    else if (m_silenceCountdown > 0)
        m_silenceCountdown -= frameCount;
    else
        skipped = true;
    if (skipped) {
        if (blockContext)
            *blockContext |= SkippedForSilence;
        if (!ramping) {
            // Silent for long enough: the signal passes without delay.
            passThrough(input, output, frameCount);
            return 0;
        }
    } else if (blockContext) {
        *blockContext &= ~SkippedForSilence;
    }

    const bool active = m_active.load();
    if (!ramping) {
        Steps none;
        if (active)
            limit<false>(input, output, frameCount, none);
        else
            delay(input, output, frameCount, 0.0f);
        return 0;
    }

    Steps steps;
    bool moving = computeSteps(steps);
    if (active) {
        limit<true>(input, output, frameCount, steps);
    } else {
        float gainStep = (1.0f - m_gain) * rampStep();
        bool gainDone = false;
        if (std::fabs(gainStep) < 1.3e-6f) {
            m_gain = 1.0f;
            gainStep = 0.0f;
            gainDone = true;
        }
        delay(input, output, frameCount, gainStep);
        // The knee and threshold are not used while the gain returns; they move per block.
        const float n = float(frameCount);
        m_thresholdDb += steps.threshold * n;
        m_kneeDb += steps.knee * n;
        m_makeupDb += steps.makeup * n;
        m_releaseStep += steps.release * n;
        deriveParameters();
        moving = moving || !gainDone;
    }
    if (moving)
        m_ramping.store(true);
    return 0;
}

template <bool Ramp>
void ChannelLimiter::limit(float** input, float** output, int frames, const Steps& steps)
{
    const float* inL = input[0];
    const float* inR = input[1];
    float* outL = output[0];
    float* outR = output[1];
    float* delayL = m_delayLeft.get();
    float* delayR = m_delayRight.get();
    const int length = m_delayLength;
    int w = m_writeIndex;
    float envelope = m_envelope;
    float gain = m_gain;
    uint32_t hold = m_holdCounter;
    const uint32_t reload = m_holdReload;
    const int bits = m_holdBits;
    const float detectorRelease = m_detectorRelease;
    const float attack = m_attack;
    const float attackComplement = m_attackComplement;

    for (int i = 0; i < frames; ++i) {
        if (Ramp) {
            m_thresholdDb += steps.threshold;
            m_kneeDb += steps.knee;
            m_makeupDb += steps.makeup;
            m_releaseStep += steps.release;
            deriveParameters();
        }
        const float xl = inL[i];
        const float xr = inR[i];
        const float peak = std::max(std::fabs(xl), std::fabs(xr));
        if (peak >= envelope) {
            envelope = peak;
            hold = reload;
        } else {
            if ((hold >> bits) == 0)
                ++hold;
            if ((hold >> bits) != 0)
                envelope = envelope * detectorRelease + 1e-20f;
        }

        float target;
        if (envelope < m_kneeLowGain) {
            target = m_makeupGain;
        } else if (envelope > m_kneeHighGain) {
            target = m_thresholdGain * m_makeupGain / envelope;
        } else {
            const float d = dbOfLevel(envelope) - m_thresholdDb;
            target = gainOfDb(m_kneeC0 + (m_kneeC1 + m_kneeC2 * d) * d);
        }
        if (gain >= target)
            gain = attack * gain + attackComplement * target;
        else
            gain = m_releaseKeep * gain + m_releaseStep * target;

        delayL[w] = xl;
        delayR[w] = xr;
        if (++w >= length)
            w = 0;
        outL[i] = delayL[w] * gain;
        outR[i] = delayR[w] * gain;
    }
    m_writeIndex = w;
    m_envelope = envelope;
    m_gain = gain;
    m_holdCounter = hold;
}

void ChannelLimiter::delay(float** input, float** output, int frames, float gainStep)
{
    const float* inL = input[0];
    const float* inR = input[1];
    float* outL = output[0];
    float* outR = output[1];
    float* delayL = m_delayLeft.get();
    float* delayR = m_delayRight.get();
    const int length = m_delayLength;
    int w = m_writeIndex;
    float gain = m_gain;
    for (int i = 0; i < frames; ++i) {
        gain += gainStep;
        const float xl = inL[i];
        const float xr = inR[i];
        delayL[w] = xl;
        delayR[w] = xr;
        if (++w >= length)
            w = 0;
        outL[i] = delayL[w] * gain;
        outR[i] = delayR[w] * gain;
    }
    m_writeIndex = w;
    m_gain = gain;
}
