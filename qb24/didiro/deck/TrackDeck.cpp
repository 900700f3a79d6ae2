#include "didiro/deck/TrackDeck.h"

#include "didiro/BrellixTimer.h"
#include "didiro/SyncInfo.h"
#include "didiro/deck/JumpModifier.h"
#include "didiro/deck/MuteFadeOutModifier.h"
#include "didiro/deck/TimeStretchingModifier.h"
#include "didiro/events/DummyBeatAudioReader.h"
#include "didiro/events/PlaybackModifier.h"
#include "didiro/events/BeatGridModifier.h"
#include "didiro/trackdata/BeatGrid.h"
#include "didiro/events/PositionModifierSet.h"
#include "didiro/events/PositionModifierStack.h"
#include "didiro/events/ScratchEvents.h"
#include "didiro/events/ScratchModifier.h"
#include "didiro/events/SlicerEvents.h"
#include "didiro/events/StackEvents.h"
#include "didiro/events/SyncEvents.h"
#include "didiro/transport/DeckSyncControlInjection.h"
#include "didiro/events/TimeStretchingEvents.h"
#include "didiro/events/TrackDeckEvents.h"
#include "didiro/stream/AudioThreadErrorLog.h"
#include "didiro/transport/ScratchControlAudioInterface.h"
#include "didiro/yqStreamInfo.h"
#include "statemap/translators/LockFreeRingBuffer.h"
#include "statemap/tree/StateMap.h"

#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

namespace {

std::string positionPath(int deckIndex, const char* name)
{
    return "/Private/Deck" + std::to_string(deckIndex + 1) + "/" + name;
}

} // namespace

TrackDeck::TrackDeck(int deckIndex, TrackDeckControlInjection* control, StateMap* stateMap,
                     BrellixTimer* timer, unsigned numberOfDecks)
    : m_stateMap(stateMap), m_control(control), m_deckIndex(deckIndex), m_timer(timer),
      m_numberOfDecks(numberOfDecks)
{
    // The source first: the time-stretching modifier turns its direction.
    m_source = std::make_unique<Source>();
    ElastiqueSampleProvider* provider = m_source.get();

    // The stack's standard modifiers and those the deck brings itself.
    PositionModifierSet modifiers = PositionModifierSet::standard();
    modifiers.set(PositionModifierStack::BeatGridPlace, BeatGridModifier::factory());
    modifiers.set(PositionModifierStack::MuteFadeOutPlace, [](PositionModifierStack& stack, int) {
        return std::unique_ptr<PositionModifierBase>(new MuteFadeOutModifier(&stack));
    });
    modifiers.set(PositionModifierStack::JumpPlace, [](PositionModifierStack& stack, int) {
        return std::unique_ptr<PositionModifierBase>(new JumpModifier(&stack));
    });
    modifiers.set(PositionModifierStack::TimeStretchingPlace,
                  [provider](PositionModifierStack& stack, int) {
                      return std::unique_ptr<PositionModifierBase>(
                          new TimeStretchingModifier(&stack, provider));
                  });
    m_stack = zul::make_ref<PositionModifierStack>(deckIndex, int(numberOfDecks), modifiers);
    m_jumpModifier =
        dynamic_cast<JumpModifier*>(m_stack->modifier(PositionModifierStack::JumpPlace));
    m_timeStretching = dynamic_cast<TimeStretchingModifier*>(
        m_stack->modifier(PositionModifierStack::TimeStretchingPlace));

    m_reader = DummyBeatAudioReader::shared();
    m_stack->setReader(m_reader);

    if (m_stateMap) {
        m_samplePosition = m_stateMap->getProperty(positionPath(deckIndex, "SamplePosition"));
        m_midiSamplePosition =
            m_stateMap->getProperty(positionPath(deckIndex, "MidiSamplePosition"));
        m_samplePositionRing = attachRing(m_samplePosition.get(), m_samplePositionRingState);
        m_midiSamplePositionRing =
            attachRing(m_midiSamplePosition.get(), m_midiSamplePositionRingState);
    }

    EventManager& events = m_stack->eventManager();
    events.addHandler(this, &TrackDeck::onRequestSwitchToTempoSync);
    events.addHandler(this, &TrackDeck::onRequestDisableMaster);
    events.addHandler(this, &TrackDeck::onRequestPhaseReset);
    events.addHandler(this, &TrackDeck::onLoad);
    events.addHandler(this, &TrackDeck::onUnLoad);
    events.addHandler(this, &TrackDeck::onStackJump);
    events.addHandler(this, &TrackDeck::onResetMasterPhase);
    events.addHandler(this, &TrackDeck::onTransportRunningChanged);
    events.addHandler(this, &TrackDeck::onActiveSliceLoopChanged);
    events.addHandler(this, &TrackDeck::onSlicerDeactivate);
    events.addHandler(this, &TrackDeck::onKeyLockActive);
}

TrackDeck::~TrackDeck()
{
    EventManager& events = m_stack->eventManager();
    events.removeHandler(this, &TrackDeck::onRequestSwitchToTempoSync);
    events.removeHandler(this, &TrackDeck::onRequestDisableMaster);
    events.removeHandler(this, &TrackDeck::onRequestPhaseReset);
    events.removeHandler(this, &TrackDeck::onLoad);
    events.removeHandler(this, &TrackDeck::onUnLoad);
    events.removeHandler(this, &TrackDeck::onStackJump);
    events.removeHandler(this, &TrackDeck::onResetMasterPhase);
    events.removeHandler(this, &TrackDeck::onTransportRunningChanged);
    events.removeHandler(this, &TrackDeck::onActiveSliceLoopChanged);
    events.removeHandler(this, &TrackDeck::onSlicerDeactivate);
    events.removeHandler(this, &TrackDeck::onKeyLockActive);

    m_scratchPointer.store(nullptr);
    m_scratchInterface.reset();
    m_trackData.reset();
    m_timer.reset();
    // The stack may outlive the deck (others hold it): its time-stretching modifier lets go of
    // the source before the source goes.
    if (auto* stretching = dynamic_cast<TimeStretchingModifier*>(
            m_stack->modifier(PositionModifierStack::TimeStretchingPlace)))
        stretching->detach();
    // The reader chain reads the source: the deck's reader goes before it, and the stack gets
    // the empty reader.
    m_reader = DummyBeatAudioReader::shared();
    m_stack->setReader(m_reader);
    m_source.reset();
    m_midiSamplePositionRing = nullptr;
    m_samplePositionRing = nullptr;
}

LockFreeRingBuffer* TrackDeck::attachRing(Property* property, State& holder)
{
    if (!property)
        return nullptr;
    State state = property->getState();
    LockFreeRingBuffer* ring = LockFreeRingBuffer::fromState(state);
    if (!ring) {
        property->set(LockFreeRingBuffer::makeState(), true);
        state = property->getState();
        ring = LockFreeRingBuffer::fromState(state);
    }
    // The State keeps the ring alive for the deck's life, whatever later happens to the property.
    holder = state;
    return ring;
}

// ---- Audio processing ------------------------------------------------------------------------

int TrackDeck::process(int, float**, int outputCount, float** output, int frameCount,
                       int* blockContext, int startFrame)
{
    if (!output || outputCount <= 0) {
        process(blockContext, 0, nullptr, frameCount);
        return 0;
    }
    float* channels[8];
    const int count = std::min(outputCount, 8);
    for (int c = 0; c < count; ++c)
        channels[c] = output[c] ? output[c] + startFrame : nullptr;
    process(blockContext, count, channels, frameCount);
    return 0;
}

void TrackDeck::process(void* context, int channelCount, float** channels, int frameCount)
{
    m_blockSequence.fetch_add(1); // odd: inside a block
    m_processing.store(true);
    const int n = std::max(frameCount, 0);
    ScratchControlAudioInterface* scratch = m_scratchPointer.load(std::memory_order_acquire);

    // The events posted since the last block: loads, transport, modifiers.
    EventManager& events = m_stack->eventManager();
    events.tryProcessEvents();
    // Cue points, quick cues and loop starts asked for since the last block (after the events,
    // so that a track loaded by them gets the requests made for it).
    if (m_timeStretching)
        m_timeStretching->applyPrebufferRequests();

    const double tempo = currentTempo();
    if (scratch) {
        if (scratch->tempo() != tempo) {
            scratch->setTempo(tempo);
            // The speed factor changes with the tempo (or with a new grid, which comes with one).
            const BeatGrid* grid = m_stack->beatGrid().get();
            const double base = grid ? grid->averageBpm() : 0.0;
            if (base > 0.0 && std::isfinite(tempo / base))
                scratch->setSpeedFactor(tempo / base);
        }
        scratch->processBlock(context, n, m_stack->position());
        // The scratch control in charge moves the deck by its block of platter movements.
        PositionModifierBase* modifier = m_stack->modifier(PositionModifierStack::ScratchPlace);
        if (modifier && modifier->kind() == PositionModifierBase::ScratchKind) {
            uint32_t count = 0;
            const double* movements = scratch->scratchMovements(count);
            static_cast<ScratchModifier*>(modifier)->setMovements(movements, count);
        }
    }

    if (BeatAudioReaderBase* reader = m_stack->reader().get())
        reader->updateBeatRange();
    m_stack->beginBlock();
    runPendingJump();
    m_stack->beginBlock();

    BeatAudioReaderBase* reader = m_reader.get();
    const int copied = channels ? std::min(channelCount, 8) : 0;
    for (int i = 0; i < n; ++i) {
        m_stack->processFrame();
        const double position = m_stack->position();
        reader->readFrame(position, 2, m_outputFrame);
        if (!std::isfinite(m_outputFrame[0]) || !std::isfinite(m_outputFrame[1])) {
            // Positions no track has (a corrupt grid) must not reach the filter or the mixer.
            m_outputFrame[0] = 0.0f;
            m_outputFrame[1] = 0.0f;
            AudioThreadErrorLog::instance().post(AudioThreadErrorLog::BeatGridConversion, 3);
        }
        for (int c = 0; c < copied; ++c) {
            if (channels[c])
                channels[c][i] = m_outputFrame[c];
        }
    }
    m_stack->endBlock();

    // 10 Hz high-pass against DC, on the first two channels that exist.
    if (n > 0) {
        const int filtered = std::min(copied, 2);
        for (int c = 0; c < filtered; ++c) {
            float* y = channels[c];
            if (!y)
                continue;
            float s = m_dcState[c];
            for (int k = 0; k < n; ++k) {
                const float x = y[k];
                const float out = s + m_dcGain * x;
                s = m_dcGainNegated * x - m_dcPole * out;
                y[k] = out;
            }
            m_dcState[c] = s;
        }
    }

    publishPositions(n);

    m_lastBeatPosition.store(m_stack->position());
    m_lastBeatRangeEnd.store(reader->beatRange().second);
    m_lastTempo.store(tempo);
    m_lastSamplePosition.store(m_lastRecord.endPosition);
    m_processing.store(false);
    m_blockSequence.fetch_add(1); // even: between blocks
}

void TrackDeck::runPendingJump()
{
    if (!m_jumpModifier || !m_jumpModifier->isJumpPending())
        return;
    const BeatAudioReaderBase* reader = m_stack->reader().get();
    if (!reader)
        return;
    const double target = m_stack->position() + m_jumpModifier->pendingJumpBeats();
    // Anchor 2 keeps the target decoded; the jump waits, block after block, until it is.
    if (reader->isPreparedAtBeat(2, target))
        m_jumpModifier->performPendingJump();
}

void TrackDeck::publishPositions(int frameCount)
{
    TrackDeckPositionRecord record;
    double gridRate = 44100.0;
    const BeatGrid* grid = m_stack->beatGrid().get();
    if (grid) {
        const double rate = grid->sampleRate();
        if (rate > 0.0 && std::isfinite(rate))
            gridRate = rate;
        const double position = m_stack->position();
        record.endPosition = grid->getSamplePositionForBeatPosition(position);
        const double shadow =
            m_stack->modifier(PositionModifierStack::SlipModePlace)->shadowPosition();
        if (shadow != position) {
            record.slipModeActive = 1;
            record.slipEndPosition = grid->getSamplePositionForBeatPosition(shadow);
        } else {
            record.slipEndPosition = record.endPosition;
        }
    }
    record.sliceLoopActive = m_sliceLoopActive.load() ? 1 : 0;
    if (m_jumped) {
        m_jumped = false;
        record.startPosition = record.endPosition;
        record.slipStartPosition = record.slipEndPosition;
    } else {
        record.startPosition = m_lastRecord.endPosition;
        record.slipStartPosition = m_lastRecord.slipEndPosition;
    }
    // The block's length at the rate the audio actually runs at.
    record.blockSeconds = double(frameCount) / m_outputRate.load();
    record.clockSeconds = m_timer ? m_timer->streamTime() * 1e-9 : 0.0;

    if (std::memcmp(&record, &m_lastRecord, offsetof(TrackDeckPositionRecord, clockSeconds)) != 0) {
        if (m_samplePositionRing)
            m_samplePositionRing->write(&record, sizeof(record));
        m_positionRecordChanged.store(true);
    }
    if (m_midiSamplePositionRing) {
        const double factor = 44100.0 / gridRate;
        TrackDeckMidiPositionRecord midi;
        midi.startPosition = record.startPosition * factor;
        midi.endPosition = record.endPosition * factor;
        midi.slipStartPosition = record.slipStartPosition * factor;
        midi.slipEndPosition = record.slipEndPosition * factor;
        midi.blockSeconds = record.blockSeconds;
        midi.clockSeconds = record.clockSeconds;
        m_midiSamplePositionRing->write(&midi, sizeof(midi));
    }
    m_lastRecord = record;
}

void TrackDeck::setStreamInfo(yqStreamInfo* info)
{
    if (info) {
        const double rate = double(info->getSampleRate());
        if (rate > 0.0 && std::isfinite(rate)) {
            m_outputRate.store(rate);
            m_stack->setSampleRate(rate);
            BeatAudioReaderBase* stackReader = m_stack->reader().get();
            if (stackReader)
                stackReader->setSampleRate(rate);
            if (m_reader && m_reader.get() != stackReader)
                m_reader->setSampleRate(rate);
            computeFilter(rate);
            m_phaseResetPending.store(false);
        }
    }
    zul::Dsp::setStreamInfo(info);
}

void TrackDeck::computeFilter(double sampleRate)
{
    const float t = 31.415928f / float(sampleRate);
    const float u = std::sin(0.7853982f - t);
    const float v = std::sin(t + 0.7853982f);
    m_dcPole = -u / v;
    m_dcGain = (1.0f - m_dcPole) * 0.5f;
    m_dcGainNegated = -m_dcGain;
    std::fill(std::begin(m_dcState), std::end(m_dcState), 0.0f);
}

// ---- Idle step ---------------------------------------------------------------------------------

void TrackDeck::idle()
{
    // Completion of the dispatched events, the modifiers' idle steps, end of track, slip end and
    // the position notice.
    m_stack->idle();

    if (m_samplePositionResetPending.exchange(false) && m_samplePosition) {
        // "No position" for the listeners. The property carries the deck's position ring, which a
        // value of another kind would replace: the ring's translator keeps its ring and only
        // tells its listeners.
        if (m_samplePositionRing)
            m_samplePosition->requestChange(State::makeDouble(-1.0), false);
        else
            m_samplePosition->setState(State::makeDouble(-1.0));
    }

    // The scratch controls' calls first: a scratch they start or stop is posted in this step.
    if (m_scratchInterface)
        m_scratchInterface->idle();

    // The modifiers hear of a scratch on the audio thread, with the block's other events.
    if (m_scratchStartPending.exchange(0) != 0)
        m_stack->eventManager().postEvent(new ScratchEvents::Start);
    if (m_scratchStopPending.exchange(0) != 0)
        m_stack->eventManager().postEvent(new ScratchEvents::Stop);
}

// ---- Scratch interface -------------------------------------------------------------------------

ScratchControlAudioInterface* TrackDeck::scratchControlAudioInterface()
{
    return m_scratchInterface.get();
}

void TrackDeck::setScratchInterface(zul::refptr<ScratchControlAudioInterface> scratchInterface)
{
    zul::refptr<ScratchControlAudioInterface> previous = m_scratchInterface;
    m_scratchInterface = std::move(scratchInterface);
    m_scratchPointer.store(m_scratchInterface.get(), std::memory_order_release);
    // A block that started before the store may still use the previous interface: wait until it
    // has ended (blocks are short and never wait for this thread).
    const uint64_t sequence = m_blockSequence.load();
    if (sequence % 2 != 0) {
        while (m_blockSequence.load() == sequence)
            QThread::yieldCurrentThread();
    }
    // Dropping the last reference hands the previous interface to the garbage collector.
    previous.reset();
}

// ---- Sync --------------------------------------------------------------------------------------

double TrackDeck::currentTempo() const
{
    const PlaybackModifier* playback = m_stack->playbackModifier();
    return playback ? playback->bpm() : 0.0;
}

void TrackDeck::sync(const zul::refptr<zul::SyncInfo>& info, bool isMaster, uint32_t numSamples)
{
    syncAs(info, isMaster, numSamples);
}

void TrackDeck::postSync(const zul::refptr<zul::SyncInfo>&, bool, uint32_t)
{
    applyPendingPhaseReset();
}

void TrackDeck::provideSyncInfo(const zul::refptr<zul::SyncInfo>& info)
{
    requestMasterSyncInfo(info);
}

void TrackDeck::syncAs(const zul::refptr<zul::SyncInfo>& info, bool master, uint32_t numSamples)
{
    m_inSyncCall.store(true);
    EventManager& events = m_stack->eventManager();
    if (master) {
        m_syncAsMasterActive.store(true);
        SyncEvents::SyncAsMaster event;
        event.SyncEvents::TempoAspect::value = info ? info->tempo : currentTempo();
        event.SyncEvents::NumSamplesAspect::value = numSamples;
        events.dispatchEvent(event);
    } else {
        m_syncAsMasterActive.store(false);
        SyncEvents::SyncAsSlave event;
        event.SyncEvents::SyncInfoAspect::value = info;
        event.SyncEvents::SyncModeAspect::value = zul::SyncDefinitions::Mode(syncMode());
        event.SyncEvents::NumSamplesAspect::value = numSamples;
        events.dispatchEvent(event);
    }
    m_inSyncCall.store(false);
}

void TrackDeck::requestMasterSyncInfo(const zul::refptr<zul::SyncInfo>& info)
{
    if (!m_trackLoaded.load() || !m_trackData || !m_trackData->isAnalyzed())
        return;
    SyncEvents::RequestMasterSyncInfo event;
    event.SyncEvents::SyncInfoAspect::value = info;
    event.SyncEvents::MasterPhaseStoppedAspect::value = isPhaseStopped();
    m_stack->eventManager().dispatchEvent(event);
}

void TrackDeck::resetPhaseTo(double phase)
{
    SyncEvents::ResetPhaseTo event;
    event.SyncEvents::PhaseAspect::value = phase;
    m_stack->eventManager().dispatchEvent(event);
}

void TrackDeck::applyPendingPhaseReset()
{
    if (!m_phaseResetPending.exchange(false))
        return;
    SyncEvents::RequestPhaseReset event(m_stack->position());
    m_stack->eventManager().dispatchEvent(event);
}

EventManager& TrackDeck::eventManager()
{
    return m_stack->eventManager();
}

// ---- Handlers (audio thread) -------------------------------------------------------------------

void TrackDeck::onRequestSwitchToTempoSync(SyncEvents::RequestSwitchToTempoSync&)
{
    // Taken up by the deck's sync control.
    m_tempoSyncRequested.store(true);
    if (DeckSyncControlInjection* sync = m_deckSyncInjection.load()) {
        sync->requestTempoSync();
        sync->requestDisableMaster(false); // kept only while another synced deck plays
    }
}

void TrackDeck::onRequestDisableMaster(SyncEvents::RequestDisableMaster& event)
{
    m_disableMasterRequested.store(event.value);
    if (DeckSyncControlInjection* sync = m_deckSyncInjection.load())
        sync->requestDisableMaster(event.value);
}

void TrackDeck::onRequestPhaseReset(SyncEvents::RequestPhaseReset& event)
{
    if (std::isfinite(event.value))
        requestPhaseReset(event.value);
}

void TrackDeck::onLoad(TrackDeckEvents::Load& event)
{
    // The previous reader and track data leave with the event and are released when the idle
    // thread completes and deletes it, never here.
    std::swap(event.reader, m_reader);
    m_trackData.swap(event.trackData);
    if (!m_reader)
        m_reader = DummyBeatAudioReader::shared(); // never without a reader
    event.done = true;

    // The load worker took the grid from the track data off this thread; it stays in the event.
    StackEvents::Start start;
    start.beatGrid = event.beatGrid;
    start.reader = m_reader;
    m_stack->eventManager().dispatchEvent(start);
    m_trackLoaded.store(true);
}

void TrackDeck::onUnLoad(TrackDeckEvents::UnLoad& event)
{
    StackEvents::Stop stop;
    m_stack->eventManager().dispatchEvent(stop);

    std::swap(event.reader, m_reader);
    m_trackData.swap(event.trackData);
    if (!m_reader)
        m_reader = DummyBeatAudioReader::shared();
    event.done = true;

    m_stack->setBeatGrid(nullptr);
    m_stack->setReader(m_reader);
    std::fill(std::begin(m_outputFrame), std::end(m_outputFrame), 0.0f);
    m_sliceLoopActive.store(false);
    m_trackLoaded.store(false);
}

void TrackDeck::onStackJump(StackEvents::Jump&)
{
    m_jumped = true;
}

void TrackDeck::onResetMasterPhase(SyncEvents::ResetMasterPhase&)
{
    if (m_processing.load() || m_syncAsMasterActive.load()) {
        m_phaseResetPending.store(true);
        return;
    }
    SyncEvents::RequestPhaseReset request(m_stack->position());
    m_stack->eventManager().dispatchEvent(request);
}

void TrackDeck::onTransportRunningChanged(SyncEvents::TransportRunningChanged& event)
{
    setPhaseStopped(!event.value);
}

void TrackDeck::onActiveSliceLoopChanged(SlicerEvents::ActiveSliceLoopChanged& event)
{
    m_sliceLoopActive.store(event.region.active);
}

void TrackDeck::onSlicerDeactivate(SlicerEvents::Deactivate&)
{
    m_sliceLoopActive.store(false);
}

void TrackDeck::onKeyLockActive(TimeStretchingEvents::KeyLockActive& event)
{
    if (ScratchControlAudioInterface* scratch = m_scratchPointer.load(std::memory_order_acquire))
        scratch->setKeyLock(event.keyLockActive);
}
