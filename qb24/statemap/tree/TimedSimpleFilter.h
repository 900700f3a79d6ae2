// TimedSimpleFilter: a SimpleFilter whose answer goes back to a reset answer when its single-shot
// timer fires (for example: a tempo slider refuses changes for a moment, then accepts them again).
// The owner sets the answer, the reset answer and the interval and starts the timer. The timer and
// delayedReset() run on the thread the filter lives in (the idle thread); checks run anywhere.
#pragma once

#include "statemap/tree/SimpleFilter.h"

#include <QObject>

#include <atomic>

class QTimer;

class TimedSimpleFilter : public QObject, public SimpleFilter
{
    Q_OBJECT

public:
    // Answer true (everything passes), reset answer true, single-shot timer not running.
    TimedSimpleFilter();
    ~TimedSimpleFilter() override;

    bool resetAnswer() const { return m_resetAnswer.load(std::memory_order_relaxed); }
    void setResetAnswer(bool answer) { m_resetAnswer.store(answer, std::memory_order_relaxed); }

    // The single-shot timer whose timeout runs delayedReset().
    QTimer* timer() const { return m_timer; }
    void setInterval(int milliseconds);
    int interval() const;
    void start();
    void stop();
    bool isActive() const;

public slots:
    // Puts the answer back to the reset answer and emits reset().
    void delayedReset();

signals:
    void reset();

private:
    QTimer* m_timer;
    std::atomic<bool> m_resetAnswer{true};
};
