// djfx::LfoFilter: the LFO-filter DJ effect: a resonant two-pass state-variable low-pass whose
// cutoff sweeps from 4000 Hz down to 150 Hz and back over each rate period. Audio thread, apart
// from prepare.
#pragma once

namespace djfx {

class LfoFilter
{
public:
    void prepare(float sampleRate);
    void render(float** io, int frames);
    void resetPhase() { m_phase = 0.0f; }
    // Amount 0..1: damping 2 x (1 - (0.1 + 0.7 x amount)^0.25); more amount, more resonance.
    void setResonance(float amount);
    void setPeriod(float bpm, float beats);

    float damping() const { return m_damping; }

private:
    float m_sampleRate = 44100.0f;
    float m_low[2] = {0.0f, 0.0f};
    float m_band[2] = {0.0f, 0.0f};
    float m_lowCoefficient = 0.021370968f;
    float m_highCoefficient = 0.5622221f;
    float m_damping = 0.3619275f;
    float m_periodMs = 5000.0f;
    float m_phase = 0.0f;
    float m_phaseStep = 1.0f / (5.0f * 44100.0f);
};

} // namespace djfx
