// TrackDeck: the audio-side object of one track deck. It is the zul::Dsp stage that renders the
// deck on the audio thread (the position-modifier stack steps the play position in beats, the
// beat reader renders one frame per output frame from the deck's streaming source, a 10 Hz
// high-pass removes DC, and the block's positions go out through two lock-free rings) and the
// zul::Syncable through which tempo and phase sync reach the deck. It owns the deck's stack, its
// DirectAccessSource (with the streaming buffer's two threads) and the current beat reader; loads
// and unloads arrive as TrackDeckEvents on the stack's event queue.
//
// Threads: construction, idle, setScratchInterface and the setters of the control run on the idle
// thread; process, setStreamInfo, the sync operations and the event handlers on the audio thread
// (where nothing allocates, locks, waits or throws); destruction wherever the last reference goes
// (normally the garbage collector's thread).
#pragma once

#include "didiro/mixer/Dsp.h"
#include "didiro/Syncable.h"
#include "didiro/stream/DirectAccessSource.h"
#include "didiro/transport/TrackDeckInterface.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/State.h"

#include <atomic>
#include <cstdint>
#include <memory>

class BeatAudioReaderBase;
class BrellixTimer;
class DeckSyncControlInjection;
class ITrackData;
class JumpModifier;
class LockFreeRingBuffer;
class PositionModifierStack;
class ScratchControlAudioInterface;
class StateMap;
class TimeStretchingModifier;
class TrackDeckControlInjection;
class yqStreamInfo;
namespace zul {
class SyncInfo;
}
namespace TrackDeckEvents {
struct Load;
struct UnLoad;
} // namespace TrackDeckEvents
namespace StackEvents {
struct Jump;
}
namespace SyncEvents {
struct RequestSwitchToTempoSync;
struct RequestDisableMaster;
struct RequestPhaseReset;
struct ResetMasterPhase;
struct TransportRunningChanged;
} // namespace SyncEvents
namespace SlicerEvents {
struct ActiveSliceLoopChanged;
struct Deactivate;
} // namespace SlicerEvents
namespace TimeStretchingEvents {
struct KeyLockActive;
}

// The 72-byte record of "/Private/Deck%1/SamplePosition" (native byte order). Positions are
// sample positions at the beat grid's sample rate.
struct TrackDeckPositionRecord
{
    double startPosition = 0.0;
    double endPosition = 0.0;
    double blockSeconds = 0.0;
    double slipStartPosition = 0.0;
    double slipEndPosition = 0.0;
    double loopRollStart = 0.0;
    double loopRollEnd = 0.0;
    uint8_t loopRollActive = 0;
    uint8_t slipModeActive = 0;
    uint8_t sliceLoopActive = 0;
    uint8_t padding[5] = {0, 0, 0, 0, 0};
    double clockSeconds = 0.0;
};
static_assert(sizeof(TrackDeckPositionRecord) == 72, "the position record is 72 bytes");

// The 48-byte record of "/Private/Deck%1/MidiSamplePosition": positions as 44100 Hz frames.
struct TrackDeckMidiPositionRecord
{
    double startPosition = 0.0;
    double endPosition = 0.0;
    double slipStartPosition = 0.0;
    double slipEndPosition = 0.0;
    double blockSeconds = 0.0;
    double clockSeconds = 0.0;
};
static_assert(sizeof(TrackDeckMidiPositionRecord) == 48, "the MIDI position record is 48 bytes");

class TrackDeck : public zul::Dsp,
                  public zul::Syncable,
                  public Property::Observer,
                  public TrackDeckInterface
{
public:
    using Source = TrackDeckDirectAccessSource;

    // control: the deck control's injection interface (not owned, may be null); timer: the
    // didiro clock whose stream time stamps the position records (may be null). Builds the
    // stack, the empty source (its streaming threads start now) and the position properties,
    // and registers the deck's handlers on the stack's event queue. Idle thread.
    TrackDeck(int deckIndex, TrackDeckControlInjection* control, StateMap* stateMap,
              BrellixTimer* timer, unsigned numberOfDecks);
    // Removes the handlers, drops the scratch interface and the track, then destroys the source
    // (which stops its threads), the reader and the stack.
    ~TrackDeck() override;

    // ---- zul::Dsp (audio thread, but idle)
    // The mixer's entry: renders the deck into the output channels (input is ignored); the block
    // context word is handed to the scratch interface.
    int process(int inputCount, float** input, int outputCount, float** output, int frameCount,
                int* blockContext, int startFrame) override;
    // One block of frameCount frames into channelCount channels (at least the first two are
    // written when they exist; up to eight get the beat reader's frame).
    void process(void* context, int channelCount, float** channels, int frameCount);
    // Idle thread: completes the deck's events, runs the modifiers' idle steps, reports the end
    // of the track and the position, acts on raised scratch flags, keeps the slip position
    // decoded and gives the scratch interface its idle call.
    void idle() override;
    // The output rate: stack, modifiers, beat readers and the DC filter follow it.
    void setStreamInfo(yqStreamInfo* info) override;

    // ---- zul::Syncable (audio thread)
    double tempo() const override { return currentTempo(); }
    void sync(const zul::refptr<zul::SyncInfo>& info, bool isMaster, uint32_t numSamples) override;
    void postSync(const zul::refptr<zul::SyncInfo>& info, bool isMaster,
                  uint32_t numSamples) override;
    void provideSyncInfo(const zul::refptr<zul::SyncInfo>& info) override;
    void resetPhaseTo(double phase) override;

    // The tempo (BPM) of the stack's playback modifier.
    virtual double currentTempo() const;
    // Dispatches SyncEvents::SyncAsMaster (master) or SyncEvents::SyncAsSlave to the stack.
    void syncAs(const zul::refptr<zul::SyncInfo>& info, bool master, uint32_t numSamples);
    // With an analysed track loaded: dispatches SyncEvents::RequestMasterSyncInfo.
    void requestMasterSyncInfo(const zul::refptr<zul::SyncInfo>& info);
    // A phase reset deferred by onResetMasterPhase is sent now (once).
    void applyPendingPhaseReset();

    // ---- TrackDeckInterface (idle thread and the transport's threads)
    EventManager& eventManager() override;
    // The reader installed by the last Load/UnLoad (audio thread; elsewhere only while no block
    // runs).
    std::shared_ptr<BeatAudioReaderBase> beatReader() const override { return m_reader; }
    ScratchControlAudioInterface* scratchControlAudioInterface() override;
    double syncAdjustedCuePosition(double beat) override { return beat; }

    // ---- Control side (idle thread)
    // Replaces the scratch interface. Returns once the audio thread can no longer be using the
    // previous one (at most one block later); the previous one is released through the garbage
    // collector.
    void setScratchInterface(zul::refptr<ScratchControlAudioInterface> scratchInterface);
    // "/Client/Preferences/TimestretchMode"; the load worker builds stretcher variant 2 - mode.
    void setStretchMode(int mode) { m_stretchMode.store(mode); }
    int stretchMode() const { return m_stretchMode.load(); }
    // Raised by the deck control; the next idle step sends ScratchEvents::Start / Stop once.
    void raiseScratchStart() { m_scratchStartPending.store(1); }
    void raiseScratchStop() { m_scratchStopPending.store(1); }
    // Flags the deck control keeps on the deck for its scratch receiver.
    void setMovePaused(bool on) { m_movePaused.store(on); }
    bool isMovePaused() const { return m_movePaused.load(); }
    void setScratchStarted(bool on) { m_scratchStarted.store(on); }
    bool isScratchStarted() const { return m_scratchStarted.load(); }
    void setScratchStopped(bool on) { m_scratchStopped.store(on); }
    bool isScratchStopped() const { return m_scratchStopped.load(); }

    // ---- Any thread
    PositionModifierStack& stack() const { return *m_stack; }
    const zul::refptr<PositionModifierStack>& stackRef() const { return m_stack; }
    Source& source() { return *m_source; }
    const Source& source() const { return *m_source; }
    int deckIndex() const { return m_deckIndex; }
    unsigned numberOfDecks() const { return m_numberOfDecks; }
    TrackDeckControlInjection* control() const { return m_control; }
    // The rate of the audio processing (44100 until the first stream description).
    double outputSampleRate() const { return m_outputRate.load(); }
    // A track is installed (set by the Load handler, cleared by the UnLoad handler).
    bool isTrackLoaded() const { return m_trackLoaded.load(); }
    // The loaded track's data (audio thread; elsewhere only while no block runs).
    const zul::refptr<ITrackData>& trackData() const { return m_trackData; }
    bool isProcessing() const { return m_processing.load(); }
    bool isInSyncCall() const { return m_inSyncCall.load(); }
    bool isSyncAsMasterActive() const { return m_syncAsMasterActive.load(); }
    bool isSliceLoopActive() const { return m_sliceLoopActive.load(); }
    bool isPhaseResetPending() const { return m_phaseResetPending.load(); }
    bool isTempoSyncSwitchRequested() const { return m_tempoSyncRequested.load(); }
    bool isDisableMasterRequested() const { return m_disableMasterRequested.load(); }

    // ---- Sync hook: the deck's per-deck sync control, told the audio side's requests (set on
    // the idle thread while the control exists; null: the requests are only kept here).
    void setDeckSyncControlInjection(DeckSyncControlInjection* injection)
    {
        m_deckSyncInjection.store(injection);
    }
    DeckSyncControlInjection* deckSyncControlInjection() const
    {
        return m_deckSyncInjection.load();
    }
    // Results of the last block.
    double lastBeatPosition() const { return m_lastBeatPosition.load(); }
    double lastBeatRangeEnd() const { return m_lastBeatRangeEnd.load(); }
    double lastTempo() const { return m_lastTempo.load(); }
    double lastSamplePosition() const { return m_lastSamplePosition.load(); }
    // Set whenever a block published a changed 72-byte record.
    bool positionRecordChanged() const { return m_positionRecordChanged.load(); }
    // The last 72-byte record (audio thread; elsewhere only while no block runs).
    const TrackDeckPositionRecord& lastPositionRecord() const { return m_lastRecord; }
    // DC filter coefficients (pole, gain).
    float dcPole() const { return m_dcPole; }
    float dcGain() const { return m_dcGain; }

private:
    // Handlers (audio thread).
    void onRequestSwitchToTempoSync(SyncEvents::RequestSwitchToTempoSync& event);
    void onRequestDisableMaster(SyncEvents::RequestDisableMaster& event);
    void onRequestPhaseReset(SyncEvents::RequestPhaseReset& event);
    void onLoad(TrackDeckEvents::Load& event);
    void onUnLoad(TrackDeckEvents::UnLoad& event);
    void onStackJump(StackEvents::Jump& event);
    void onResetMasterPhase(SyncEvents::ResetMasterPhase& event);
    void onTransportRunningChanged(SyncEvents::TransportRunningChanged& event);
    void onActiveSliceLoopChanged(SlicerEvents::ActiveSliceLoopChanged& event);
    void onSlicerDeactivate(SlicerEvents::Deactivate& event);
    void onKeyLockActive(TimeStretchingEvents::KeyLockActive& event);

    void computeFilter(double sampleRate);
    void runPendingJump();
    void publishPositions(int frameCount);
    // Holds the ring of a position property (creating it when the property has none).
    static LockFreeRingBuffer* attachRing(Property* property, State& holder);

    zul::refptr<StateMap> m_stateMap;
    TrackDeckControlInjection* m_control;
    zul::refptr<PositionModifierStack> m_stack;
    JumpModifier* m_jumpModifier = nullptr;
    TimeStretchingModifier* m_timeStretching = nullptr;
    std::shared_ptr<BeatAudioReaderBase> m_reader;
    std::unique_ptr<Source> m_source;
    const int m_deckIndex;
    zul::refptr<Property> m_samplePosition;
    zul::refptr<Property> m_midiSamplePosition;
    // The states that keep the two rings alive, and the rings.
    State m_samplePositionRingState;
    State m_midiSamplePositionRingState;
    LockFreeRingBuffer* m_samplePositionRing = nullptr;
    LockFreeRingBuffer* m_midiSamplePositionRing = nullptr;
    zul::refptr<BrellixTimer> m_timer;
    zul::refptr<ITrackData> m_trackData;

    // The scratch interface: the owning reference changes on the idle thread only; the audio
    // thread reads the published pointer once per block.
    zul::refptr<ScratchControlAudioInterface> m_scratchInterface;
    std::atomic<ScratchControlAudioInterface*> m_scratchPointer{nullptr};
    // Odd while a block runs; setScratchInterface waits for it to move on.
    std::atomic<uint64_t> m_blockSequence{0};

    TrackDeckPositionRecord m_lastRecord;
    float m_outputFrame[8] = {};
    std::atomic<bool> m_samplePositionResetPending{true};
    bool m_jumped = false;
    std::atomic<int> m_stretchMode{0};
    float m_dcState[8] = {};
    float m_dcPole = -0.9985762f;
    float m_dcGain = 0.9992881f;
    float m_dcGainNegated = -0.9992881f;
    std::atomic<int> m_scratchStartPending{0};
    std::atomic<int> m_scratchStopPending{0};
    std::atomic<bool> m_movePaused{false};
    std::atomic<bool> m_scratchStarted{false};
    std::atomic<bool> m_scratchStopped{false};
    std::atomic<bool> m_phaseResetPending{false};
    std::atomic<bool> m_processing{false};
    std::atomic<bool> m_inSyncCall{false};
    std::atomic<bool> m_syncAsMasterActive{false};
    std::atomic<bool> m_sliceLoopActive{false};
    std::atomic<bool> m_tempoSyncRequested{false};
    std::atomic<bool> m_disableMasterRequested{false};
    std::atomic<DeckSyncControlInjection*> m_deckSyncInjection{nullptr};
    std::atomic<bool> m_trackLoaded{false};
    std::atomic<bool> m_positionRecordChanged{false};
    std::atomic<double> m_outputRate{44100.0};
    std::atomic<double> m_lastBeatPosition{0.0};
    std::atomic<double> m_lastBeatRangeEnd{0.0};
    std::atomic<double> m_lastTempo{0.0};
    std::atomic<double> m_lastSamplePosition{0.0};
    const unsigned m_numberOfDecks;
};
