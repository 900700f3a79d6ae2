#include "statemap/bridges/FreezeDetectorProbe.h"

#include <QThread>
#include <QTimer>

namespace zulFreezeDetector {

namespace {
constexpr int PingIntervalMs = 1000;
constexpr int ProbeTaskPriority = 1000;
} // namespace

Probe::Probe(int timeoutMs) : m_timeout(timeoutMs) {}

TimerProbe::TimerProbe(int timeoutMs) : Probe(timeoutMs), m_timer(new QTimer(this))
{
    m_timer->setInterval(PingIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &TimerProbe::onTimer);
}

void TimerProbe::onTimer()
{
    ping();
}

ThreadPoolProbe::ThreadPoolProbe(QThreadPool* pool, int timeoutMs)
    : Probe(timeoutMs), m_timer(new QTimer(this)), m_pool(pool)
{
    m_timer->setInterval(PingIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &ThreadPoolProbe::onTriggerPing);
}

void ThreadPoolProbe::onTriggerPing()
{
    QThreadPool* pool = m_pool.data();
    if (!pool)
        return;
    const std::weak_ptr<Probe> self = weak_from_this();
    const int tasks = pool->maxThreadCount();
    for (int i = 0; i < tasks; ++i)
        pool->start(new ProbeTask(self), ProbeTaskPriority);
}

void ProbeTask::run()
{
    if (std::shared_ptr<Probe> probe = m_probe.lock())
        probe->ping();
}

namespace detail {

void deleteProbe(Probe* probe)
{
    // The probe and its timer belong to the creating thread; the last owner may be elsewhere.
    if (probe->thread() == QThread::currentThread())
        delete probe;
    else
        probe->deleteLater();
}

} // namespace detail

} // namespace zulFreezeDetector
