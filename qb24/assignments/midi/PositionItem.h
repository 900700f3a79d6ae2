// zulAssignments::Midi::PositionItem: a deck's play position for "now", interpolated between the
// position records (48 bytes each) that the deck's audio thread writes per block into the ring of
// a LockFreeRingBufferTranslator property. Scripts create it through the script root, call
// update() and read currentPosition() / currentSlipPosition(). Lives on the script thread, the
// single reader of the ring.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/State.h"

#include <QObject>

#include <functional>
#include <vector>

class LockFreeRingBuffer;
class Property;

namespace zulAssignments {
namespace Midi {

class PositionItem : public QObject
{
    Q_OBJECT

public:
    struct PositionRecord
    {
        double startPosition;
        double endPosition;
        double startSlipPosition;
        double endSlipPosition;
        double duration;
        double startTime;
    };
    static_assert(sizeof(PositionRecord) == 48, "a position record is six doubles");
    // More pending records than this are a backlog: it is dropped.
    static constexpr int kMaxPending = 100;

    PositionItem(zul::refptr<Property> property, QObject* parent = nullptr);
    ~PositionItem() override;

    // Seconds of the raw monotonic clock; replaceable for tests.
    std::function<double()> clock;

public slots:
    float currentPosition() const { return m_currentPosition; }
    float currentSlipPosition() const { return m_currentSlipPosition; }
    void update();

private:
    zul::refptr<Property> m_property;
    State m_ringState;
    LockFreeRingBuffer* m_ring = nullptr;
    float m_currentPosition = 0;
    float m_currentSlipPosition = 0;
    double m_lastEndPosition = 0;
    double m_lastEndSlipPosition = 0;
    std::vector<PositionRecord> m_pending;
};

} // namespace Midi
} // namespace zulAssignments
