// zul::ShutdownWaits: the waits of the program's shutdown for its workers (threads, thread pools),
// each with a time limit. A worker still running at the limit is reported and left running: it
// is never destroyed while it runs, and the program ends without the destructors that would wait
// for it again (see workersLeftRunning()). A worker blocked for good (a file that never answers)
// thus cannot keep the player from quitting. Called on the thread that shuts the owner down.
#pragma once

class QThread;
class QThreadPool;

namespace zul {

class ShutdownWaits
{
public:
    // Time limit of one wait, in milliseconds (10 s unless set; at least 1).
    static int limitMs();
    static void setLimitMs(int ms);

    // Waits for the thread to end; false (reported, counted) when it still runs at the limit.
    static bool waitForThread(QThread& thread, const char* what);
    // Waits until the pool's threads are idle; false (reported, counted) when a task still runs.
    static bool waitForPool(QThreadPool& pool, const char* what);
    // Counts a worker left running, reported as `what`.
    static void noteLeftRunning(const char* what);
    // Workers left running so far in this process.
    static int workersLeftRunning();
};

} // namespace zul
