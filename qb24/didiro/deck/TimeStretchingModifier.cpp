#include "didiro/deck/TimeStretchingModifier.h"

#include "didiro/events/CueEvents.h"
#include "didiro/events/DeckValueRefusals.h"
#include "didiro/events/LoopEvents.h"
#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/PlaybackModifier.h"
#include "didiro/events/PositionModifierStack.h"
#include "didiro/events/ScratchEvents.h"
#include "didiro/events/TimeStretchingEvents.h"
#include "didiro/stream/ElastiqueFader.h"
#include "didiro/trackdata/BeatGrid.h"

#include <algorithm>
#include <cmath>

TimeStretchingModifier::TimeStretchingModifier(PositionModifierStack* stack,
                                               ElastiqueSampleProvider* provider)
    : PositionModifierBase(stack, TimeStretchingKind), m_provider(provider)
{
    EventManager& events = m_stack->eventManager();
    events.addHandler(this, &TimeStretchingModifier::onPlayStateChanged);
    events.addHandler(this, &TimeStretchingModifier::onCueStateChanged);
    events.addHandler(this, &TimeStretchingModifier::onScratchStart);
    events.addHandler(this, &TimeStretchingModifier::onScratchStop);
    events.addHandler(this, &TimeStretchingModifier::onKeyLockActive);
    events.addHandler(this, &TimeStretchingModifier::onStartMovePaused);
    events.addHandler(this, &TimeStretchingModifier::onScratchDirectionChange);
    events.addHandler(this, &TimeStretchingModifier::onPlaybackDirectionChange);
    events.addHandler(this, &TimeStretchingModifier::onLoopChanged);
    events.addHandler(this, &TimeStretchingModifier::onPitchChanged);
    events.addCompletionHandler(this, &TimeStretchingModifier::onCreatePreBufferAt);
}

TimeStretchingModifier::~TimeStretchingModifier()
{
    EventManager& events = m_stack->eventManager();
    events.removeHandler(this, &TimeStretchingModifier::onPlayStateChanged);
    events.removeHandler(this, &TimeStretchingModifier::onCueStateChanged);
    events.removeHandler(this, &TimeStretchingModifier::onScratchStart);
    events.removeHandler(this, &TimeStretchingModifier::onScratchStop);
    events.removeHandler(this, &TimeStretchingModifier::onKeyLockActive);
    events.removeHandler(this, &TimeStretchingModifier::onStartMovePaused);
    events.removeHandler(this, &TimeStretchingModifier::onScratchDirectionChange);
    events.removeHandler(this, &TimeStretchingModifier::onPlaybackDirectionChange);
    events.removeHandler(this, &TimeStretchingModifier::onLoopChanged);
    events.removeHandler(this, &TimeStretchingModifier::onPitchChanged);
    events.removeCompletionHandler(this, &TimeStretchingModifier::onCreatePreBufferAt);
}

void TimeStretchingModifier::process(const double& position)
{
    m_control.setPosition(position);
    const zul::refptr<BeatGrid>& grid = m_stack->beatGrid();
    if (grid.get() != m_grid) {
        m_grid = grid.get();
        m_control.setBeatGrid(grid);
    }

    double ratio = 1.0;
    const PlaybackModifier* playback = m_stack->playbackModifier();
    if (playback && m_grid) {
        const double trackTempo = m_grid->bpmAtBeatPosition(position);
        ratio =
            playback->bpm() / trackTempo * playback->nudgeFactor() * playback->tempoCorrection();
    }
    if (std::isnan(ratio))
        ratio = 1.0; // a grid without tempo: play unstretched rather than at an undefined speed
    const bool below = ratio < MinimumRatio;
    ratio = std::clamp(ratio, MinimumRatio, MaximumRatio);
    if (below != m_belowSpeedThreshold) {
        m_belowSpeedThreshold = below;
        TimeStretchingEvents::BelowSpeedThresholdChanged changed(below);
        m_stack->eventManager().dispatchEvent(changed);
    }
    m_targetRatio = ratio;
    if (ratio != m_appliedRatio) {
        m_appliedRatio = ratio;
        m_control.setSpeed(ratio);
        if (m_fader)
            m_fader->requestedSpeed = ratio;
    }
}

void TimeStretchingModifier::reset()
{
    // A fresh set of transport facts; the key lock and the pitch are the deck's settings and stay.
    m_control = ElastiqueFaderControl();
    m_grid = nullptr;
    m_targetRatio = 1.0;
    m_appliedRatio = 1.0;
    m_belowSpeedThreshold = false;
}

void TimeStretchingModifier::readerChanged()
{
    const std::shared_ptr<BeatAudioReaderBase>& reader = m_stack->reader();
    m_fader = reader ? reader->timeStretcher() : nullptr;
    m_grid = m_stack->beatGrid().get();
    m_control.setChain(m_fader, m_fader ? m_provider : nullptr, m_stack->beatGrid());
    m_control.setSpeed(m_appliedRatio);
    if (m_fader) {
        m_fader->requestedSpeed = m_appliedRatio;
        applyPitch();
    }
    m_control.onKeyLockActive(m_keyLockActive);
}

void TimeStretchingModifier::prepareJump(const double& target, const PositionModifierBase& source)
{
    m_control.onJump(int(source.kind()), target);
}

void TimeStretchingModifier::detach()
{
    m_control.setChain(nullptr, nullptr, nullptr);
    m_fader.reset();
    m_provider = nullptr;
}

void TimeStretchingModifier::onCreatePreBufferAt(TimeStretchingEvents::CreatePreBufferAt& event)
{
    const int purpose = event.purpose;
    const double beat = event.beatPosition;
    if (purpose < 0 || purpose >= PrebufferPurposes || !std::isfinite(beat)) {
        DeckValueRefusals::post(DeckValueRefusals::BadPrebufferRequest);
        return;
    }
    // The beat first: the audio thread reads it only after it has seen the purpose's bit.
    m_prebufferBeats[purpose].store(beat, std::memory_order_relaxed);
    m_prebufferPending.fetch_or(uint64_t(1) << purpose, std::memory_order_release);
}

void TimeStretchingModifier::applyPrebufferRequests()
{
    if (m_prebufferPending.load(std::memory_order_relaxed) == 0)
        return;
    uint64_t pending = m_prebufferPending.exchange(0, std::memory_order_acquire);
    BeatAudioReaderBase* reader = m_stack->reader().get();
    for (int purpose = 0; pending != 0; ++purpose, pending >>= 1) {
        if ((pending & 1) != 0 && reader)
            reader->prepareAtBeat(purpose,
                                  m_prebufferBeats[purpose].load(std::memory_order_relaxed));
    }
}

void TimeStretchingModifier::applyPitch()
{
    m_appliedPitch = m_pitch;
    if (m_fader) {
        m_fader->stage().pitch = m_pitch;
        m_fader->reader().requestedPitch = float(m_pitch);
    }
}

void TimeStretchingModifier::onKeyLockActive(TimeStretchingEvents::KeyLockActive& event)
{
    m_keyLockActive = event.keyLockActive;
    m_control.onKeyLockActive(m_keyLockActive);
}

void TimeStretchingModifier::onPitchChanged(TimeStretchingEvents::PitchChanged& event)
{
    // Pitch factors that are not positive numbers are no pitch: the request is ignored.
    if (!(event.value > 0.0) || !std::isfinite(event.value))
        return;
    m_pitch = event.value;
    applyPitch();
}

void TimeStretchingModifier::onPlayStateChanged(PlaybackEvents::PlayStateChanged& event)
{
    m_control.onPlayStateChanged(event.playing);
}

void TimeStretchingModifier::onCueStateChanged(CueEvents::StateChanged& event)
{
    m_control.onCueStateChanged(event.value);
}

void TimeStretchingModifier::onScratchStart(ScratchEvents::Start&)
{
    m_control.onScratchStart(m_stack->position());
}

void TimeStretchingModifier::onScratchStop(ScratchEvents::Stop&)
{
    const PlaybackModifier* playback = m_stack->playbackModifier();
    m_control.onScratchStop(m_stack->position(), playback && playback->isPlaying());
}

void TimeStretchingModifier::onStartMovePaused(ScratchEvents::StartMovePaused&)
{
    m_control.onStartMovePaused();
}

void TimeStretchingModifier::onScratchDirectionChange(ScratchEvents::DirectionChange& event)
{
    m_control.onScratchDirectionChange(event.direction, m_stack->position());
}

void TimeStretchingModifier::onPlaybackDirectionChange(PlaybackEvents::DirectionChange& event)
{
    m_control.onPlaybackDirectionChange(event.direction, m_stack->position());
}

void TimeStretchingModifier::onLoopChanged(LoopEvents::LoopChanged& event)
{
    m_control.onLoopChanged(event.region, m_stack->position());
}
