#include "didiro/events/RampDownModifier.h"

#include "didiro/events/CueEvents.h"
#include "didiro/events/DeckValueRefusals.h"
#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/PositionModifierStack.h"
#include "didiro/events/RampDownEvents.h"
#include "didiro/events/ScratchEvents.h"
#include "didiro/events/SeekEvents.h"

#include <cmath>

RampDownModifier::RampDownModifier(PositionModifierStack* stack)
    : PositionModifierBase(stack, RampDownKind)
{
    EventManager& e = m_stack->eventManager();
    e.addCompletionHandler(this, &RampDownModifier::onChangeRampTime);
    e.addHandler(this, &RampDownModifier::onSeekStop);
    e.addHandler(this, &RampDownModifier::onScratchStart);
    e.addHandler(this, &RampDownModifier::onScratchStop);
    e.addHandler(this, &RampDownModifier::onPlayStateChanged);
    e.addHandler(this, &RampDownModifier::onTriggerCue);
    e.addHandler(this, &RampDownModifier::onTempoChange);
    e.addHandler(this, &RampDownModifier::onDirectionChange);
    e.addHandler(this, &RampDownModifier::onCueStateChanged);
    e.addHandler(this, &RampDownModifier::onRampDownStart);
    e.addHandler(this, &RampDownModifier::onRampDownStop);
}

RampDownModifier::~RampDownModifier()
{
    EventManager& e = m_stack->eventManager();
    e.removeCompletionHandler(this, &RampDownModifier::onChangeRampTime);
    e.removeHandler(this, &RampDownModifier::onSeekStop);
    e.removeHandler(this, &RampDownModifier::onScratchStart);
    e.removeHandler(this, &RampDownModifier::onScratchStop);
    e.removeHandler(this, &RampDownModifier::onPlayStateChanged);
    e.removeHandler(this, &RampDownModifier::onTriggerCue);
    e.removeHandler(this, &RampDownModifier::onTempoChange);
    e.removeHandler(this, &RampDownModifier::onDirectionChange);
    e.removeHandler(this, &RampDownModifier::onCueStateChanged);
    e.removeHandler(this, &RampDownModifier::onRampDownStart);
    e.removeHandler(this, &RampDownModifier::onRampDownStop);
}

double RampDownModifier::decelerationFor(double speed) const
{
    const double frames = m_rampTime * m_stack->sampleRate();
    if (!(frames > 0.0) || !std::isfinite(frames))
        return 0.0;
    const double deceleration = speed / frames;
    return std::isfinite(deceleration) ? deceleration : 0.0;
}

void RampDownModifier::takePendingRampTime()
{
    const uint32_t serial = m_rampTimeSerial.load(std::memory_order_acquire);
    if (serial == m_takenRampTimeSerial)
        return;
    m_takenRampTimeSerial = serial;
    applyRampTime(m_pendingRampTime.load(std::memory_order_relaxed));
}

void RampDownModifier::applyRampTime(double seconds)
{
    m_rampTime = seconds;
    if (m_deceleration == 0.0)
        return;
    // The rest of the ramp takes the new time; no time brings the speed to 0 on the next frame.
    m_deceleration = seconds > 0.0 ? decelerationFor(m_speed) : m_speed;
    if (m_deceleration == 0.0)
        m_speed = 0.0;
}

void RampDownModifier::process(const double& position)
{
    takePendingRampTime();
    double current = position;
    if (m_playing || m_scratching || m_cueHeld) {
        m_speed = position - m_lastPosition;
        if (m_rampTime == 0.0 || !std::isfinite(m_speed)) {
            m_speed = 0.0;
            m_deceleration = 0.0;
        } else {
            m_deceleration = decelerationFor(m_speed);
        }
        resynchronise();
    } else {
        bool wanted = m_rampDownRequested;
        if (m_deceleration == 0.0) {
            m_speed = 0.0;
            current = m_stack->clampToPlayableRange(position);
        } else {
            const double next = m_speed - m_deceleration;
            m_speed = m_deceleration > 0.0 ? (next > 0.0 ? next : 0.0) : (next < 0.0 ? next : 0.0);
            current = m_stack->clampToPlayableRange(position + m_speed);
            wanted = m_speed != 0.0 || m_rampDownRequested;
            if (m_speed == 0.0)
                m_deceleration = 0.0;
        }
        if (wanted != m_inRampDownSent)
            sendInRampDown(wanted);
        m_stack->setPosition(current);
    }
    m_lastPosition = current;
}

void RampDownModifier::reset()
{
    m_lastPosition = 0.0;
    m_speed = 0.0;
    m_deceleration = 0.0;
    m_bpm = 120.0;
    m_scratching = false;
    m_playing = false;
    m_inRampDownSent = false;
    m_cueHeld = false;
    m_rampDownRequested = false;
    m_direction = 0;
}

void RampDownModifier::positionJumped(const double&, double& target,
                                      const PositionModifierBase& source)
{
    m_lastPosition = target;
    switch (source.kind()) {
    case SlipModeKind:
    case SlicerKind:
    case LoopRollKind:
    case LoopKind: return;
    default: m_deceleration = 0.0; resynchronise();
    }
}

void RampDownModifier::resynchronise()
{
    if (m_inRampDownSent != m_rampDownRequested)
        sendInRampDown(m_rampDownRequested);
}

void RampDownModifier::sendInRampDown(bool value)
{
    m_inRampDownSent = value;
    RampDownEvents::InRampDown event(value);
    m_stack->eventManager().dispatchEvent(event);
}

void RampDownModifier::onChangeRampTime(RampDownEvents::ChangeRampTime& event)
{
    const double seconds = event.rampTime;
    if (!std::isfinite(seconds) || seconds < 0.0) {
        DeckValueRefusals::post(DeckValueRefusals::BadRampValue);
        return;
    }
    m_pendingRampTime.store(seconds, std::memory_order_relaxed);
    m_rampTimeSerial.fetch_add(1, std::memory_order_release);
}

void RampDownModifier::onSeekStop(SeekEvents::SeekStop&)
{
    m_deceleration = 0.0;
    resynchronise();
}

void RampDownModifier::onScratchStart(ScratchEvents::Start&)
{
    m_scratching = true;
}

void RampDownModifier::onScratchStop(ScratchEvents::Stop&)
{
    m_scratching = false;
    m_deceleration = 0.0;
    resynchronise();
}

void RampDownModifier::onPlayStateChanged(PlaybackEvents::PlayStateChanged& event)
{
    m_playing = event.playing;
}

void RampDownModifier::onTriggerCue(CueEvents::TriggerCue&)
{
    if (m_inRampDownSent)
        return;
    m_deceleration = 0.0;
    if (m_rampDownRequested)
        sendInRampDown(true);
}

void RampDownModifier::onTempoChange(PlaybackEvents::TempoChange& event)
{
    const double tempo = event.value;
    if (tempo != 0.0 && m_bpm != 0.0 && std::isfinite(tempo)) {
        const double factor = tempo / m_bpm;
        m_speed *= factor;
        m_deceleration *= factor;
        m_bpm = tempo;
    } else {
        m_bpm = tempo;
        m_deceleration = 0.0;
    }
}

void RampDownModifier::onDirectionChange(PlaybackEvents::DirectionChange& event)
{
    if (event.direction == m_direction)
        return;
    m_direction = event.direction;
    m_speed = -m_speed;
    m_deceleration = -m_deceleration;
}

void RampDownModifier::onCueStateChanged(CueEvents::StateChanged& event)
{
    if (event.value == m_cueHeld)
        return;
    m_cueHeld = event.value;
    if (!m_cueHeld) {
        m_deceleration = 0.0;
        resynchronise();
    }
}

void RampDownModifier::onRampDownStart(ScratchEvents::RampDownStart&)
{
    m_rampDownRequested = true;
    if (!m_inRampDownSent)
        sendInRampDown(true);
}

void RampDownModifier::onRampDownStop(ScratchEvents::RampDownStop&)
{
    m_rampDownRequested = false;
    if (m_inRampDownSent)
        sendInRampDown(false);
}
