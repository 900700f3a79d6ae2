#include "didiro/mixer/StereoDualFilter.h"

#include "didiro/mixer/FilterRbjBase.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kTwoPi = 6.28318530717958647692f;
}

void StereoDualFilter::TwoPoleFilterStage::process(float& left, float& right)
{
    left = m_left.process(m_section, left);
    right = m_right.process(m_section, right);
}

void StereoDualFilter::TwoPoleFilterStage::reset()
{
    m_left.reset();
    m_right.reset();
}

void StereoDualFilter::FourPoleFilterStage::process(float& left, float& right)
{
    left = m_left2.process(m_section, m_left1.process(m_section, left));
    right = m_right2.process(m_section, m_right1.process(m_section, right));
}

void StereoDualFilter::FourPoleFilterStage::reset()
{
    m_left1.reset();
    m_right1.reset();
    m_left2.reset();
    m_right2.reset();
}

StereoDualFilter::Filter::Filter(std::unique_ptr<zulFilter::FilterRbjBase> design,
                                 std::unique_ptr<FilterStage> stage)
    : m_design(std::move(design)), m_stage(std::move(stage))
{}

StereoDualFilter::Filter::~Filter() = default;

void StereoDualFilter::Filter::initialise(float sampleRate, float offHz, int updateInterval,
                                          float glide, float resonance)
{
    if (sampleRate > 0.0f && std::isfinite(sampleRate))
        m_sampleRate = sampleRate;
    m_offHz = std::min(offHz, 0.49f * m_sampleRate);
    m_updateInterval = std::max(updateInterval, 1);
    m_glide = std::clamp(glide, 0.001f, 1.0f);
    m_targetHz = m_currentHz = m_offHz;
    m_requestedHz.store(m_offHz);
    m_targetResonance = m_currentResonance = resonance;
    m_requestedResonance.store(resonance);
    m_targetsChanged.store(false);
    m_mix = m_mixTarget = 0.0f;
    m_fadeCountdown = m_updateCountdown = m_updateInterval;
    m_blockMode = BlockMode::Off;
    m_design->setSampleRate(m_sampleRate);
    m_stage->reset();
    updateSection();
}

void StereoDualFilter::Filter::setTarget(float hz, float resonance)
{
    if (!std::isfinite(hz) || !std::isfinite(resonance))
        return;
    m_requestedHz.store(std::clamp(hz, 1.0f, 0.49f * m_sampleRate));
    m_requestedResonance.store(resonance);
    m_targetsChanged.store(true);
}

void StereoDualFilter::Filter::takeTargets()
{
    if (!m_targetsChanged.exchange(false))
        return;
    m_targetHz = m_requestedHz.load();
    m_targetResonance = m_requestedResonance.load();
    const bool open = m_targetHz == m_offHz && m_currentHz == m_offHz;
    switch (m_blockMode) {
    case BlockMode::Off:
        if (open)
            break;
        m_stage->reset();
        m_mixTarget = 1.0f;
        m_blockMode = BlockMode::Fading;
        break;
    case BlockMode::Fading:
        if (!open)
            m_mixTarget = 1.0f;
        break;
    case BlockMode::Steady:
    case BlockMode::Sweeping: m_blockMode = BlockMode::Sweeping; break;
    }
}

void StereoDualFilter::Filter::processBlock(float* left, float* right, int frames)
{
    if (!left || !right || frames <= 0)
        return;
    takeTargets();
    switch (m_blockMode) {
    case BlockMode::Off: break;
    case BlockMode::Fading: fading(left, right, frames); break;
    case BlockMode::Steady: steady(left, right, frames); break;
    case BlockMode::Sweeping: sweeping(left, right, frames); break;
    }
}

float StereoDualFilter::Filter::stepToward(float target, float current, float snap, float& value)
{
    if (std::fabs(target - current) < snap) {
        value = target;
        return 0.0f;
    }
    m_moving = true;
    return m_glide * (target - current);
}

void StereoDualFilter::Filter::updateSection()
{
    m_design->setFrequency(m_currentHz * kTwoPi / m_sampleRate);
    m_design->setResonance(m_currentResonance);
    m_stage->setCoefficients(m_design->compute());
}

void StereoDualFilter::Filter::sweeping(float* left, float* right, int frames)
{
    m_moving = false;
    m_hzStep = stepToward(m_targetHz, m_currentHz, 0.5f, m_currentHz);
    m_resonanceStep = stepToward(m_targetResonance, m_currentResonance, 0.01f, m_currentResonance);
    for (int i = 0; i < frames; ++i) {
        if (--m_updateCountdown <= 0) {
            m_updateCountdown = m_updateInterval;
            m_currentHz += m_hzStep;
            m_currentResonance += m_resonanceStep;
            m_hzStep = stepToward(m_targetHz, m_currentHz, 0.5f, m_currentHz);
            m_resonanceStep =
                stepToward(m_targetResonance, m_currentResonance, 0.01f, m_currentResonance);
            updateSection();
        }
        m_stage->process(left[i], right[i]);
    }
    if (m_moving)
        return;
    if (m_currentHz == m_offHz) {
        m_mixTarget = 0.0f;
        m_blockMode = BlockMode::Fading;
    } else {
        m_blockMode = BlockMode::Steady;
    }
}

void StereoDualFilter::Filter::steady(float* left, float* right, int frames)
{
    for (int i = 0; i < frames; ++i)
        m_stage->process(left[i], right[i]);
}

void StereoDualFilter::Filter::fading(float* left, float* right, int frames)
{
    for (int i = 0; i < frames; ++i) {
        if (m_mix != m_mixTarget && --m_fadeCountdown <= 0) {
            m_fadeCountdown = m_updateInterval;
            m_mix += m_glide * (m_mixTarget - m_mix);
            if (std::fabs(m_mixTarget - m_mix) < 1e-4f)
                m_mix = m_mixTarget;
        }
        float l = left[i];
        float r = right[i];
        m_stage->process(l, r);
        left[i] += (l - left[i]) * m_mix;
        right[i] += (r - right[i]) * m_mix;
    }
    if (m_mix != m_mixTarget)
        return;
    m_blockMode = m_mix > 0.0f ? BlockMode::Sweeping : BlockMode::Off;
}

StereoDualFilter::StereoDualFilter()
    : m_lowpass(std::make_unique<zulFilter::FilterRbjLowpass>(),
                std::make_unique<FourPoleFilterStage>()),
      m_highpass(std::make_unique<zulFilter::FilterRbjHighpass>(),
                 std::make_unique<TwoPoleFilterStage>())
{
    initialise(44100.0f);
}

StereoDualFilter::~StereoDualFilter() = default;

void StereoDualFilter::initialise(float sampleRate)
{
    const float rate = sampleRate > 0.0f && std::isfinite(sampleRate) ? sampleRate : 44100.0f;
    const int interval = std::max(int(rate * 0.00036281178f), 1);
    m_lowpass.initialise(rate, 20000.0f, interval, 0.3f, 0.7071f);
    m_highpass.initialise(rate, 20.0f, interval, 0.3f, 0.7071f);
}

void StereoDualFilter::processBlock(float* left, float* right, int frames)
{
    m_lowpass.processBlock(left, right, frames);
    m_highpass.processBlock(left, right, frames);
}
