#include "didiro/deckparts/ScratchControlBase.h"

#include "statemap/translators/ExternalControllerTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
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
    m_connected.store(bool(m_connection), std::memory_order_release);
    return true;
}

bool ScratchControlBase::tryAcquireConnection()
{
    if (m_connected.load(std::memory_order_acquire))
        return true;
    if (!m_registry)
        return false;
    std::unique_lock<std::mutex> own(m_connectionMutex, std::try_to_lock);
    if (!own.owns_lock())
        return false;
    std::unique_lock<std::mutex> lock(m_registry->m_mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    const ScratchControlBase* holder = m_registry->m_holder.get();
    if (holder && holder != this)
        return false;
    if (!m_registry->m_receiver)
        return false;
    // Takes a reference only: the receiver was counted up by the registry, so nothing is freed
    // on this thread.
    m_connection = m_registry->m_receiver;
    m_registry->m_holder = this;
    m_connected.store(true, std::memory_order_release);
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
        m_connected.store(false, std::memory_order_release);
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

ScratchControlBase::Change ScratchControlBase::classify(int previous, int state)
{
    if (state == previous)
        return Change::Refused;
    const bool previousIsScratch =
        previous == Scratch || previous == ScratchVariant7 || previous == ScratchVariant8;
    const bool nextIsScratch =
        state == Scratch || state == ScratchVariant7 || state == ScratchVariant8;
    // The scratch variants switch among each other without telling the deck.
    if (previousIsScratch && nextIsScratch)
        return Change::Silent;
    // A scratch ends only by going idle.
    if (previous == Scratch && state != Idle)
        return Change::Refused;
    return Change::Calls;
}

void ScratchControlBase::setState(int state)
{
    // Calls the audio thread asked for come first, in their order.
    applyPendingTransitions();
    const int previous = m_state.load();
    zul::refptr<ScratchReceiver> receiver;
    {
        std::lock_guard<std::mutex> own(m_connectionMutex);
        receiver = m_connection;
    }
    if (!receiver)
        return;
    const Change change = classify(previous, state);
    if (change == Change::Refused)
        return;
    if (change == Change::Calls) {
        endState(*receiver, previous);
        beginState(*receiver, state, previous);
    }
    m_state.store(state);
    if (state == Idle) {
        dropConnectionIfHolder();
        reinitialise();
    }
}

void ScratchControlBase::setStateFromAudio(int state)
{
    if (!m_connected.load(std::memory_order_acquire))
        return;
    const int previous = m_state.load(std::memory_order_relaxed);
    const Change change = classify(previous, state);
    if (change == Change::Refused)
        return;
    m_state.store(state);
    if (change == Change::Calls || state == Idle) {
        const uint32_t tail = m_pendingTail.load(std::memory_order_relaxed);
        if (tail - m_pendingHead.load(std::memory_order_acquire) < kPendingCapacity) {
            m_pending[tail % kPendingCapacity] =
                PendingTransition{static_cast<int16_t>(previous), static_cast<int16_t>(state),
                                  change == Change::Calls};
            m_pendingTail.store(tail + 1, std::memory_order_release);
        } else {
            m_droppedTransitions.fetch_add(1);
        }
    }
    if (state == Idle)
        reinitialiseFromAudio();
}

void ScratchControlBase::requestNudge(double factor)
{
    m_nudgeFactor.store(factor, std::memory_order_relaxed);
    m_nudgePending.store(true, std::memory_order_release);
}

int ScratchControlBase::applyPendingTransitions()
{
    const uint32_t tail = m_pendingTail.load(std::memory_order_acquire);
    uint32_t head = m_pendingHead.load(std::memory_order_relaxed);
    const bool nudge = m_nudgePending.exchange(false, std::memory_order_acquire);
    const bool release = m_releaseRequested.exchange(false, std::memory_order_acquire);
    if (head == tail && !nudge && !release)
        return 0;
    zul::refptr<ScratchReceiver> receiver;
    {
        std::lock_guard<std::mutex> own(m_connectionMutex);
        receiver = m_connection;
    }
    int calls = 0;
    for (; head != tail; ++head) {
        const PendingTransition t = m_pending[head % kPendingCapacity];
        if (receiver && t.calls) {
            endState(*receiver, t.previous);
            beginState(*receiver, t.next, t.previous);
            ++calls;
        }
    }
    m_pendingHead.store(head, std::memory_order_release);
    if (receiver && nudge && m_state.load() == Nudge) {
        receiver->setNudge(m_nudgeFactor.load(std::memory_order_relaxed));
        ++calls;
    }
    // The audio thread went idle: the connection goes back unless it has moved on since or
    // input that it has not taken yet waits.
    if (m_state.load() == Idle && m_pendingTail.load(std::memory_order_acquire) == tail &&
        !hasPendingInput())
        dropConnectionIfHolder();
    return calls;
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

bool ScratchControlBase::isOn(Property* property)
{
    zul::refptr<Translator> translator = property ? property->translator() : nullptr;
    if (auto* twoState = dynamic_cast<TwoStateTranslator*>(translator.get()))
        return twoState->state();
    auto* external = dynamic_cast<ExternalControllerTranslator*>(translator.get());
    return external && external->value() > 0.5f;
}

double ScratchControlBase::unnormalized(Property* property, double fallback)
{
    zul::refptr<Translator> translator = property ? property->translator() : nullptr;
    auto* external = dynamic_cast<ExternalControllerTranslator*>(translator.get());
    if (!external)
        return fallback;
    const double value = external->unnormalized();
    return std::isfinite(value) ? value : fallback;
}

void ScratchControlBase::setOn(const zul::refptr<Property>& property, bool on)
{
    zul::refptr<TwoStateTranslator> t =
        property ? property->translatorAs<TwoStateTranslator>() : nullptr;
    if (t && t->state() != on)
        t->setState(on);
}
