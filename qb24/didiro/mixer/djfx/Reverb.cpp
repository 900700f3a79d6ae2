#include "didiro/mixer/djfx/Reverb.h"

#include <algorithm>
#include <cmath>

namespace djfx {

namespace {

constexpr double Times[3][6] = {{0.01289, 0.01717, 0.02383, 0.01621, 0.01491, 0.03147},
                                {0.01673, 0.02241, 0.03031, 0.01953, 0.02289, 0.02986},
                                {0.06767, 0.09134, 0.07873, 0.1032, 0.08902, 0.1298}};
constexpr float BranchWeights[6] = {0.8f,       0.5454772f, 0.66892695f,
                                    0.4502402f, 0.5663406f, 0.29278156f};
constexpr int32_t DiffuserDelays[4] = {120, 152, 256, 352};
constexpr float DiffuserSigns[4] = {1.0f, -1.0f, 1.0f, -1.0f};

} // namespace

void Reverb::prepare(float sampleRate)
{
    m_sampleRate = sampleRate;
    clear();
    for (int line = 0; line < 3; ++line) {
        for (int k = 0; k < 6; ++k)
            m_lengths[line][k] =
                int32_t(std::floor(0.5 + double(sampleRate) * Times[line][k])) & ~7;
    }
    m_gain = 1.0f;
    m_decay.setTime(sampleRate);
    m_decay.jumpTo(0.5f);
}

void Reverb::clear()
{
    m_pre.fill(0.0f);
    for (auto& line : m_diffusers)
        line.fill(0.0f);
    for (auto* lines : {&m_a, &m_b})
        for (auto& line : *lines)
            line.fill(0.0f);
    for (auto& line : m_c)
        line.fill(0.0f);
    m_prePos = m_diffPos = m_aPos = m_bPos = m_cPos = 0;
    m_dc = 0.0f;
    m_shelf = 0.0f;
    std::fill(std::begin(m_branchShelf), std::end(m_branchShelf), 0.0f);
}

void Reverb::setDecayAmount(float amount)
{
    const float a = std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.5f;
    m_decay.setTarget(0.1f + 1.795f * a);
}

void Reverb::render(float** io, int frames)
{
    const int32_t predelay = m_predelay & ~7;
    float* left = io[0];
    float* right = io[1];
    for (int i = 0; i < frames; ++i) {
        m_decay.advance();
        const float d = m_decay.current();

        float x = m_pre[size_t((m_prePos - predelay) & 8191)];
        m_pre[size_t(m_prePos)] = (left[i] + right[i]) * 0.5f;
        m_prePos = (m_prePos + 1) & 8191;

        for (int j = 0; j < 4; ++j) {
            auto& line = m_diffusers[size_t(j)];
            const float g = DiffuserSigns[j] * m_g1;
            const float y = line[size_t((m_diffPos - DiffuserDelays[j]) & 511)];
            const float v = x - g * y;
            line[size_t(m_diffPos)] = v;
            x = y + g * v;
        }
        m_diffPos = (m_diffPos + 1) & 511;

        const float u = 0.99790329f * x;
        const float h = u - 0.0041934252f * m_dc;
        m_dc = u + 0.99580657f * m_dc;
        const float t = 0.32705349f * h;
        const float e = h - 0.498813f * t + 0.67134893f * m_shelf;
        m_shelf = t - 0.34589306f * m_shelf;

        float o[6];
        for (int k = 0; k < 6; ++k) {
            auto& a = m_a[size_t(k)];
            auto& b = m_b[size_t(k)];
            const float yA = a[size_t((m_aPos - m_lengths[0][k]) & 2047)];
            const float vA = e - m_g2 * yA;
            a[size_t(m_aPos)] = vA;
            const float all = yA + m_g2 * vA;

            const float yB = b[size_t((m_bPos - m_lengths[1][k]) & 2047)];
            const float tk = 0.32705349f * yB;
            const float yf = yB - 0.498813f * tk + 0.67134893f * m_branchShelf[k];
            m_branchShelf[k] = tk - 0.34589306f * m_branchShelf[k];

            const auto& previous = m_c[size_t((k + 5) % 6)];
            const float c = previous[size_t((m_cPos - m_lengths[2][k]) & 8191)];
            const float z = d * BranchWeights[k] * c + m_g2 * yf + all;
            b[size_t(m_bPos)] = z;
            o[k] = yf - m_g2 * z;
            m_c[size_t(k)][size_t(m_cPos)] = o[k];
        }
        m_aPos = (m_aPos + 1) & 2047;
        m_bPos = (m_bPos + 1) & 2047;
        m_cPos = (m_cPos + 1) & 8191;

        const float m =
            0.38f * o[1] + m_earlyWeight * e + 0.45f * o[2] + 0.4f * o[3] + 0.45f * o[4];
        const float outL = m_gain * (m + 0.55f * o[5]);
        const float outR = m_gain * (m + 0.32f * o[0]);
        left[i] = outL;
        right[i] = outR;
        if (std::max(outL, outR) > 0.31622776f)
            m_gain *= 0.9999f;
        else if (m_gain < 1.0f)
            m_gain *= 1.0001f;
    }
}

} // namespace djfx
