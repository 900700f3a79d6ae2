// LoudnessMeter: the EBU R128 integrated loudness of a track (libebur128), fed block by block
// during the analyzer's decoding pass, and the track level the player keeps: 10^(LUFS / 20), so
// that the player's auto gain of 0.3 / level brings every track to -10.5 LUFS. One object per
// analysis, used by one thread.
#pragma once

#include <cstddef>

class LoudnessMeter
{
public:
    // The level of a track without a usable measurement (silent or too short): the player's
    // neutral level, which its auto gain leaves at unity.
    static constexpr float NeutralLevel = 0.3f;

    // channels: 1 or 2.
    LoudnessMeter(int sampleRate, int channels);
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    // `frames` interleaved frames of the meter's channel count.
    void process(const float* interleaved, size_t frames);
    // Integrated loudness in LUFS; -infinity while nothing above the gate was heard.
    double integratedLoudness() const;
    // 10^(LUFS / 20), or NeutralLevel when the loudness is not finite.
    float level() const;
    static float levelOfLoudness(double lufs);

private:
    // libebur128's state (its type is an unnamed struct, so it is held untyped here).
    void* m_state = nullptr;
};
