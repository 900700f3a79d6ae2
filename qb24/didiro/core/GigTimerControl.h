// GigTimerControl: the unit's set timer (node "GigTimer" under "/Didiro"). The performer enters a
// time in "TimeValue" ("hh:mm"); "StartTimer" counts that duration down, "EndTimer" counts down
// to that time of day, "ResetTimer" stops and clears. While counting, "TimeValue" shows the
// remaining time, "IsFlashing" goes on in the last second and the display then counts the
// overtime up. Built on the idle thread, where its 100 ms timer runs; the property reactions run
// on the thread that set the property and hand the timer's start and stop to the idle thread.
#pragma once

#include "statemap/tree/RefcountedStateNode.h"

#include <QString>

#include <cstdint>
#include <functional>

class QTimer;
class StateMap;

class GigTimerControl : public RefcountedStateNode
{
public:
    // The clock: milliseconds since the epoch (the system clock unless a test sets another).
    using Clock = std::function<int64_t()>;

    GigTimerControl(StateNode* parent, StateMap* stateMap, Clock clock = Clock());
    ~GigTimerControl() override;

    // "hh:mm:ss" of the absolute values, each at least two digits.
    static QString formatTime(int64_t hours, int64_t minutes, int64_t seconds);
    bool isTimerRunning() const;
    int64_t endTime() const { return m_endTime; }

    void stateChanged(Property* property) override;

    // Every 100 ms while counting: the display shows the distance to the end.
    void timeUpdate();

private:
    void onStart();
    void onEnd();
    void onReset();
    void onTimeValue();
    void startTimer();
    void stopTimer();
    bool isOn(const zul::refptr<Property>& property) const;
    void setOn(const zul::refptr<Property>& property, bool on);
    QString timeValue() const;
    void setTimeValue(const QString& text);

    Clock m_clock;
    QTimer* m_timer; // lives on the idle thread; deleted there after the control
    zul::refptr<Property> m_start, m_end, m_reset, m_timeValue, m_isEditing, m_isCounting,
        m_isFlashing;
    int64_t m_now = 0;
    int64_t m_startTime = 0;
    int64_t m_endTime = 0;
    bool m_normalising = false;
};
