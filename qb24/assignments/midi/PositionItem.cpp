#include "assignments/midi/PositionItem.h"

#include "devices/midiInDevice.h"
#include "statemap/translators/LockFreeRingBuffer.h"
#include "statemap/translators/LockFreeRingBufferTranslator.h"
#include "statemap/tree/Property.h"

namespace zulAssignments {
namespace Midi {

PositionItem::PositionItem(zul::refptr<Property> property, QObject* parent)
    : QObject(parent), clock(&midiInDevice::currentTimestamp), m_property(std::move(property))
{
}

PositionItem::~PositionItem() = default;

void PositionItem::update()
{
    const double now = clock();
    if (!m_property || !m_property->translatorAs<LockFreeRingBufferTranslator>())
        return;
    if (!m_ring) {
        // The State shares the ring's memory: holding it keeps the ring alive.
        m_ringState = m_property->getState();
        m_ring = LockFreeRingBuffer::fromState(m_ringState);
        if (!m_ring)
            return;
    }
    PositionRecord record;
    while (m_ring->read(&record, sizeof(record))) {
        if (static_cast<int>(m_pending.size()) > kMaxPending) {
            m_pending.clear();
            m_currentPosition = static_cast<float>(m_lastEndPosition);
            m_currentSlipPosition = static_cast<float>(m_lastEndSlipPosition);
            return;
        }
        m_pending.push_back(record);
    }
    std::size_t keepFrom = 0;
    bool found = false;
    for (std::size_t i = 0; i < m_pending.size(); ++i) {
        const PositionRecord& r = m_pending[i];
        const double end = r.startTime + r.duration;
        if (end < now)
            keepFrom = i;
        if (r.startTime <= now && now <= end && r.duration > 0) {
            const double t = (now - r.startTime) / r.duration;
            m_currentPosition = static_cast<float>(t * r.endPosition + (1 - t) * r.startPosition);
            m_currentSlipPosition =
                static_cast<float>(t * r.endSlipPosition + (1 - t) * r.startSlipPosition);
            found = true;
            break;
        }
        m_lastEndPosition = r.endPosition;
        m_lastEndSlipPosition = r.endSlipPosition;
    }
    if (!found) {
        m_currentPosition = static_cast<float>(m_lastEndPosition);
        m_currentSlipPosition = static_cast<float>(m_lastEndSlipPosition);
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(keepFrom));
}

} // namespace Midi
} // namespace zulAssignments
