// Watches one local property for one peer unit and sends its State to that peer, at most once per
// interval when the peer asked for one. Property callbacks run on the thread that changed the
// property; the throttle timer belongs to the thread that created the watcher.
#pragma once

#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"
#include "statemap/tree/Property.h"

#include <QElapsedTimer>
#include <QMutex>

class AdapterHost;
class QTimer;

class AdapterObserver : public Property::Observer, public zul::refcounted
{
public:
    // `intervalMs` below 1: every change is sent at once. Otherwise a single-shot timer is created
    // (on the calling thread) and the interval measure starts now.
    AdapterObserver(AdapterHost* host, int intervalMs, const zul::refptr<Property>& property);
    ~AdapterObserver() override;

    int interval() const { return m_interval; }
    zul::refptr<Property> property() const { return m_property; }

    // Stops the throttle timer and cuts it off from this watcher; nothing is sent afterwards.
    void stop();

    void stateChanged(Property* property) override;

private:
    void handleChange();
    void startTimer(int ms);

    zul::weakptr<AdapterHost> m_host;
    QMutex m_mutex; // guards the measure, the timer flag and the timer pointer
    QElapsedTimer m_lastSend;
    const int m_interval;
    QTimer* m_timer = nullptr;
    bool m_timerPending = false;
    bool m_stopped = false;
    zul::refptr<Property> m_property;
};
