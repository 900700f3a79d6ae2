// PositionAnimationNode: the scene-graph node of a WaveFormPositionItem. Before each frame it
// takes the deck's position records out of the position property's lock-free ring and
// interpolates the play and slip positions for the frame's time; the waveform views read the
// results. Render thread (preprocess); the property is handed over during synchronisation.
#pragma once

#include "didiro/deck/TrackDeck.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/State.h"

#include <QSGNode>

#include <cstdint>
#include <vector>

class Property;
class LockFreeRingBuffer;

class PositionAnimationNode : public QSGNode
{
public:
    // The 72-byte record the deck writes for each audio block.
    using Record = TrackDeckPositionRecord;
    // Records waiting beyond this are dropped and the node jumps to the last known positions.
    static constexpr size_t kMaxQueued = 100;

    PositionAnimationNode();
    ~PositionAnimationNode() override;

    // The property whose ring carries the records (null: none); keeps a reference to it.
    void setPositionProperty(zul::refptr<Property> property);
    const zul::refptr<Property>& positionProperty() const { return m_property; }

    void preprocess() override;
    // One preprocess step at `now` (seconds of the raw monotonic clock).
    void advance(double now);
    // Seconds of the raw monotonic clock, in steps of 65,536 ns as the deck stamps its records.
    static double monotonicRawSeconds();

    float position = 0.0f;
    float secondaryPosition = 0.0f;
    bool slipActive = false;
    bool inSliceAction = false;
    bool loopRollActive = false;
    float loopRollStart = 0.0f;
    float loopRollEnd = 0.0f;

private:
    void showLastEnd();
    void takeFlags(const Record& record);

    zul::refptr<Property> m_property;
    // A copy of the ring's State keeps the ring alive while it is read.
    State m_ringState;
    LockFreeRingBuffer* m_ring = nullptr;
    std::vector<Record> m_queue;
    double m_lastEndPosition = 0.0;
    double m_lastEndSlipPosition = 0.0;
};
