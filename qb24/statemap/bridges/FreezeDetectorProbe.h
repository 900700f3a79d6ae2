// Probes of the freeze detector: a watched activity owns a probe (ProbePtr) and pings it; the
// freeze checker reports probes that were not pinged for longer than their timeout. ping() may
// be called from any thread; the bookkeeping fields belong to the checker thread. A probe lives
// in the thread that created it; timer and thread-pool probes ping from that thread's event loop.
#pragma once

#include <QtCore/QMetaType>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRunnable>
#include <QtCore/QThreadPool>

#include <atomic>
#include <cstdint>
#include <memory>

class QTimer;

namespace zulFreezeDetector {

class Probe;
// Shared ownership of a probe; registered with Qt as "ProbePtr".
using ProbePtr = std::shared_ptr<Probe>;

class Probe : public QObject, public std::enable_shared_from_this<Probe>
{
    Q_OBJECT
public:
    static constexpr int DefaultTimeoutMs = 60000;

    explicit Probe(int timeoutMs = DefaultTimeoutMs);

    // Counts one sign of life.
    void ping() { m_pingCount.fetch_add(1); }
    int pingCount() const { return m_pingCount.load(); }
    int timeoutMs() const { return m_timeout; }

    // Checker bookkeeping (checker thread only): checker clock when a new ping was last seen,
    // and the ping count seen last (-1 before the first check).
    std::int64_t lastChange = 0;
    int acknowledgedCount = -1;

    // Wraps a new probe so that its last owner deletes it on the probe's own thread.
    template <class P>
    static std::shared_ptr<P> makeShared(P* probe);

private:
    std::atomic<int> m_pingCount{0};
    const int m_timeout;
};

// Pings itself every second from the creating thread's event loop.
class TimerProbe : public Probe
{
    Q_OBJECT
public:
    explicit TimerProbe(int timeoutMs = DefaultTimeoutMs);
    QTimer* timer() const { return m_timer; }

public slots:
    void onTimer();

private:
    QTimer* m_timer;
};

// Every second queues one ping task per thread of the watched pool; a pool whose threads are all
// stuck stops pinging.
class ThreadPoolProbe : public Probe
{
    Q_OBJECT
public:
    explicit ThreadPoolProbe(QThreadPool* pool, int timeoutMs = DefaultTimeoutMs);
    QTimer* timer() const { return m_timer; }

public slots:
    void onTriggerPing();

private:
    QTimer* m_timer;
    QPointer<QThreadPool> m_pool;
};

// Pings its probe when the pool runs it (nothing when the probe is gone). Deleted by the pool.
class ProbeTask : public QRunnable
{
public:
    explicit ProbeTask(std::weak_ptr<Probe> probe) : m_probe(std::move(probe)) {}
    void run() override;

private:
    std::weak_ptr<Probe> m_probe;
};

namespace detail {
void deleteProbe(Probe* probe);
}

template <class P>
std::shared_ptr<P> Probe::makeShared(P* probe)
{
    return std::shared_ptr<P>(probe, [](P* p) { detail::deleteProbe(p); });
}

} // namespace zulFreezeDetector

Q_DECLARE_METATYPE(zulFreezeDetector::ProbePtr)
