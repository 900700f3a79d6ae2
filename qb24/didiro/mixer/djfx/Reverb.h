// djfx::Reverb: the reverb of the DJ effects (types Reverb and Hall): a 4096-frame predelay, four
// diffusers, a DC blocker and shelf, and a ring of six damped all-pass/delay branches whose
// feedback is the decay; an output guard lowers the gain while the output exceeds -10 dB. Its
// lines are arrays inside the object. Audio thread, apart from prepare.
#pragma once

#include "didiro/mixer/SmoothedValue.h"

#include <array>
#include <cstdint>

namespace djfx {

class Reverb
{
public:
    void prepare(float sampleRate);
    // The block in place.
    void render(float** io, int frames);
    // Zeroes every line, position and filter state; the decay and the output gain stay.
    void clear();
    // Switched off: the decay falls to at most 1.0 while the tail rings out.
    void release() { m_decay.setTarget(std::min(m_decay.current(), 1.0f)); }
    // Amount 0..1: decay 0.1 to 1.895.
    void setDecayAmount(float amount);

    SmoothedValue& decay() { return m_decay; }
    float outputGain() const { return m_gain; }
    int32_t delayLength(int line, int branch) const { return m_lengths[line][branch]; }

private:
    float m_sampleRate = 44100.0f;
    int32_t m_lengths[3][6] = {}; // A, B, C per branch
    int32_t m_predelay = 4103;
    float m_earlyWeight = 0.575f;
    float m_g1 = 0.46f;
    float m_g2 = 0.55f;
    SmoothedValue m_decay{0.5f};

    std::array<float, 8192> m_pre{};
    int32_t m_prePos = 0;
    std::array<std::array<float, 512>, 4> m_diffusers{};
    int32_t m_diffPos = 0;
    std::array<std::array<float, 2048>, 6> m_a{};
    int32_t m_aPos = 0;
    std::array<std::array<float, 2048>, 6> m_b{};
    int32_t m_bPos = 0;
    std::array<std::array<float, 8192>, 6> m_c{};
    int32_t m_cPos = 0;
    float m_dc = 0.0f;
    float m_shelf = 0.0f;
    float m_branchShelf[6] = {};
    float m_gain = 1.0f;
};

} // namespace djfx
