// One step of a step-sequencer lane, offered to QML so that a grid of step buttons can bind to its
// `on` and `velocity` and toggle them directly. Owned by its lane's BPCLaneTranslator; reads and
// writes go to the lane's current state. Used on the QML (idle) thread; the change signals come
// from the lane's state-changed hook on the thread that changed the lane.
#pragma once

#include "statemap/base/refcounted.h"
#include "statemap/base/weakptr.h"

#include <QtCore/QObject>

#include <atomic>

class BPCLaneTranslator;
class Property;

class Step : public QObject, public zul::refcounted
{
    Q_OBJECT
    Q_PROPERTY(bool on READ isOn WRITE setOn NOTIFY isOnChanged)
    Q_PROPERTY(int velocity READ velocity WRITE setVelocity NOTIFY velocityChanged)
    Q_PROPERTY(
        int stepLenToShowStraight READ stepLenToShowStraight NOTIFY stepLenToShowStraightChanged)
    Q_PROPERTY(
        int stepLenToShowTriplet READ stepLenToShowTriplet NOTIFY stepLenToShowTripletChanged)

public:
    // Step `index` (0..127) of the lane held by `lane` (observed weakly: the property owns the
    // translator, which owns the steps).
    Step(int index, Property* lane);
    ~Step() override;

    int index() const { return m_index; }

    // Every read also remembers the value it returns; the lane's hook signals what differs from
    // the remembered values.
    bool isOn() const;
    int velocity() const;
    int stepLenToShowStraight() const;
    int stepLenToShowTriplet() const;

    // Switches the step on (velocity 127) or off, as a new whole lane state.
    void setOn(bool on);
    // Sets the step's velocity (no range check), as a new whole lane state.
    void setVelocity(int velocity);

    // Called by the lane's state-changed hook with the fresh values of this step: emits, in this
    // order, the signals of `on`, `velocity`, the triplet length and the straight length for each
    // that differs from its last read.
    void signalChanges(bool on, int velocity, int straight, int triplet);

signals:
    void isOnChanged();
    void velocityChanged();
    void stepLenToShowStraightChanged();
    void stepLenToShowTripletChanged();

private:
    zul::refptr<BPCLaneTranslator> lane() const;

    mutable std::atomic<bool> m_lastOn{false};
    const int m_index;
    mutable std::atomic<int> m_lastVelocity{0};
    mutable std::atomic<int> m_lastStraight{1};
    mutable std::atomic<int> m_lastTriplet{1};
    zul::weakptr<Property> m_property;
};
