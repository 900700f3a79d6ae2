#include "didiro/events/MuteGuard.h"

#include "didiro/events/CueEvents.h"
#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/PositionModifierStack.h"
#include "didiro/events/RampDownEvents.h"
#include "didiro/events/ScratchEvents.h"
#include "didiro/events/TimeStretchingEvents.h"

#include <algorithm>
#include <cmath>

MuteGuard::MuteGuard(PositionModifierStack* stack) : m_stack(stack)
{
    EventManager& events = m_stack->eventManager();
    events.addHandler(this, &MuteGuard::onPlayStateChanged);
    events.addHandler(this, &MuteGuard::onScratchStart);
    events.addHandler(this, &MuteGuard::onScratchStop);
    events.addHandler(this, &MuteGuard::onCueStateChanged);
    events.addHandler(this, &MuteGuard::onInRampDown);
    events.addHandler(this, &MuteGuard::onBelowSpeedThresholdChanged);
}

MuteGuard::~MuteGuard()
{
    EventManager& events = m_stack->eventManager();
    events.removeHandler(this, &MuteGuard::onPlayStateChanged);
    events.removeHandler(this, &MuteGuard::onScratchStart);
    events.removeHandler(this, &MuteGuard::onScratchStop);
    events.removeHandler(this, &MuteGuard::onCueStateChanged);
    events.removeHandler(this, &MuteGuard::onInRampDown);
    events.removeHandler(this, &MuteGuard::onBelowSpeedThresholdChanged);
}

void MuteGuard::setReader(std::shared_ptr<BeatAudioReaderBase> reader)
{
    m_reader = std::move(reader);
    if (m_reader)
        m_reader->setMuted(m_muted);
}

void MuteGuard::resetForStart()
{
    m_moving = false;
    m_lastPosition = 0.0;
    m_playing = false;
    m_cueing = false;
    m_scratching = false;
    m_inRampDown = false;
    m_muted = true;
}

void MuteGuard::movingChanged(bool moving)
{
    m_moving = moving;
    evaluate();
}

void MuteGuard::evaluate()
{
    bool wanted;
    if (!m_playing && !m_scratching && !m_cueing && !m_inRampDown)
        wanted = true;
    else if (!m_moving)
        wanted = true;
    else if (!m_belowSpeedThreshold)
        wanted = false;
    else if (m_scratching)
        wanted = false;
    else
        wanted = !m_inRampDown; // a braking deck stays audible down to standstill
    apply(wanted);
}

void MuteGuard::apply(bool wanted)
{
    if (wanted == m_muted)
        return;
    m_muted = wanted;
    if (m_reader)
        m_reader->setMuted(wanted);
}

void MuteGuard::onPlayStateChanged(PlaybackEvents::PlayStateChanged& event)
{
    m_playing = event.playing;
    evaluate();
}

void MuteGuard::onScratchStart(ScratchEvents::Start&)
{
    m_scratching = true;
    apply(!m_moving);
}

void MuteGuard::onScratchStop(ScratchEvents::Stop&)
{
    m_scratching = false;
    evaluate();
}

void MuteGuard::onCueStateChanged(CueEvents::StateChanged& event)
{
    m_cueing = event.value;
    evaluate();
}

void MuteGuard::onInRampDown(RampDownEvents::InRampDown& event)
{
    m_inRampDown = event.value;
    evaluate();
}

void MuteGuard::onBelowSpeedThresholdChanged(
    TimeStretchingEvents::BelowSpeedThresholdChanged& event)
{
    m_belowSpeedThreshold = event.value;
    evaluate();
}
