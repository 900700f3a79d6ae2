#include "didiro/deck/MuteFadeOutModifier.h"

#include "didiro/events/MuteFadeOutEvents.h"
#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/PositionModifierStack.h"

MuteFadeOutModifier::MuteFadeOutModifier(PositionModifierStack* stack)
    : PositionModifierBase(stack, MuteFadeOutKind)
{
    EventManager& events = m_stack->eventManager();
    events.addHandler(this, &MuteFadeOutModifier::onPlay);
    events.addHandler(this, &MuteFadeOutModifier::onStop);
    events.addHandler(this, &MuteFadeOutModifier::onStopImmediately);
}

MuteFadeOutModifier::~MuteFadeOutModifier()
{
    EventManager& events = m_stack->eventManager();
    events.removeHandler(this, &MuteFadeOutModifier::onPlay);
    events.removeHandler(this, &MuteFadeOutModifier::onStop);
    events.removeHandler(this, &MuteFadeOutModifier::onStopImmediately);
}

void MuteFadeOutModifier::process(const double&)
{
    if (m_fadeCounter > m_fadeLength)
        return;
    if (m_fadeCounter == m_fadeLength) {
        MuteFadeOutEvents::Stop stop;
        m_stack->eventManager().dispatchEvent(stop);
    }
    ++m_fadeCounter;
}

void MuteFadeOutModifier::startCounting()
{
    const BeatAudioReaderBase* reader = m_stack->reader().get();
    uint32_t remaining = reader ? reader->fadeFramesRemaining() : 0;
    if (remaining > 0)
        --remaining;
    m_fadeLength = remaining;
    m_fadeCounter = 0;
}

void MuteFadeOutModifier::onPlay(PlaybackEvents::Play&)
{
    m_fadeCounter = m_fadeLength + 1;
}

void MuteFadeOutModifier::onStop(PlaybackEvents::Stop&)
{
    startCounting();
}

void MuteFadeOutModifier::onStopImmediately(PlaybackEvents::StopImmediately&)
{
    startCounting();
}
