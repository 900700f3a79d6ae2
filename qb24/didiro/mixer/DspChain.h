// zul::DspChain: a stage that owns an ordered, indexed list of stages, an output (its delegate's
// buffer), a scratch buffer and a list of sources that are summed into the output before the
// stages run. Controls put stages and sources in on the idle thread while an audio thread keeps
// processing: each list is published to the audio side through a double buffer, without locks
// on the audio side. process, setStreamInfo and syncChanged run on the audio side; setDsp,
// addSource, idle and reserve on the idle thread.
#pragma once

#include "didiro/mixer/Dsp.h"
#include "statemap/base/refptr.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace zul {

class AudioBuffer;
class AudioDelegate;

class DspChain : public Dsp
{
public:
    // Highest number of stage indices of one chain; the audio side keeps the switching state of
    // every index in a fixed array so that publishing a list allocates nothing there.
    static constexpr unsigned MaxStages = 32;

    // What the audio side knows of the stage at one index. The state belongs to the index: it
    // survives publications and the replacement of the stage at that index.
    struct Slot
    {
        uint8_t seenBypassRequest = 0; // the stage's bypass request as last read
        uint8_t seenEnabled = 0;       // the stage's enabled flag as last read
        uint8_t appliedBypass = 0;     // the bypass state the chain has finished switching to
        uint8_t needsStreamInfo = 0;   // prepare the stage before it next runs
    };

    DspChain();
    ~DspChain() override;

    // Puts the stage (or null) at the index, growing the list with empty indices as needed (the
    // list never shrinks), prepares it with the chain's stream description when it needs it and
    // publishes the list; the audio side takes it at its next block. Returns false (and changes
    // nothing) for an index of MaxStages or more. Idle thread only.
    bool setDsp(Dsp* dsp, unsigned index);
    // The stage at the index of the control side's list (null for an empty or missing index).
    Dsp* dsp(unsigned index) const;
    // Number of indices of the control side's list.
    unsigned stageCount() const { return unsigned(m_stages.size()); }

    // Appends a source and publishes the source list. Idle thread only.
    void addSource(const refptr<AudioDelegate>& source);
    const std::vector<refptr<AudioDelegate>>& sourceList() const { return m_sourceList; }

    // The chain's own output; set by whoever builds the chain, before it runs.
    void setDelegate(const refptr<AudioDelegate>& delegate);
    AudioDelegate* delegate() const { return m_delegate.get(); }
    // The delegate's buffer, or null without a delegate.
    AudioBuffer* outputBuffer() const;
    AudioBuffer* scratchBuffer() const { return m_scratch.get(); }

    // Bypass switches crossfade over one block (on at construction).
    void setCrossfadeBypass(bool on) { m_crossfadeBypass.store(on); }
    // The own output is zeroed before each block (on at construction).
    void setClearOwnOutput(bool on) { m_clearOwnOutput.store(on); }

    int process(int inputCount, float** input, int outputCount, float** output, int frameCount,
                int* blockContext, int startFrame) override;
    // How many wait steps publications of stages and sources took so far (control side).
    int publishWaits() const;
    void idle() override;
    void syncChanged(int flags, double beatDistance) override;
    void setStreamInfo(yqStreamInfo* info) override;
    void reserve(int maxFrames) override;

private:
    using StageList = std::vector<refptr<Dsp>>;
    using SourceList = std::vector<refptr<AudioDelegate>>;

    // A double-buffered list: the audio side reads the list named by its read index while the
    // control side writes only the other one. Both lists start empty and published index 1.
    template <class List>
    struct Published
    {
        List lists[2];
        std::atomic<uint8_t> published{1};
        // The index the audio side reads (bit 0) and whether it is walking it (bit 7).
        std::atomic<uint8_t> readState{1};

        // Control side: waits until the audio side has acknowledged the last publication or is
        // outside its walk (re-checked in steps well below one block), then replaces the
        // inactive list.
        void publish(List copy);
        // Audio side: takes the latest list and marks the walk; release() ends it.
        const List& acquire();
        void release()
        {
            readState.store(uint8_t(readState.load() & 1), std::memory_order_release);
        }
        // Steps a publisher waited for the audio side.
        std::atomic<int> waits{0};
    };

    int processSlice(int inputCount, float** input, int outputCount, float** output, int frameCount,
                     int* blockContext, int startFrame);
    // Prepares the stage with the chain's stream description when it never had one or was just
    // re-enabled under another rate or a smaller block; records its enabled flag.
    bool prepareIfNeeded(Dsp* stage, Slot& slot);
    void crossfade(float** output, float** processed, int frameCount, bool enteringBypass);

    refptr<AudioBuffer> m_scratch;
    SourceList m_sourceList;
    refptr<AudioDelegate> m_delegate;
    Published<SourceList> m_sources;
    StageList m_stages;
    Published<StageList> m_publishedStages;
    Slot m_slots[MaxStages];
    Relaxed<bool> m_crossfadeBypass{true};
    Relaxed<bool> m_clearOwnOutput{true};
};

} // namespace zul
