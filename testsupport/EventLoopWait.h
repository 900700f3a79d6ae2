// Waits on the test's thread for a condition that events bring about (a queued call, a future's
// answer), running the event loop meanwhile. The time limit is a safety net, not a timing
// assertion. Test thread.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace qbtest {

// Runs the event loop until `done` holds; false when it never did within timeoutMs.
inline bool processEventsUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace qbtest
