#include "statemap/base/ShutdownWaits.h"

#include "tables/LoggingCategories.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>

#include <algorithm>
#include <atomic>

namespace zul {

namespace {
std::atomic<int> g_limitMs{10000};
std::atomic<int> g_leftRunning{0};
} // namespace

int ShutdownWaits::limitMs()
{
    return g_limitMs.load();
}

void ShutdownWaits::setLimitMs(int ms)
{
    g_limitMs.store(std::max(1, ms));
}

bool ShutdownWaits::waitForThread(QThread& thread, const char* what)
{
    if (thread.wait(static_cast<unsigned long>(limitMs())))
        return true;
    noteLeftRunning(what);
    return false;
}

bool ShutdownWaits::waitForPool(QThreadPool& pool, const char* what)
{
    if (pool.waitForDone(limitMs()))
        return true;
    noteLeftRunning(what);
    return false;
}

void ShutdownWaits::noteLeftRunning(const char* what)
{
    g_leftRunning.fetch_add(1);
    qCCritical(lcBrellix) << what << "did not end within" << limitMs()
                          << "ms of the shutdown; it is left running";
}

int ShutdownWaits::workersLeftRunning()
{
    return g_leftRunning.load();
}

} // namespace zul
