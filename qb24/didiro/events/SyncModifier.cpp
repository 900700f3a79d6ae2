#include "didiro/events/SyncModifier.h"

#include "didiro/events/EventManager.h"
#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/PositionModifierStack.h"
#include "didiro/events/SyncEvents.h"
#include "tables/LoggingCategories.h"

#include <QDebug>
#include <QLocale>
#include <QString>

#include <cmath>
#include <memory>

SyncModifier::SyncModifier(PositionModifierStack* stack, uint32_t kind)
    : PositionModifierBase(stack, kind), m_syncInfo(zul::make_ref<zul::SyncInfo>())
{
    EventManager& e = events();
    e.addHandler(this, &SyncModifier::onResetPhaseTo);
    e.addHandler(this, &SyncModifier::onUpdateSyncInfo);
    e.addHandler(this, &SyncModifier::onDirectionChange);
}

SyncModifier::~SyncModifier()
{
    EventManager& e = events();
    e.removeHandler(this, &SyncModifier::onResetPhaseTo);
    e.removeHandler(this, &SyncModifier::onUpdateSyncInfo);
    e.removeHandler(this, &SyncModifier::onDirectionChange);
}

PositionModifierSet::Factory SyncModifier::factory()
{
    return [](PositionModifierStack& stack, int) {
        return std::unique_ptr<PositionModifierBase>(new SyncModifier(&stack));
    };
}

EventManager& SyncModifier::events()
{
    return m_stack->eventManager();
}

double SyncModifier::reportedBeat(double beat, uint32_t direction)
{
    if (direction != 1)
        return beat;
    const double d = std::fmod(beat, 4.0);
    return beat - d + 4.0 - d;
}

void SyncModifier::storeBeat(double beat)
{
    if (!std::isfinite(beat)) {
        // Refused here so that nothing on the audio thread throws; reported by idle().
        m_lastRejected.store(beat, std::memory_order_relaxed);
        m_rejected.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    m_syncInfo->setCurrentBeat(beat);
}

void SyncModifier::onResetPhaseTo(SyncEvents::ResetPhaseTo& event)
{
    storeBeat(event.phase());
}

void SyncModifier::onUpdateSyncInfo(SyncEvents::UpdateSyncInfo&)
{
    // The slip-mode modifier answers its own position while it acts, else the stack's.
    const PositionModifierBase* slip = m_stack->modifier(PositionModifierStack::SlipModePlace);
    const double position = slip ? slip->shadowPosition() : m_stack->position();
    storeBeat(reportedBeat(position, direction()));
}

void SyncModifier::onDirectionChange(PlaybackEvents::DirectionChange& event)
{
    if (!event.momentary)
        setDirection(event.direction == 1 ? 1u : 0u);
}

void SyncModifier::idle()
{
    const uint64_t rejected = m_rejected.load(std::memory_order_relaxed);
    if (rejected == m_reported)
        return;
    const double value = m_lastRejected.load(std::memory_order_relaxed);
    qCCritical(lcBrellixDidiro).noquote()
        << "!!! _currentBeat is broken !!! "
        << QStringLiteral("beatphase broken: %1")
               .arg(QString::number(value, 'g', QLocale::FloatingPointShortest))
        << "(" << (rejected - m_reported) << "times )";
    m_reported = rejected;
}
