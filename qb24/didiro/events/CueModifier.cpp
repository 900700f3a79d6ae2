#include "didiro/events/CueModifier.h"

#include "didiro/events/CueEvents.h"
#include "didiro/events/EventManager.h"
#include "didiro/events/MuteFadeOutEvents.h"
#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/PositionModifierStack.h"
#include "didiro/events/TimeStretchingEvents.h"

#include <cmath>
#include <memory>

CueModifier::CueModifier(PositionModifierStack* stack)
    : PositionModifierBase(stack, PositionModifierBase::CueKind)
{
    // Acts through events only.
    setStepped(false);
    EventManager& e = events();
    e.addHandler(this, &CueModifier::onRequestCue);
    e.addHandler(this, &CueModifier::onTriggerCue);
    e.addHandler(this, &CueModifier::onPlayStutter);
    e.addHandler(this, &CueModifier::onMuteFadeOutStop);
    e.addHandler(this, &CueModifier::onPlayStateChanged);
}

CueModifier::~CueModifier()
{
    EventManager& e = events();
    e.removeHandler(this, &CueModifier::onRequestCue);
    e.removeHandler(this, &CueModifier::onTriggerCue);
    e.removeHandler(this, &CueModifier::onPlayStutter);
    e.removeHandler(this, &CueModifier::onMuteFadeOutStop);
    e.removeHandler(this, &CueModifier::onPlayStateChanged);
}

PositionModifierSet::Factory CueModifier::factory()
{
    return [](PositionModifierStack& stack, int) {
        return std::unique_ptr<PositionModifierBase>(new CueModifier(&stack));
    };
}

EventManager& CueModifier::events() const
{
    return m_stack->eventManager();
}

void CueModifier::reset()
{
    m_pendingCue = 0.0;
    m_cueJumpPending = false;
    m_playing = false;
    m_stopping = false;
}

void CueModifier::jumpTo(double beat)
{
    if (std::isfinite(beat))
        m_stack->jump(beat - m_stack->position(), *this);
}

void CueModifier::onRequestCue(CueEvents::RequestCue& event)
{
    if (m_cueJumpPending) {
        event.position = m_pendingCue;
        return;
    }
    double p = m_stack->position();
    const BeatQuantizer& quantizer = m_stack->quantizer();
    const double value = quantizer.value.load(std::memory_order_relaxed);
    if (value != 0.0 && quantizer.analysed.load(std::memory_order_relaxed))
        p = quantizer.quantize(p, value);
    TimeStretchingEvents::CreatePreBufferAt prebuffer(p, CuePrebufferPurpose);
    events().sendEvent(prebuffer, EventManager::Registry::Completion);
    event.position = p;
}

void CueModifier::onTriggerCue(CueEvents::TriggerCue& event)
{
    if (m_cueJumpPending || !std::isfinite(event.value))
        return;
    if (m_playing == m_stopping) {
        jumpTo(event.value);
        return;
    }
    m_pendingCue = event.value;
    m_cueJumpPending = true;
}

void CueModifier::onPlayStutter(CueEvents::PlayStutter& event)
{
    jumpTo(event.value);
}

void CueModifier::onMuteFadeOutStop(MuteFadeOutEvents::Stop&)
{
    m_stopping = false;
    if (m_cueJumpPending) {
        m_cueJumpPending = false;
        jumpTo(m_pendingCue);
    }
}

void CueModifier::onPlayStateChanged(PlaybackEvents::PlayStateChanged& event)
{
    m_cueJumpPending = false;
    m_playing = event.playing;
    m_stopping = !event.playing;
}
