#include "didiro/mixer/ChannelMetronome.h"

#include "didiro/SyncInfo.h"
#include "didiro/mixer/SyncInfoyqStreamInfoConnector.h"
#include "didiro/yqStreamInfo.h"
#include "tables/LoggingCategories.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <exception>

ChannelMetronome::ChannelMetronome()
    : m_connector(new zul::SyncInfoyqStreamInfoConnector()), m_ownInfo(new yqStreamInfo())
{
    deriveClick();
}

ChannelMetronome::~ChannelMetronome() = default;

void ChannelMetronome::setLevel(float level)
{
    if (std::isfinite(level))
        m_level.store(level);
}

void ChannelMetronome::setAccent(float accent)
{
    if (std::isfinite(accent))
        m_accent.store(accent);
}

void ChannelMetronome::setDecayParameter(float value)
{
    if (!std::isfinite(value))
        return;
    m_decayParameter.store(value);
    deriveClick();
}

void ChannelMetronome::setPitchParameter(float value)
{
    if (!std::isfinite(value))
        return;
    m_pitchParameter.store(value);
    deriveClick();
}

void ChannelMetronome::setAccentPitchParameter(float value)
{
    if (!std::isfinite(value))
        return;
    m_accentPitchParameter.store(value);
    deriveClick();
}

void ChannelMetronome::deriveClick()
{
    const float rate = sampleRate();
    m_decay.store(std::exp(-std::exp(7.0f - 4.5f * m_decayParameter.load()) / rate));
    const float half = rate / (250.0f * std::exp(2.7725887f * m_pitchParameter.load()));
    m_halfPeriod.store(half);
    m_accentHalfPeriod.store(half * std::exp(-1.3863f * m_accentPitchParameter.load()));
}

void ChannelMetronome::setStreamInfo(yqStreamInfo* info)
{
    if (!info) {
        Dsp::setStreamInfo(info);
        return;
    }
    m_ownInfo->setSampleRate(info->getSampleRate());
    m_prepared.store(true);
    zul::DspChain::setStreamInfo(m_ownInfo.get());
    deriveClick();
}

double ChannelMetronome::tempo() const
{
    return m_connector->syncInfo()->tempo;
}

void ChannelMetronome::sync(const zul::refptr<zul::SyncInfo>& info, bool isMaster, uint32_t)
{
    if (!m_prepared.load() || !info)
        return;
    try {
        m_connector->copyFrom(*info);
    } catch (const std::exception& e) {
        reportSyncFailure(e.what());
        return;
    }
    if (isMaster || !streamInfo()) {
        reportSyncFailure("SyncableDspChain can't be a master.");
        return;
    }
    m_connector->applyTo(m_ownInfo.get(), zul::SyncInfoyqStreamInfoConnector::Follow, this);
    clearSyncFailure();
}

void ChannelMetronome::postSync(const zul::refptr<zul::SyncInfo>&, bool, uint32_t numSamples)
{
    try {
        m_connector->advance(int(numSamples), m_ownInfo.get());
        clearSyncFailure();
    } catch (const std::exception& e) {
        reportSyncFailure(e.what());
    }
}

int ChannelMetronome::process(int inputCount, float** input, int outputCount, float** output,
                              int frameCount, int*, int startFrame)
{
    if (!output || outputCount < 2 || frameCount <= 0)
        return 0;
    if (input && inputCount >= 2)
        passThrough(input, output, frameCount, startFrame);
    float* left = output[0] + startFrame;
    float* right = output[1] + startFrame;

    m_clickEnabledSeen = m_clickEnabled.load();
    if (!m_clickEnabledSeen)
        return 0;
    const float level = m_level.load();
    if (level < 1e-4f) {
        m_clickValue = 0.0f;
        return 0;
    }

    const yqStreamInfo& info = *m_ownInfo;
    const int n = frameCount;
    // The position one sample back, in half beats; w is the next half-beat boundary.
    const double position =
        info.getPosition() - info.getOriginPosition() - info.getBeatsPerSample();
    const double h = 2.0 * position;
    const double below = std::floor(h);
    const double frac = h - below;
    if (!std::isfinite(h)) {
        render(left, right, n);
        return 0;
    }
    const long long w = (long long)(below) + 1;
    const double denominator = info.timeSignatureDenominator;
    const double numerator = info.timeSignatureNumerator;
    const long long beatStep = std::max<long long>(
        1, denominator >= 1.0 && denominator <= 8.0 ? 8 / (long long)denominator : 1);
    const long long barStep = std::max<long long>(
        1, std::isfinite(numerator / denominator) ? (long long)(numerator / denominator * 8.0) : 1);

    long long s = n + 1;
    if (w % beatStep == 0) {
        const double offset = std::trunc((1.0 - frac) * 0.5 * info.getSamplesPerBeat());
        if (std::isfinite(offset) && offset >= 0.0 && offset <= double(n))
            s = (long long)offset;
    }
    if (s <= n) {
        const int before = int(s);
        if (before > 0)
            render(left, right, before);
        const float accent = m_accent.load();
        if (w % barStep == 0) {
            m_clickValue = (1.0f + accent) * level;
            m_currentHalfPeriod = m_phaseCounter = m_accentHalfPeriod.load();
        } else {
            m_clickValue = (1.0f - accent) * level;
            m_currentHalfPeriod = m_phaseCounter = m_halfPeriod.load();
        }
        render(left + before, right + before, n - before);
    } else {
        render(left, right, n);
    }
    return 0;
}

void ChannelMetronome::render(float* left, float* right, int frames)
{
    if (!(std::fabs(m_clickValue) > 1e-4f) || frames <= 0)
        return;
    const float decay = m_decay.load();
    float value = m_clickValue;
    float counter = m_phaseCounter;
    const float half = std::max(m_currentHalfPeriod, 1.0f);
    for (int i = 0; i < frames; ++i) {
        counter -= 1.0f;
        if (counter >= 0.0f) {
            value *= decay;
        } else {
            counter += half;
            value = -(value * decay);
        }
        left[i] += value;
        right[i] += value;
    }
    m_clickValue = value;
    m_phaseCounter = counter;
}
