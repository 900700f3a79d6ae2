// ElastiqueReader: the stretched signal of a deck. It drives a StretcherKit over the deck's
// sample provider: input is fetched from the track (resampled to the output rate when the rates
// differ), fed block by block, and the stretched output is kept in two output buffers (the one
// being played and the next) that the fader samples at output positions. The work of one block
// is spread over the frames of the block before it (the process cycle, one step per read).
// Prepared on the load worker; used on the audio thread only afterwards, where it allocates
// nothing, takes no lock and never throws: a stretcher error is counted for the error log and
// makes the reader report itself failed, so the fader plays unstretched audio meanwhile.
#pragma once

#include "didiro/stream/ElastiqueAudioBuffer.h"
#include "didiro/stream/StretcherKit.h"

#include "statemap/base/refptr.h"

#include <cstdint>
#include <memory>

class ElastiqueSampleProvider;

class ElastiqueReader
{
public:
    // Process-cycle states.
    enum CycleState : int { Feed = 0, Process = 1, Collect = 2, Swap = 3 };

    // variant: the stretcher variant chosen by the load step (kept, not used here).
    ElastiqueReader(ElastiqueSampleProvider* provider, int channels, int variant = 0);
    virtual ~ElastiqueReader();

    // Prepares for an output rate: (re)creates the stretcher when the rate changed or none exists,
    // sizes the buffers and resets at input position 0. A stretcher that cannot be created is
    // logged and throws std::runtime_error("Elastique creation failed"); the reader then has none.
    void prepare(double outputRate);
    // Restarts the stretcher at an input position: primes it and fills the current output.
    void reset(double inputPosition);
    // One step of the process cycle.
    void process();
    // Applies a changed requested stretch, moving the positions so that playback continues.
    void rescale();
    // The stretched sample of a channel at an output position (0 outside both output buffers).
    float sample(int channel, double outputPosition) const;

    // Written by the fader and the time-stretching modifier between frames.
    double requestedStretch = 1.0;
    float requestedPitch = 1.0f;

    bool hasStretcher() const { return m_kit != nullptr; }
    // A stretcher error stopped the stretched signal until the next reset.
    bool isFailed() const { return m_failed; }
    double position() const { return m_position; }
    double stretch() const { return m_stretch; }
    double catchUp() const { return m_catchUp; }
    float stretchSent() const { return m_stretchSent; }
    float pitchSent() const { return m_pitchSent; }
    // The pitch factor last given to the stretcher (after the lower bound and the kit's rounding).
    float pitchGiven() const { return m_pitchGiven; }
    double outputRate() const { return m_outputRate; }
    int maxInputFrames() const { return m_maxInputFrames; }
    int outputCapacity() const { return m_outputCapacity; }
    int channels() const { return m_channels; }
    int variant() const { return m_variant; }
    int cycleState() const { return m_state; }
    int framesSinceFactorUpdate() const { return m_framesSinceUpdate; }
    bool resamples() const { return m_fetch == Fetch::Resampling; }
    const ElastiqueAudioBuffer& inputBuffer() const { return *m_input; }
    const ElastiqueAudioBuffer& currentOutput() const { return *m_current; }
    const ElastiqueAudioBuffer& nextOutput() const { return *m_next; }
    StretcherKit* kit() const { return m_kit.get(); }

private:
    friend class ElastiqueFader;
    enum class Fetch { Direct, Resampling };

    bool fetch(int frames, int64_t inputFrame);
    void applyFactors(bool forced);
    void sendFactors(float stretch);
    void fail(int kind, int code);

    Fetch m_fetch = Fetch::Direct;
    std::unique_ptr<StretcherKit> m_kit;
    int m_maxInputFrames = 0;
    int m_outputCapacity = 0;
    int m_channels;
    double m_position = -1.0;
    zul::refptr<ElastiqueAudioBuffer> m_input;
    zul::refptr<ElastiqueAudioBuffer> m_current;
    zul::refptr<ElastiqueAudioBuffer> m_next;
    double m_stretch = 1.0;
    double m_catchUp = 1.0;
    float m_stretchSent = 1.0f;
    float m_stretchSentBefore = 1.0f;
    ElastiqueSampleProvider* m_provider;
    double m_startPosition = 0.0;
    float m_pitchSent = 1.0f;
    float m_pitchGiven = 1.0f;
    int m_processCalls = 0;
    double m_step = 0.0;
    double m_readyPosition = 0.0;
    double m_blockLength = 0.0;
    int m_state = Feed;
    int m_callsDone = 0;
    // Factors are sent by the cycle only after the first reset.
    bool m_factorsActive = false;
    double m_outputRate = 1.0;
    int m_framesSinceUpdate = 0;
    int m_variant;
    bool m_failed = false;
    int m_framesSinceFailure = 0;
};
