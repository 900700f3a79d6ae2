#include "didiro/mixer/CueMix.h"

#include "didiro/mixer/AudioBuffer.h"

#include <algorithm>
#include <cmath>

CueMix::CueMix(int receiveBufferCount) : zul::SideChainDsp(receiveBufferCount) {}

CueMix::~CueMix() = default;

void CueMix::setMixPosition(float position)
{
    if (std::isfinite(position))
        m_mixPosition.store(std::clamp(position, 0.0f, 1.0f));
}

void CueMix::applyMixLaw()
{
    const float x = m_mixPosition.load();
    if (m_splitCue.load()) {
        m_targets[MainLeft].store(std::max(2.0f * x - 1.0f, 0.0f));
        m_targets[MainRight].store(std::min(2.0f * x, 1.0f));
        m_targets[CueLeft].store(std::min(2.0f - 2.0f * x, 1.0f));
        m_targets[CueRight].store(std::max(1.0f - 2.0f * x, 0.0f));
    } else {
        const float main = std::sqrt(x);
        const float cue = std::sqrt(1.0f - x);
        m_targets[MainLeft].store(main);
        m_targets[MainRight].store(main);
        m_targets[CueLeft].store(cue);
        m_targets[CueRight].store(cue);
    }
    m_targets[CueLevel].store(1.0f);
    m_rampingGains.store(true);
}

void CueMix::setGainTarget(Gain gain, float target)
{
    if (gain < 0 || gain >= GainCount || !std::isfinite(target))
        return;
    m_targets[gain].store(target);
    m_rampingGains.store(true);
}

void CueMix::snapGains()
{
    for (int g = 0; g < GainCount; ++g)
        m_currents[g].store(m_targets[g].load());
    m_rampingGains.store(false);
}

int CueMix::process(int inputCount, float** input, int outputCount, float** output, int frameCount,
                    int*, int)
{
    if (inputCount != 2 || outputCount != 2 || !input || !output || frameCount <= 0)
        return 0;
    gatherReceived(frameCount);
    zul::AudioBuffer* received = receiveBuffer(0);
    const int n = std::min(frameCount, received->frames());

    float current[GainCount];
    float step[GainCount] = {};
    for (int g = 0; g < GainCount; ++g)
        current[g] = m_currents[g].load();
    bool ramping = false;
    if (m_rampingGains.exchange(false)) {
        for (int g = 0; g < GainCount; ++g) {
            const float target = m_targets[g].load();
            step[g] = (target - current[g]) * rampStep();
            if (std::fabs(step[g]) < 1e-6f) {
                current[g] = target;
                step[g] = 0.0f;
            } else {
                ramping = true;
            }
        }
        if (ramping)
            m_rampingGains.store(true);
    }

    const float* mainL = input[0];
    const float* mainR = input[1];
    const float* cueL = received->channel(0);
    const float* cueR = received->channel(1);
    float* outL = output[0];
    float* outR = output[1];
    for (int i = 0; i < frameCount; ++i) {
        if (ramping) {
            for (int g = 0; g < GainCount; ++g)
                current[g] += step[g];
        }
        const float cl = i < n ? cueL[i] : 0.0f;
        const float cr = i < n ? cueR[i] : 0.0f;
        const float l = mainL[i] * current[MainLeft] + cl * current[CueLeft] * current[CueLevel];
        const float r = mainR[i] * current[MainRight] + cr * current[CueRight] * current[CueLevel];
        outL[i] = l;
        outR[i] = r;
    }
    for (int g = 0; g < GainCount; ++g)
        m_currents[g].store(current[g]);
    clearReceived();
    return 0;
}
