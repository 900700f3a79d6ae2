// djfx::AutoGate: the auto-gate DJ effect: open for the first half of each rate period, closed for
// the second, with linear edges of 2.5 % of the period. Audio thread, apart from prepare.
#pragma once

namespace djfx {

class AutoGate
{
public:
    void prepare(float sampleRate);
    void render(float** io, int frames);
    void resetPhase() { m_phase = 0.0f; }
    void setPeriod(float bpm, float beats);

    float phaseStep() const { return m_phaseStep; }

private:
    float m_sampleRate = 44100.0f;
    float m_periodMs = 1000.0f;
    float m_phase = 0.0f;
    float m_phaseStep = 1.0f / 44100.0f;
    float m_closeEnd = 0.525f;
    float m_openStart = 0.975f;
    float m_slope = 40.0f;
};

} // namespace djfx
