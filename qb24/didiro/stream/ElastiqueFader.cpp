#include "didiro/stream/ElastiqueFader.h"

#include "didiro/stream/ElastiqueSampleProvider.h"
#include "didiro/FuzzyEqual.h"

#include <algorithm>
#include <cmath>

namespace {

// Frames the stretched signal plays unstretched after a stretcher error before the stretcher is
// restarted.
constexpr int kRecoveryFrames = 4096;

} // namespace

ElastiqueFader::ElastiqueFader(ElastiqueSampleProvider* provider,
                               std::unique_ptr<ElastiqueReader> reader, int historyFrames)
    : m_provider(provider), m_stage(std::make_unique<ElastiqueStage>(std::move(reader))),
      m_channels(std::clamp(provider ? provider->channelCount() : 2, 1,
                            ElastiqueAudioBuffer::MaxChannels)),
      m_historyCapacity(std::max(historyFrames, 1))
{
    m_frameA.assign(size_t(m_channels), 0.0f);
    m_frameB.assign(size_t(m_channels), 0.0f);
    m_lastFrame.assign(size_t(m_channels), 0.0f);
    m_history.assign(size_t(m_channels) * size_t(m_historyCapacity), 0.0f);
    reset();
}

ElastiqueFader::~ElastiqueFader() = default;

void ElastiqueFader::reset()
{
    m_fade = 0.0;
    m_historyRead = 0;
    m_historyCount = 0;
    m_savedState = m_state;
    resetRequested = true;
    m_stretchedMode = false;
    m_state = State::Direct;
}

void ElastiqueFader::prepare(double outputRate)
{
    m_outputRate = outputRate;
    m_stage->reader->prepare(outputRate);
    m_rateRatio = m_provider->sampleRate() / outputRate;
}

void ElastiqueFader::read(int channels, float* out, double position)
{
    float frame[ElastiqueAudioBuffer::MaxChannels] = {};
    run(m_state, frame, position);
    for (int c = 0; c < channels; ++c)
        out[c] = c < m_channels ? frame[c] : 0.0f;
}

void ElastiqueFader::noteFrameRead(const float* frame, int channels, double position)
{
    const int n = std::min(channels, m_channels);
    std::copy(frame, frame + n, m_lastFrame.begin());
    m_lastStep = position - m_lastPosition;
    m_lastPosition = position;
}

void ElastiqueFader::readPlain(float* out, double position)
{
    m_provider->readInterpolatedFrame(position, m_channels, out);
}

void ElastiqueFader::blend(float* out, const float* from, const float* to) const
{
    const float f = float(m_fade);
    for (int c = 0; c < m_channels; ++c)
        out[c] = to[c] * f + from[c] * (1.0f - f);
}

void ElastiqueFader::updateStageSpeed()
{
    if (!fuzzyEqual(m_appliedSpeed, requestedSpeed) || bypass != m_appliedBypass) {
        m_appliedSpeed = requestedSpeed;
        m_appliedBypass = bypass;
        m_stage->speed = bypass ? 1.0 : requestedSpeed;
    }
}

void ElastiqueFader::pushHistory(const float* frame)
{
    const int write = (m_historyRead + m_historyCount) % m_historyCapacity;
    for (int c = 0; c < m_channels; ++c)
        m_history[size_t(c) * size_t(m_historyCapacity) + size_t(write)] = frame[c];
    if (m_historyCount < m_historyCapacity)
        ++m_historyCount;
    else
        m_historyRead = (m_historyRead + 1) % m_historyCapacity; // the oldest was overwritten
}

float ElastiqueFader::popHistory(int channel)
{
    return m_history[size_t(channel) * size_t(m_historyCapacity) + size_t(m_historyRead)];
}

void ElastiqueFader::popHistoryDone()
{
    if (m_historyCount > 0) {
        m_historyRead = (m_historyRead + 1) % m_historyCapacity;
        --m_historyCount;
    }
}

void ElastiqueFader::prefill(bool stretched)
{
    m_historyRead = 0;
    m_historyCount = 0;
    m_fade = 1.0;
    float frame[ElastiqueAudioBuffer::MaxChannels] = {};
    for (int i = 0; i < m_historyCapacity; ++i) {
        const double position = m_lastPosition + (m_rateRatio + i) * m_appliedSpeed * m_rateRatio;
        if (stretched)
            readStretched(m_channels, frame, position);
        else
            readPlain(frame, position);
        pushHistory(frame);
    }
    m_fadeStep = 1.0 / m_historyCount;
}

void ElastiqueFader::prefillFromStretched()
{
    prefill(true);
}

void ElastiqueFader::prefillFromPlain()
{
    prefill(false);
}

void ElastiqueFader::readStretched(int channels, float* out, double x)
{
    ElastiqueReader& reader = *m_stage->reader;
    const int n = std::min(channels, m_channels);
    const double providerRate = m_provider->sampleRate();
    if (!reader.hasStretcher() || !(providerRate > 0.0)) {
        readPlain(out, x);
        return;
    }
    const double a = reader.m_outputRate / providerRate;
    double s = 1.0 / m_stage->speed;
    if (std::isnan(s))
        s = 1.0;
    s = std::clamp(s, 0.45, 1000.0);
    if (s != reader.requestedStretch) {
        reader.requestedStretch = s;
        reader.rescale();
        reader.process();
    }
    double t = a * x;
    bool restart = false;
    if (reader.m_failed) {
        // Unstretched audio until the stretcher is tried again.
        if (++reader.m_framesSinceFailure < kRecoveryFrames) {
            readPlain(out, x);
            return;
        }
        restart = true;
    }
    if (restart || std::fabs((reader.m_position + 1.0) / reader.m_stretch - t) >= 10.0) {
        reader.reset(t);
        m_stage->resetPosition = t;
    }
    reader.process();
    if (reader.m_failed) {
        readPlain(out, x);
        return;
    }
    t *= reader.m_stretch;
    ElastiqueAudioBuffer& current = *reader.m_current;
    if (fuzzyEqual(t - reader.m_position, 1.0)) {
        // A steady step of one output frame: the frame is copied as it is.
        int64_t index = int64_t(std::trunc(t) - std::trunc(current.position)) + current.offset;
        if (current.frames <= 0) {
            for (int c = 0; c < n; ++c)
                out[c] = 0.0f;
        } else {
            index = std::clamp<int64_t>(index, 0, current.frames - 1);
            for (int c = 0; c < n; ++c)
                out[c] = current.channel(c)[index];
        }
    } else {
        // A jump or a fractional step: both buffers take the fraction of t and the frame is
        // interpolated between its two neighbours.
        const double fraction = t - std::trunc(t);
        current.position = std::trunc(current.position) + fraction;
        reader.m_next->position = std::trunc(reader.m_next->position) + fraction;
        const float h = float(fraction);
        for (int c = 0; c < n; ++c)
            out[c] = h * reader.sample(c, t + 1.0) + (1.0f - h) * reader.sample(c, t);
    }
    reader.m_position = t;
    ++reader.m_framesSinceUpdate;
}

void ElastiqueFader::run(State state, float* out, double x)
{
    m_state = state;
    switch (state) {
    case State::Direct:
        continueOld = false;
        switchToPlain = false;
        updateStageSpeed();
        if (resetRequested) {
            if (m_historyCount == 0)
                prefillFromPlain();
            resetRequested = false;
            m_fade = 0.0;
            m_resetPosition = x;
            run(State::HistoryToDirect, out, x);
        } else if (switchToStretched) {
            m_fade = 0.0;
            run(State::DirectToStretched, out, x);
            resetRequested = false;
            switchToStretched = false;
        } else {
            readPlain(out, x);
        }
        break;

    case State::Stretched: {
        const bool startOld = continueOld;
        if (continueOld) {
            continueOld = false;
            m_oldPosition = m_lastPosition;
        }
        if (x == m_lastPosition) {
            // Not moving: the last frame again, the stretcher untouched.
            std::copy(m_lastFrame.begin(), m_lastFrame.end(), out);
        } else {
            updateStageSpeed();
            if (resetRequested) {
                if (m_historyCount == 0)
                    prefillFromStretched();
                resetRequested = false;
                m_fade = 0.0;
                m_resetPosition = x;
                run(State::HistoryToStretched, out, x);
            } else if (switchToPlain) {
                m_fade = 0.0;
                run(State::StretchedToDirect, out, x);
                switchToPlain = false;
            } else {
                switchToStretched = false;
                readStretched(m_channels, out, x);
            }
        }
        if (startOld) {
            // From the next frame on, the old stretched signal fades out into the plain one.
            m_fade = 0.0;
            m_state = State::OldToDirect;
        }
        break;
    }

    case State::DirectToStretched:
        if (m_fade >= 1.0) {
            m_stretchedMode = true;
            run(State::Stretched, out, x);
        } else {
            m_fade += m_fadeStep;
            readPlain(m_frameA.data(), x);
            readStretched(m_channels, m_frameB.data(), x);
            blend(out, m_frameA.data(), m_frameB.data());
        }
        break;

    case State::StretchedToDirect:
        m_fade += m_fadeStep;
        if (m_fade >= 1.0) {
            m_stretchedMode = false;
            m_fade = 0.0;
            continueOld = false;
            run(State::Direct, out, x);
        } else {
            readStretched(m_channels, m_frameA.data(), x);
            readPlain(m_frameB.data(), x);
            blend(out, m_frameA.data(), m_frameB.data());
        }
        break;

    case State::HistoryToDirect:
        if (m_fade >= 1.0 || m_historyCount == 0) {
            m_stretchedMode = false;
            run(State::Direct, out, x);
        } else {
            m_fade += m_fadeStep;
            readPlain(m_frameB.data(), x);
            for (int c = 0; c < m_channels; ++c)
                m_frameA[size_t(c)] = popHistory(c);
            popHistoryDone();
            blend(out, m_frameA.data(), m_frameB.data());
        }
        break;

    case State::HistoryToStretched: {
        const int count = m_historyCount;
        if (m_fade < 1.0 && count > 0) {
            m_fade += m_fadeStep;
            const double position =
                m_resetPosition + double(m_historyCapacity - count) * m_appliedSpeed * m_rateRatio;
            readStretched(m_channels, m_frameB.data(), position);
            for (int c = 0; c < m_channels; ++c)
                m_frameA[size_t(c)] = popHistory(c);
            popHistoryDone();
            blend(out, m_frameA.data(), m_frameB.data());
        } else {
            m_stretchedMode = true;
            run(State::Stretched, out, x);
        }
        break;
    }

    case State::OldToDirect:
        m_fade += m_fadeStep;
        if (m_fade >= 1.0) {
            m_stretchedMode = false;
            run(State::Direct, out, x);
        } else {
            m_oldPosition += m_appliedSpeed * m_rateRatio;
            readStretched(m_channels, m_frameA.data(), m_oldPosition);
            readPlain(m_frameB.data(), x);
            blend(out, m_frameA.data(), m_frameB.data());
        }
        break;
    }
}
