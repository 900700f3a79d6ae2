#include "statemap/translators/Step.h"

#include "statemap/translators/BPCLaneTranslator.h"
#include "statemap/translators/ControllerPayload.h"
#include "statemap/tree/Property.h"

Step::Step(int index, Property* lane) : QObject(nullptr), m_index(index), m_property(lane) {}

Step::~Step() = default;

zul::refptr<BPCLaneTranslator> Step::lane() const
{
    zul::refptr<Property> property = m_property.lock();
    return property ? property->translatorAs<BPCLaneTranslator>()
                    : zul::refptr<BPCLaneTranslator>();
}

bool Step::isOn() const
{
    bool on = false;
    if (zul::refptr<BPCLaneTranslator> t = lane()) {
        const State state = t->getState();
        if (BPCLaneTranslator::isLaneState(state))
            on = state.read<int32_t>(m_index * BPCLaneTranslator::EntrySize) > 0;
    }
    m_lastOn.store(on, std::memory_order_relaxed);
    return on;
}

int Step::velocity() const
{
    int velocity = 0;
    if (zul::refptr<BPCLaneTranslator> t = lane()) {
        const State state = t->getState();
        if (BPCLaneTranslator::isLaneState(state))
            velocity = state.read<int32_t>(m_index * BPCLaneTranslator::EntrySize + 4);
    }
    m_lastVelocity.store(velocity, std::memory_order_relaxed);
    return velocity;
}

int Step::stepLenToShowStraight() const
{
    zul::refptr<BPCLaneTranslator> t = lane();
    const int length = t ? t->straightLength(m_index) : 0;
    m_lastStraight.store(length, std::memory_order_relaxed);
    return length;
}

int Step::stepLenToShowTriplet() const
{
    zul::refptr<BPCLaneTranslator> t = lane();
    const int length = t ? t->tripletLength(m_index) : 0;
    m_lastTriplet.store(length, std::memory_order_relaxed);
    return length;
}

void Step::setOn(bool on)
{
    zul::refptr<BPCLaneTranslator> t = lane();
    if (!t)
        return;
    const State state = t->getState();
    if (!BPCLaneTranslator::isLaneState(state))
        return;
    uint8_t* p = nullptr;
    State next = State::deepCopy(state, &p);
    ControllerPayload::put<int32_t>(p, m_index * BPCLaneTranslator::EntrySize, on ? 1 : 0);
    ControllerPayload::put<int32_t>(p, m_index * BPCLaneTranslator::EntrySize + 4, 127);
    t->setWholeState(next);
}

void Step::setVelocity(int velocity)
{
    zul::refptr<BPCLaneTranslator> t = lane();
    if (!t)
        return;
    const State state = t->getState();
    if (!BPCLaneTranslator::isLaneState(state))
        return;
    uint8_t* p = nullptr;
    State next = State::deepCopy(state, &p);
    ControllerPayload::put<int32_t>(p, m_index * BPCLaneTranslator::EntrySize + 4, velocity);
    t->setWholeState(next);
}

void Step::signalChanges(bool on, int velocity, int straight, int triplet)
{
    if (on != m_lastOn.load(std::memory_order_relaxed))
        emit isOnChanged();
    if (velocity != m_lastVelocity.load(std::memory_order_relaxed))
        emit velocityChanged();
    if (triplet != m_lastTriplet.load(std::memory_order_relaxed))
        emit stepLenToShowTripletChanged();
    if (straight != m_lastStraight.load(std::memory_order_relaxed))
        emit stepLenToShowStraightChanged();
}
