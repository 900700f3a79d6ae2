#include "statemap/tree/Translator.h"

#include "statemap/tree/Property.h"
#include "statemap/tree/StateMap.h"

#include <sched.h>
#include <time.h>

Translator::Translator(Property* owner)
    : QObject(nullptr), m_owner(static_cast<zul::refcounted*>(owner))
{
    registerStateMetaType();
}

Translator::~Translator() = default;

void Translator::lockState() const noexcept
{
    // Bounded spin, then yield, then alternate yields with 1 microsecond sleeps: readers on the
    // audio and MIDI threads make no system call in the common case.
    for (unsigned attempt = 0;; ++attempt) {
        if (m_stateLock.exchange(1, std::memory_order_acquire) == 0)
            return;
        if (attempt < 4)
            continue;
        if (attempt < 32 || (attempt & 1u)) {
            sched_yield();
        } else {
            timespec ts{0, 1000};
            nanosleep(&ts, nullptr);
        }
    }
}

State Translator::getState() const
{
    lockState();
    State copy(m_state);
    unlockState();
    return copy;
}

void Translator::replaceState(const State& state)
{
    State old;
    lockState();
    old = std::move(m_state);
    m_state = state;
    unlockState();
    // `old` releases its payload share here, outside the lock.
}

int32_t Translator::getType() const
{
    lockState();
    const int32_t type = m_state.type();
    unlockState();
    return type;
}

zul::refptr<Property> Translator::owner() const
{
    zul::refptr<zul::refcounted> property = m_owner.lock();
    return zul::refptr<Property>(static_cast<Property*>(property.detach()), zul::adoptRef);
}

zul::refptr<StateMap> Translator::stateMap() const
{
    zul::refptr<Property> property = owner();
    return property ? property->stateMap() : zul::refptr<StateMap>();
}

State Translator::applyRequest(const State& current, const State&)
{
    return current;
}

void Translator::setWholeState(const State& state)
{
    zul::refptr<Property> property = owner();
    if (!property)
        return;
    if (zul::refptr<StateMap> map = property->stateMap())
        map->onPropertyChanged(property.get(), state);
}

void Translator::sendRequest(const State& request)
{
    zul::refptr<Property> property = owner();
    if (!property)
        return;
    if (zul::refptr<StateMap> map = property->stateMap())
        map->onStateRequested(property.get(), request);
}

bool Translator::isCombinable(const State&, const State&) const
{
    return false;
}

QString Translator::toString() const
{
    return QString();
}

void Translator::resetNonValueRelated() {}

bool Translator::signalsEnabled() const
{
    zul::refptr<StateMap> map = stateMap();
    return map && map->translatorSignals();
}

void Translator::onStateChanged()
{
    if (signalsEnabled())
        emit stateChanged();
}

void Translator::onStateRejected()
{
    if (signalsEnabled())
        emit stateRejected();
}

QString Translator::valueOf() const
{
    State state;
    if (zul::refptr<Property> property = owner())
        state = property->getState();
    return QStringLiteral("State:\n\tType: %1\n\tSize: %2").arg(state.type()).arg(state.size());
}

QString Translator::jsonRefusal(const QJsonObject&) const
{
    return QString();
}
