// ChannelLimiter: a look-ahead peak limiter with a soft knee that keeps the main and cue outputs
// below a ceiling (1.4 ms look-ahead, 30 ms hold, 0.2 ms attack, 30 ms release). The limiter
// control changes threshold, knee, make-up gain and release and switches limiting on and off on
// the idle thread; every change is ramped on the audio thread. It stops working after 0.2 s of
// input that the chain reports as silent.
#pragma once

#include "didiro/mixer/Dsp.h"

#include <atomic>
#include <cstdint>
#include <memory>

class ChannelLimiter : public zul::Dsp
{
public:
    // Entries of the two conversion tables and their ranges.
    static constexpr int LevelTableSize = 32768;
    static constexpr int GainTableSize = 1024;
    static constexpr float LevelTableLow = 8.913e-4f;   // about -61 dB
    static constexpr float LevelTableHigh = 11.220185f; // about +21 dB
    // The delay lines hold the look-ahead of rates up to this one.
    static constexpr float MaxSampleRate = 384000.0f;

    ChannelLimiter();
    ~ChannelLimiter() override;

    // Targets, reached by ramps on the audio side. Idle thread.
    void setThresholdDb(float db);
    void setKneeDb(float db);
    void setMakeupDb(float db);
    void setReleaseMs(float ms);
    // Switching limiting off lets the gain glide back to 1.0; the look-ahead delay stays.
    // Switching it on again restarts the peak detector at the next block.
    void setActive(bool active);

    bool isActive() const { return m_active.load(); }
    // The values the parameters ramp to.
    float thresholdTargetDb() const { return m_thresholdTargetDb.load(); }
    float kneeTargetDb() const { return m_kneeTargetDb.load(); }
    float makeupTargetDb() const { return m_makeupTargetDb.load(); }
    float releaseMs() const { return m_releaseMs.load(); }
    bool isRamping() const { return m_ramping.load(); }
    float gain() const { return m_gain; }
    float envelope() const { return m_envelope; }
    float thresholdDb() const { return m_thresholdDb; }
    float kneeDb() const { return m_kneeDb; }
    float makeupDb() const { return m_makeupDb; }
    float releaseStep() const { return m_releaseStep; }
    int delayLength() const { return m_delayLength; }
    int holdSamples() const { return m_holdSamples; }

    // The linear gain of a level in dB by table lookup (about -100 to +100 dB, extrapolated
    // beyond), and the level in dB of a linear value (-61 to +21 dB).
    static float gainOfDb(float db);
    static float dbOfLevel(float level);

    int process(int inputCount, float** input, int outputCount, float** output, int frameCount,
                int* blockContext, int startFrame) override;
    // Resets the delay lines and hold state for the rate and derives the detector, attack and
    // release coefficients. Allocates nothing.
    void setStreamInfo(yqStreamInfo* info) override;

private:
    struct Steps
    {
        float threshold = 0.0f;
        float knee = 0.0f;
        float makeup = 0.0f;
        float release = 0.0f;
    };

    void prepareForRate(float rate);
    void deriveParameters();
    // Computes this block's parameter steps; answers whether any parameter still moves.
    bool computeSteps(Steps& steps);
    template <bool Ramp>
    void limit(float** input, float** output, int frames, const Steps& steps);
    void delay(float** input, float** output, int frames, float gainStep);

    std::unique_ptr<float[]> m_delayLeft;
    std::unique_ptr<float[]> m_delayRight;
    int32_t m_delayCapacity = 0;
    float m_lookaheadMs = 1.4f;
    int32_t m_delayLength = 1;
    int32_t m_writeIndex = 0;
    float m_envelope = 0.0f;
    float m_detectorReleaseMs = 30.0f;
    float m_detectorRelease = 0.0f;
    float m_holdMs = 30.0f;
    uint32_t m_holdCounter = 0;
    uint32_t m_holdReload = 0;
    int32_t m_holdBits = 1;
    int32_t m_holdSamples = 1;
    float m_thresholdDb = 0.0f;
    float m_thresholdGain = 1.0f;
    zul::Relaxed<float> m_thresholdTargetDb{0.0f};
    float m_makeupDb = 0.0f;
    float m_makeupGain = 1.0f;
    zul::Relaxed<float> m_makeupTargetDb{0.0f};
    float m_kneeDb = 0.1f;
    zul::Relaxed<float> m_kneeTargetDb{0.1f};
    float m_kneeLowGain = 1.0f;
    float m_kneeHighGain = 1.0f;
    float m_kneeC2 = -2.5f;
    float m_kneeC1 = -0.5f;
    float m_kneeC0 = -0.025f;
    float m_gain = 1.0f;
    float m_attackMs = 0.2f;
    float m_attack = 0.0f;
    float m_attackComplement = 1.0f;
    zul::Relaxed<float> m_releaseMs{30.0f};
    float m_releaseStep = 0.0f;
    zul::Relaxed<float> m_releaseTargetStep{0.0f};
    float m_releaseKeep = 1.0f;
    zul::Relaxed<bool> m_active{true};
    std::atomic<bool> m_ramping{false};
    std::atomic<bool> m_resetPending{false};
};
