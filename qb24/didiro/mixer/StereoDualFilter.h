// StereoDualFilter: the filter pair behind the dual-filter effect module: a four-pole low-pass
// and a two-pole high-pass (StereoDualFilter::Filter), each a resonant filter whose cutoff and
// resonance glide to their targets with a coefficient update every few samples and whose wet
// amount fades in and out. Blocks are processed in place on the audio thread of the module's
// patch; targets may be set from the module's parameter handling on another thread and are taken
// over at the next block.
#pragma once

#include "didiro/mixer/BiquadSection.h"
#include "didiro/Relaxed.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace zulFilter {
class FilterRbjBase;
}

class StereoDualFilter
{
public:
    // A filter stage: the same coefficients in every section, one left and one right sample at
    // a time.
    class FilterStage
    {
    public:
        virtual ~FilterStage() = default;
        virtual void process(float& left, float& right) = 0;
        virtual void setCoefficients(const BiquadSection& section) = 0;
        virtual void reset() = 0;
    };

    // One section per channel.
    class TwoPoleFilterStage : public FilterStage
    {
    public:
        void process(float& left, float& right) override;
        void setCoefficients(const BiquadSection& section) override { m_section = section; }
        void reset() override;
        const BiquadSection& coefficients() const { return m_section; }

    private:
        BiquadSection m_section;
        BiquadHistory m_left;
        BiquadHistory m_right;
    };

    // Two sections in cascade per channel.
    class FourPoleFilterStage : public FilterStage
    {
    public:
        void process(float& left, float& right) override;
        void setCoefficients(const BiquadSection& section) override { m_section = section; }
        void reset() override;
        const BiquadSection& coefficients() const { return m_section; }

    private:
        BiquadSection m_section;
        BiquadHistory m_left1;
        BiquadHistory m_right1;
        BiquadHistory m_left2;
        BiquadHistory m_right2;
    };

    class Filter
    {
    public:
        enum class BlockMode : uint8_t { Off, Fading, Steady, Sweeping };

        Filter(std::unique_ptr<zulFilter::FilterRbjBase> design,
               std::unique_ptr<FilterStage> stage);
        virtual ~Filter();

        // Prepares for a rate: offHz is the cutoff at which the filter has no effect (it starts
        // there, off), updateInterval the samples between coefficient updates and glide the
        // fraction of the remaining distance covered at each update.
        void initialise(float sampleRate, float offHz, int updateInterval, float glide,
                        float resonance);
        // New cutoff and resonance targets; a filter that is off fades in first.
        void setTarget(float hz, float resonance);

        // Processes a stereo block in place under the present block mode.
        virtual void processBlock(float* left, float* right, int frames);

        BlockMode blockMode() const { return m_blockMode; }
        float currentHz() const { return m_currentHz; }
        float currentResonance() const { return m_currentResonance; }
        float mix() const { return m_mix; }
        float mixTarget() const { return m_mixTarget; }
        float offHz() const { return m_offHz; }
        FilterStage* stage() const { return m_stage.get(); }

    private:
        void takeTargets();
        void sweeping(float* left, float* right, int frames);
        void steady(float* left, float* right, int frames);
        void fading(float* left, float* right, int frames);
        float stepToward(float target, float current, float snap, float& value);
        void updateSection();

        BlockMode m_blockMode = BlockMode::Off;
        std::unique_ptr<zulFilter::FilterRbjBase> m_design;
        std::unique_ptr<FilterStage> m_stage;
        zul::Relaxed<float> m_requestedHz{0.0f};
        zul::Relaxed<float> m_requestedResonance{0.7071f};
        std::atomic<bool> m_targetsChanged{false};
        float m_targetHz = 0.0f;
        float m_currentHz = 0.0f;
        float m_targetResonance = 0.7071f;
        float m_currentResonance = 0.7071f;
        bool m_moving = false;
        float m_mixTarget = 0.0f;
        float m_mix = 0.0f;
        int32_t m_fadeCountdown = 1;
        int32_t m_updateCountdown = 1;
        int32_t m_updateInterval = 16;
        float m_glide = 0.3f;
        float m_offHz = 0.0f;
        float m_sampleRate = 44100.0f;
        float m_hzStep = 0.0f;
        float m_resonanceStep = 0.0f;
    };

    // The low-pass (four poles, open at 20000 Hz) and the high-pass (two poles, open at 20 Hz).
    StereoDualFilter();
    virtual ~StereoDualFilter();

    void initialise(float sampleRate);
    Filter& lowpass() { return m_lowpass; }
    Filter& highpass() { return m_highpass; }
    // Runs both filters on the block in place.
    void processBlock(float* left, float* right, int frames);

private:
    Filter m_lowpass;
    Filter m_highpass;
};
