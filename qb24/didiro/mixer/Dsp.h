// zul::Dsp: one processing stage of the mixer. A reference-counted object that processes one
// block of non-interleaved stereo float audio; chains (zul::DspChain) order stages and run them.
// process runs on an audio thread (the audio thread or a mixer-channel thread), idle on the idle
// thread; setStreamInfo runs on whichever thread prepares the stage (the idle thread when a stage
// is put into a chain, the audio side when a chain prepares a stage before running it) and never
// allocates. The control that owns a stage sets enabled and bypassRequested from the idle thread.
#pragma once

#include "didiro/Relaxed.h"
#include "statemap/base/refcounted.h"

#include <cstdint>

class yqStreamInfo;

namespace zul {

class Dsp : public virtual refcounted
{
public:
    // Bits of the per-block word that a chain passes to every stage.
    enum BlockContextFlag : int {
        InputSilent = 1,       // the signal entering the stage is silence
        SkippedForSilence = 2, // a stage skipped the block because of that
    };

    Dsp();
    ~Dsp() override;

    Dsp(const Dsp&) = delete;
    Dsp& operator=(const Dsp&) = delete;

    // Processes frameCount samples. input may be null; inside a chain a stage gets 2 input and 2
    // output channels, input being the chain's input or output (in place) and output the chain's
    // output or its scratch buffer. blockContext points to the block's flag word (may be null
    // outside a chain); stages that honour startFrame add it to every channel pointer. The result
    // is not used.
    virtual int process(int inputCount, float** input, int outputCount, float** output,
                        int frameCount, int* blockContext, int startFrame) = 0;
    // Work on the idle thread, called by the didiro's idle tick through the chains.
    virtual void idle();
    // The tempo (flag 32) or beat position (flag 8, jump of beatDistance beats) of the stream the
    // stage follows has changed.
    virtual void syncChanged(int flags, double beatDistance);
    // Takes the stream description and derives the fields below from its sample rate and block
    // size. A null description only resets the silence countdown. Overrides call the base.
    virtual void setStreamInfo(yqStreamInfo* info);
    // Makes the stage's buffers hold blocks of up to maxFrames frames, so that a later
    // setStreamInfo with that block size allocates nothing. Idle thread, while no audio thread
    // runs the stage. The base has no buffers.
    virtual void reserve(int maxFrames);

    yqStreamInfo* streamInfo() const { return m_streamInfo; }
    float sampleRate() const { return m_sampleRate; }
    float samplePeriod() const { return m_samplePeriod; }
    // Per-sample fraction of every gain ramp: min(32 / sample rate, 1 / block size).
    float rampStep() const { return m_rampStep; }
    // Samples in 0.2 s at the current sample rate.
    int32_t windowSamples() const { return m_windowSamples; }
    // Block size of the last preparation.
    int32_t preparedBlockSize() const { return m_blockSize; }

    bool isEnabled() const { return m_enabled.load(); }
    // A disabled stage is skipped by its chain from the next block on, without a crossfade.
    void setEnabled(bool enabled) { m_enabled.store(enabled); }
    bool isBypassed() const { return m_bypassed.load(); }
    // Set by the chain when a bypass switch has finished.
    void setBypassed(bool bypassed) { m_bypassed.store(bypassed); }
    bool isBypassRequested() const { return m_bypassRequested.load(); }
    // Asks the chain to bypass the stage (crossfaded over one block).
    void setBypassRequested(bool requested) { m_bypassRequested.store(requested); }

protected:
    // Copies both channels of input to output when they are different buffers (a stage that
    // leaves the signal unchanged still has to deliver it into another destination).
    static void passThrough(float** input, float** output, int frameCount, int startFrame = 0);

    int32_t m_silenceCountdown = 0;

private:
    int32_t m_windowSamples = 8820;
    float m_rampStep = 32.0f / 44100.0f;
    float m_sampleRate = 44100.0f;
    float m_samplePeriod = 1.0f / 44100.0f;
    int32_t m_blockSize = 1024;
    yqStreamInfo* m_streamInfo = nullptr;
    Relaxed<bool> m_enabled{true};
    Relaxed<bool> m_bypassed{false};
    Relaxed<bool> m_bypassRequested{false};
};

} // namespace zul
