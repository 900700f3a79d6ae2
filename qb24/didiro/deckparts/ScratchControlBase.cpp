#include "didiro/deckparts/ScratchControlBase.h"

#include "statemap/tree/Property.h"
#include "statemap/tree/StateMap.h"
#include "tables/LoggingCategories.h"

#include <QDebug>

#include <cmath>

ScratchConnectionRegistry::~ScratchConnectionRegistry() = default;

void ScratchConnectionRegistry::setReceiver(const zul::refptr<ScratchReceiver>& receiver)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_receiver = receiver;
}

zul::refptr<ScratchReceiver> ScratchConnectionRegistry::receiver() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_receiver;
}

zul::refptr<ScratchControlBase> ScratchConnectionRegistry::holder() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_holder.lock();
}

ScratchControlBase::ScratchControlBase(StateMap* map,
                                       zul::refptr<ScratchConnectionRegistry> registry)
    : m_map(map), m_registry(std::move(registry))
{}

ScratchControlBase::~ScratchControlBase() = default;

bool ScratchControlBase::holdsConnection() const
{
    std::lock_guard<std::mutex> lock(m_connectionMutex);
    return bool(m_connection);
}

bool ScratchControlBase::acquireConnection()
{
    if (!m_registry)
        return false;
    std::lock_guard<std::mutex> own(m_connectionMutex);
    if (m_connection)
        return true;
    std::lock_guard<std::mutex> lock(m_registry->m_mutex);
    const ScratchControlBase* holder = m_registry->m_holder.get();
    if (holder && holder != this)
        return false;
    m_connection = m_registry->m_receiver;
    m_registry->m_holder = this;
    return true;
}

void ScratchControlBase::dropConnectionIfHolder()
{
    zul::refptr<ScratchReceiver> previousConnection;
    {
        std::lock_guard<std::mutex> own(m_connectionMutex);
        if (!m_registry)
            return;
        std::lock_guard<std::mutex> lock(m_registry->m_mutex);
        if (m_registry->m_holder.get() != this)
            return;
        m_registry->m_holder.reset();
        // Released outside the locks.
        previousConnection.swap(m_connection);
    }
}

bool ScratchControlBase::releaseConnection()
{
    const int s = m_state.load();
    if (m_registry && m_registry->holder().get() == this) {
        if (s == Nudge || s == MovePaused || s == Scratch) {
            // Giving the connection back now would leave the deck nudging, moving or scratching.
            qCCritical(lcBrellixDidiro) << "Releasing the Scratch Connection while still in action"
                                        << "( state" << s << ")";
            return false;
        }
        dropConnectionIfHolder();
    }
    reinitialise();
    return true;
}

void ScratchControlBase::endState(ScratchReceiver& receiver, int state)
{
    switch (state) {
    case Nudge: receiver.nudgeStop(); break;
    case MovePaused: receiver.stopMovePaused(); break;
    case Interaction3:
    case Interaction4:
    case Interaction5: receiver.endInteraction(state); break;
    case Scratch:
    case ScratchVariant7:
    case ScratchVariant8: receiver.scratchStop(); break;
    case RampUp: receiver.rampUpStop(); break;
    case RampDown: receiver.rampDownStop(); break;
    default: break;
    }
}

void ScratchControlBase::beginState(ScratchReceiver& receiver, int state, int previous)
{
    switch (state) {
    case Nudge:
        // States 11 and 12 hand over to a nudge that is already running.
        if (previous != Silent11 && previous != Silent12)
            receiver.nudgeStart();
        break;
    case MovePaused: receiver.startMovePaused(); break;
    case Interaction3:
    case Interaction4:
    case Interaction5: receiver.beginInteraction(state); break;
    case Scratch: receiver.scratchStart(); break;
    case RampUp: receiver.rampUpStart(); break;
    case RampDown: receiver.rampDownStart(); break;
    default: break;
    }
}

void ScratchControlBase::setState(int state)
{
    const int previous = m_state.load();
    if (state == previous)
        return;
    zul::refptr<ScratchReceiver> receiver;
    {
        std::lock_guard<std::mutex> own(m_connectionMutex);
        receiver = m_connection;
    }
    if (!receiver)
        return;

    const bool previousIsScratch =
        previous == Scratch || previous == ScratchVariant7 || previous == ScratchVariant8;
    const bool nextIsScratch =
        state == Scratch || state == ScratchVariant7 || state == ScratchVariant8;
    if (previousIsScratch && nextIsScratch) {
        // The scratch variants switch among each other without telling the deck.
        m_state.store(state);
        return;
    }
    if (previous == Scratch && state != Idle)
        return; // a scratch ends only by going idle
    endState(*receiver, previous);
    beginState(*receiver, state, previous);
    m_state.store(state);
    if (state == Idle) {
        dropConnectionIfHolder();
        reinitialise();
    }
}

void ScratchControlBase::resetState()
{
    m_tracking.fill(0);
    m_pendingGesture = nullptr;
    setState(Idle);
}

zul::refptr<Property> ScratchControlBase::observeProperty(const std::string& path)
{
    if (!m_map)
        return {};
    return zul::refptr<Property>(m_map->getProperty(path));
}

void ScratchControlBase::setSampleRate(double rate)
{
    if (!std::isfinite(rate) || rate <= 0.0)
        return;
    m_lengthFrames = static_cast<int>(std::trunc(rate / 44100.0 * frameLengthAt44100()));
    m_sampleRate = rate;
    m_inverseSampleRate = 1.0 / rate;
    reinitialise();
}

void ScratchControlBase::reinitialise() {}
