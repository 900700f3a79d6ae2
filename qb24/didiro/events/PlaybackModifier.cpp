#include "didiro/events/PlaybackModifier.h"

#include "didiro/events/CueEvents.h"
#include "didiro/events/MuteFadeOutEvents.h"
#include "didiro/events/NudgeEvents.h"
#include "didiro/events/PlatterEvents.h"
#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/PositionModifierStack.h"
#include "didiro/events/RampDownEvents.h"
#include "didiro/events/ScratchEvents.h"

#include <QtGlobal>

#include <cmath>

PlaybackModifier::PlaybackModifier(PositionModifierStack* stack, uint32_t kind)
    : PositionModifierBase(stack, kind)
{
    EventManager& e = events();
    e.addHandler(this, &PlaybackModifier::onPlay);
    e.addHandler(this, &PlaybackModifier::onStop);
    e.addHandler(this, &PlaybackModifier::onStopImmediately);
    e.addHandler(this, &PlaybackModifier::onTriggerQuickCue);
    e.addHandler(this, &PlaybackModifier::onDirectionChange);
    e.addHandler(this, &PlaybackModifier::onTempoChange);
    e.addHandler(this, &PlaybackModifier::onTempoCorrection);
    e.addHandler(this, &PlaybackModifier::onScratchStart);
    e.addHandler(this, &PlaybackModifier::onScratchStop);
    e.addHandler(this, &PlaybackModifier::onRampUpStart);
    e.addHandler(this, &PlaybackModifier::onRampUpStop);
    e.addHandler(this, &PlaybackModifier::onRampDownStart);
    e.addHandler(this, &PlaybackModifier::onRampDownStop);
    e.addHandler(this, &PlaybackModifier::onMotorStateChange);
    e.addCompletionHandler(this, &PlaybackModifier::onChangeRampTime);
    e.addHandler(this, &PlaybackModifier::onNudgeStart);
    e.addHandler(this, &PlaybackModifier::onNudgeStop);
    e.addHandler(this, &PlaybackModifier::onNudge);
    e.addHandler(this, &PlaybackModifier::onMuteFadeOutStop);
}

PlaybackModifier::~PlaybackModifier()
{
    EventManager& e = events();
    e.removeHandler(this, &PlaybackModifier::onPlay);
    e.removeHandler(this, &PlaybackModifier::onStop);
    e.removeHandler(this, &PlaybackModifier::onStopImmediately);
    e.removeHandler(this, &PlaybackModifier::onTriggerQuickCue);
    e.removeHandler(this, &PlaybackModifier::onDirectionChange);
    e.removeHandler(this, &PlaybackModifier::onTempoChange);
    e.removeHandler(this, &PlaybackModifier::onTempoCorrection);
    e.removeHandler(this, &PlaybackModifier::onScratchStart);
    e.removeHandler(this, &PlaybackModifier::onScratchStop);
    e.removeHandler(this, &PlaybackModifier::onRampUpStart);
    e.removeHandler(this, &PlaybackModifier::onRampUpStop);
    e.removeHandler(this, &PlaybackModifier::onRampDownStart);
    e.removeHandler(this, &PlaybackModifier::onRampDownStop);
    e.removeHandler(this, &PlaybackModifier::onMotorStateChange);
    e.removeCompletionHandler(this, &PlaybackModifier::onChangeRampTime);
    e.removeHandler(this, &PlaybackModifier::onNudgeStart);
    e.removeHandler(this, &PlaybackModifier::onNudgeStop);
    e.removeHandler(this, &PlaybackModifier::onNudge);
    e.removeHandler(this, &PlaybackModifier::onMuteFadeOutStop);
}

EventManager& PlaybackModifier::events() const
{
    return m_stack->eventManager();
}

inline void PlaybackModifier::advance(const double& position)
{
    const double next = position + m_increment;
    if (Q_LIKELY(std::isfinite(next))) {
        // Inside the playable range the position is stored as it is, without the clamp's
        // arithmetic on the frame-to-frame dependency.
        if (Q_LIKELY(next >= m_stack->playableMinimum() && next <= m_stack->playableMaximum()))
            m_stack->setPosition(next);
        else
            m_stack->setPosition(m_stack->clampToPlayableRange(next));
    }
}

void PlaybackModifier::process(const double& position)
{
    if (Q_UNLIKELY(m_frameNeedsChecks)) {
        processWithChecks(position);
        return;
    }
    advance(position);
}

void PlaybackModifier::processWithChecks(const double& position)
{
    if (m_playPending) {
        const BeatAudioReaderBase* reader = m_stack->reader().get();
        if (reader && reader->isAvailableAtBeat(position)) {
            setPlaying(true);
            m_playPending = false;
            updateFrameChecks();
        }
    }
    if (m_skipNextAdvance) {
        m_skipNextAdvance = false;
        updateFrameChecks();
        return;
    }
    advance(position);
    if (m_tempoCorrection != 1.0)
        updateIncrement();
}

void PlaybackModifier::reset()
{
    m_tempoCorrection = 1.0;
    m_nudgeFactor = 1.0;
    m_increment = 0.0;
    m_playing = false;
    m_runOn = false;
    m_skipNextAdvance = false;
    m_held = false;
    m_playPending = false;
    updateFrameChecks();
    m_direction.store(0, std::memory_order_relaxed);
}

void PlaybackModifier::sampleRateChanged()
{
    updateIncrement();
}

void PlaybackModifier::jumpedTo(const double&, double&, const PositionModifierBase&)
{
    m_skipNextAdvance = true;
    updateFrameChecks();
}

bool PlaybackModifier::isPlaying() const
{
    return m_playing;
}

void PlaybackModifier::onPlay(PlaybackEvents::Play& event)
{
    const BeatAudioReaderBase* reader = m_stack->reader().get();
    const bool ready = reader && reader->isAvailableAtBeat(m_stack->position());
    if (ready || event.force) {
        setPlaying(true);
    } else {
        // Taken on: playback starts on the first frame at which the audio is there. The request
        // is reported as accepted, so that what the sender learns matches what the deck does.
        m_playPending = true;
        updateFrameChecks();
    }
    event.accepted = true;
}

void PlaybackModifier::onTempoCorrection(PlaybackEvents::TempoCorrection& event)
{
    m_tempoCorrection = event.value;
    updateFrameChecks();
    updateIncrement();
}

void PlaybackModifier::onMuteFadeOutStop(MuteFadeOutEvents::Stop&)
{
    m_runOn = false;
    updateIncrement();
}

void PlaybackModifier::setPlaying(const bool& value)
{
    if (value == m_playing)
        return;
    if (value)
        m_stack->clearEndReached();
    m_playing = value;
    m_runOn = value ? false : m_fadeOnStop;
    updateIncrement();
}

void PlaybackModifier::setHeld(const bool& value)
{
    m_held = value;
    updateIncrement();
}

double PlaybackModifier::speedPerFrame() const
{
    if (!(m_sampleRate > 0.0))
        return 0.0;
    const double speed = m_bpm * m_tempoCorrection * m_nudgeFactor / 60.0 / m_sampleRate;
    return std::isfinite(speed) ? speed : 0.0;
}

void PlaybackModifier::updateIncrement()
{
    if (m_held)
        m_increment = 0.0;
    else if (isPlaying() || m_runOn)
        m_increment = direction() == 1 ? -speedPerFrame() : speedPerFrame();
    else
        m_increment = 0.0;
}

void PlaybackModifier::setDirection(const uint32_t& direction, const bool&)
{
    if (direction == this->direction())
        return;
    m_direction.store(direction, std::memory_order_relaxed);
    updateIncrement();
}

void PlaybackModifier::onStop(PlaybackEvents::Stop& event)
{
    m_playPending = false;
    updateFrameChecks();
    m_fadeOnStop = isRampTimeSet() ? false : !isMotorEngaged();
    setPlaying(false);
    event.accepted = true;
}

void PlaybackModifier::onStopImmediately(PlaybackEvents::StopImmediately& event)
{
    m_fadeOnStop = true;
    m_playPending = false;
    updateFrameChecks();
    setPlaying(false);
    event.accepted = true;
}

void PlaybackModifier::onTriggerQuickCue(CueEvents::TriggerQuickCue&)
{
    if (m_runOn) {
        m_runOn = false;
        updateIncrement();
    }
}

void PlaybackModifier::onDirectionChange(PlaybackEvents::DirectionChange& event)
{
    setDirection(event.direction, event.momentary);
}

void PlaybackModifier::onTempoChange(PlaybackEvents::TempoChange& event)
{
    m_bpm = event.value;
    updateIncrement();
}

void PlaybackModifier::onScratchStart(ScratchEvents::Start&)
{
    setHeld(true);
}
void PlaybackModifier::onScratchStop(ScratchEvents::Stop&)
{
    setHeld(false);
}
void PlaybackModifier::onRampUpStart(ScratchEvents::RampUpStart&)
{
    setHeld(true);
}
void PlaybackModifier::onRampUpStop(ScratchEvents::RampUpStop&)
{
    setHeld(false);
}
void PlaybackModifier::onRampDownStart(ScratchEvents::RampDownStart&)
{
    setHeld(true);
}
void PlaybackModifier::onRampDownStop(ScratchEvents::RampDownStop&)
{
    setHeld(false);
}

void PlaybackModifier::onMotorStateChange(MotorStateChangeEvent& event)
{
    m_motorEngaged.store(event.value, std::memory_order_relaxed);
}

void PlaybackModifier::onChangeRampTime(RampDownEvents::ChangeRampTime& event)
{
    m_rampTimeSet.store(std::fabs(event.rampTime) > 1e-12, std::memory_order_relaxed);
}

void PlaybackModifier::onNudgeStart(NudgeEvents::Start&)
{
    m_nudgeFactor = 1.0;
}

void PlaybackModifier::onNudgeStop(NudgeEvents::Stop&)
{
    m_nudgeFactor = 1.0;
    updateIncrement();
}

void PlaybackModifier::onNudge(NudgeEvents::Nudge& event)
{
    m_nudgeFactor = event.value;
    updateIncrement();
}
