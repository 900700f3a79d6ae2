// ScratchControl: the per-deck scratch hub between the deck's audio object and its scratch modes
// (jog wheel, motorised platter, mouse, touch). As the deck's ScratchControlAudioInterface it
// takes the track deck's calls on the audio thread and passes each either to the mode in charge
// or to every mode; every registered mode processes each block, and the one that holds the
// deck's scratch connection hands the block's movements to the deck. The deck's idle step makes
// the receiver calls the modes' audio-side state changes asked for. The deck control creates it and
// attaches it to the track deck; the modes and the mode in charge are set on the idle thread. The
// audio-thread operations take no lock and allocate nothing: they read the mode pointers
// atomically; a replaced mode stays alive through the reference the control keeps until the garbage
// collector frees it after the block.
#pragma once

#include "didiro/deckparts/ScratchControlBase.h"
#include "didiro/transport/ScratchControlAudioInterface.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

class ScratchControl : public RefcountedStateNode, public ScratchControlAudioInterface
{
public:
    // A nameless node under the deck node `parent`; `deckControl` is the owning deck control.
    ScratchControl(StateNode* parent, StateMap* map, zul::INode* deckControl);
    ~ScratchControl() override;

    // ---- ScratchControlAudioInterface -----------------------------------------------------------
    // To the mode in charge (nothing without one).
    void setTransportState(int state) override;
    // Handed on to every mode, as the transport state.
    void setSpeedFactor(double factor) override;
    // Stores the value, then hands the stored value to every mode in order.
    void setSharedValue(const double& value) override;
    void setKeyLock(bool keyLock) override;
    // To every registered mode, in the order of registration.
    void processBlock(void* context, int frameCount, double beatPosition) override;
    // The movements of the first mode that has some for this block.
    const double* scratchMovements(uint32_t& count) const override;
    // Idle thread: every mode's pending receiver calls.
    void idle() override;
    // To every mode in order.
    void notifyModes(int value) override;
    double tempo() const override;
    void setTempo(double tempo) override;
    // To the mode in charge (nothing without one).
    void forwardPair(int first, int second);

    // ---- Modes (idle thread) --------------------------------------------------------------------
    void addScratchMode(const zul::refptr<ScratchControlBase>& mode);
    std::vector<zul::refptr<ScratchControlBase>> scratchModes() const;
    void setActiveMode(const zul::refptr<ScratchControlBase>& mode);
    zul::refptr<ScratchControlBase> activeMode() const;
    void setSecondaryMode(const zul::refptr<ScratchControlBase>& mode);
    zul::refptr<ScratchControlBase> secondaryMode() const;
    // A counted object the deck control links to the hub (released at destruction).
    void setLinkedObject(const zul::refptr<zul::refcounted>& object);

    // ---- Content (idle thread) ------------------------------------------------------------------
    // Connects the control to a content control's receiver part, through which scratching acts
    // on that content's audio; none disconnects. The same content again does nothing; a content
    // that is let go gets its own placeholder interface back.
    void setContent(const zul::refptr<ScratchReceiver>& content);
    zul::refptr<ScratchReceiver> content() const;

    double sharedValue() const { return m_sharedValue; }
    int32_t keyLock() const { return m_keyLock.load(std::memory_order_relaxed); }
    zul::INode* deckControl() const { return m_deckControl; }

private:
    std::atomic<double> m_tempo{0.0};
    zul::refptr<zul::refcounted> m_linkedObject;
    zul::INode* m_deckControl; // not owned: the owner outlives the hub
    zul::refptr<ScratchReceiver> m_content;
    mutable std::mutex m_modesMutex;
    std::vector<zul::refptr<ScratchControlBase>> m_scratchModes;
    zul::refptr<ScratchControlBase> m_secondaryMode;
    double m_sharedValue = 1.0;
    std::atomic<int32_t> m_keyLock{1};
    zul::refptr<ScratchControlBase> m_activeMode;
    // What the audio thread reads; each points to an object that m_activeMode / m_secondaryMode
    // (or a release through the garbage collector) keeps alive.
    std::atomic<ScratchControlBase*> m_activeRaw{nullptr};
    std::atomic<ScratchControlBase*> m_secondaryRaw{nullptr};
    // The registered modes for the audio thread (m_scratchModes keeps them alive; modes are never
    // removed before the hub goes).
    static constexpr int kMaxModes = 4;
    std::array<std::atomic<ScratchControlBase*>, kMaxModes> m_modesRaw{};
    std::atomic<int> m_modeCount{0};
};
