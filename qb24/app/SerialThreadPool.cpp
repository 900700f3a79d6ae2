#include "app/SerialThreadPool.h"

#include "statemap/base/ShutdownWaits.h"

#include <QThreadPool>

#include <atomic>

namespace {

std::atomic<QThreadPool*> g_serialPool{nullptr};

} // namespace

QThreadPool* serialThreadPool()
{
    if (QThreadPool* pool = g_serialPool.load(std::memory_order_acquire))
        return pool;
    auto* fresh = new QThreadPool;
    fresh->setMaxThreadCount(1);
    QThreadPool* installed = nullptr;
    if (g_serialPool.compare_exchange_strong(installed, fresh, std::memory_order_acq_rel,
                                             std::memory_order_acquire))
        return fresh;
    delete fresh; // another thread won the race
    return installed;
}

void shutdownSerialThreadPool()
{
    QThreadPool* pool = g_serialPool.exchange(nullptr, std::memory_order_acq_rel);
    if (!pool)
        return;
    // Tasks already queued are library saves: they run before the pool goes, within the limit.
    if (zul::ShutdownWaits::waitForPool(*pool, "A library task of the serial pool"))
        delete pool;
}
