#include "views/PositionAnimationNode.h"

#include "statemap/translators/LockFreeRingBuffer.h"
#include "statemap/translators/LockFreeRingBufferTranslator.h"
#include "statemap/tree/Property.h"

#include <ctime>

PositionAnimationNode::PositionAnimationNode()
{
    setFlag(QSGNode::UsePreprocess);
}

PositionAnimationNode::~PositionAnimationNode() = default;

void PositionAnimationNode::setPositionProperty(zul::refptr<Property> property)
{
    m_property = std::move(property);
    m_ring = nullptr;
    m_ringState = State();
    m_queue.clear();
}

double PositionAnimationNode::monotonicRawSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &now);
    const int64_t nanoseconds = (int64_t(now.tv_sec) * 1000000000 + now.tv_nsec) & ~int64_t(65535);
    return double(nanoseconds) * 1e-9;
}

void PositionAnimationNode::preprocess()
{
    advance(monotonicRawSeconds());
}

void PositionAnimationNode::showLastEnd()
{
    position = float(m_lastEndPosition);
    secondaryPosition = float(m_lastEndSlipPosition);
}

void PositionAnimationNode::takeFlags(const Record& record)
{
    loopRollActive = record.loopRollActive != 0;
    loopRollStart = float(record.loopRollStart);
    loopRollEnd = float(record.loopRollEnd);
    slipActive = record.slipModeActive != 0;
    inSliceAction = record.sliceLoopActive != 0;
}

void PositionAnimationNode::advance(double now)
{
    if (!m_property || !m_property->translatorAs<LockFreeRingBufferTranslator>())
        return;
    if (!m_ring) {
        // The producer attaches the ring when the deck is built; until then there is nothing.
        m_ringState = m_property->getState();
        m_ring = LockFreeRingBuffer::fromState(m_ringState);
        if (!m_ring)
            return;
    }
    Record record;
    while (m_ring->read(&record, sizeof record)) {
        if (m_queue.size() > kMaxQueued) {
            // A stalled display: drop what waited and start again from the last known place.
            m_queue.clear();
            showLastEnd();
            return;
        }
        m_queue.push_back(record);
    }
    if (m_queue.empty()) {
        showLastEnd();
        return;
    }
    bool current = false;
    for (const Record& r : m_queue) {
        if (r.clockSeconds <= now && now <= r.clockSeconds + r.blockSeconds) {
            const double t = r.blockSeconds > 0.0 ? (now - r.clockSeconds) / r.blockSeconds
                                                     : 1.0;
            position = float(t * r.endPosition + (1.0 - t) * r.startPosition);
            secondaryPosition = float(t * r.slipEndPosition + (1.0 - t) * r.slipStartPosition);
            takeFlags(r);
            current = true;
            break;
        }
        m_lastEndPosition = r.endPosition;
        m_lastEndSlipPosition = r.slipEndPosition;
    }
    if (!current) {
        takeFlags(m_queue.back());
        showLastEnd();
    }
    // Records before the newest whose time has passed are done with.
    size_t done = 0;
    while (done + 1 < m_queue.size() &&
           m_queue[done].clockSeconds + m_queue[done].blockSeconds < now)
        ++done;
    m_queue.erase(m_queue.begin(), m_queue.begin() + long(done));
}
