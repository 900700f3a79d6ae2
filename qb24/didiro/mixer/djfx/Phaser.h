// djfx::Phaser: the phaser DJ effect: six first-order all-pass sections with feedback, their
// centre swept between 4000 Hz and 400 Hz over each rate period. Audio thread, apart from prepare.
#pragma once

namespace djfx {

class Phaser
{
public:
    void prepare(float sampleRate);
    void render(float** io, int frames);
    void resetPhase() { m_phase = 0.0f; }
    void setPeriod(float bpm, float beats);

private:
    float m_sampleRate = 44100.0f;
    float m_last[2] = {0.0f, 0.0f};
    float m_states[12] = {};
    float m_phase = 0.0f;
    float m_phaseStep = 1.0f / (5.0f * 44100.0f);
    float m_periodMs = 5000.0f;
};

} // namespace djfx
