// DelayedNotificationImpl: a DelayedNotification over one announcement (Announce(librarian,
// universal id) posts the notification, marked as coming from another unit). The first change
// starts one waiting task on Qt's global thread pool; every change until the wait is over joins
// its batch, announced in arrival order on that pool thread. Destruction wakes a waiting task,
// which then announces nothing, and waits until it has returned. `pending` and `stopping` are
// guarded by the mutex; announcements run without it, so a change arriving meanwhile starts the
// next batch.
#pragma once

#include "library/remote/DelayedNotification.h"
#include "tables/LoggingCategories.h"

#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

template <void (*Announce)(librarian::Librarian&, long long)>
class DelayedNotificationImpl : public DelayedNotification
{
public:
    explicit DelayedNotificationImpl(std::chrono::milliseconds delay = std::chrono::seconds(10))
        : m_delay(delay)
    {}
    ~DelayedNotificationImpl() override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_wake.notify_all();
        m_wake.wait(lock, [this] { return !m_workerRunning; });
        m_pending.clear();
    }

    void notify(std::shared_ptr<librarian::Librarian> librarian, long long universalId) override
    {
        if (!librarian)
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping)
            return;
        const bool first = m_pending.empty();
        m_pending.emplace_back(std::move(librarian), universalId);
        if (first && !m_workerRunning) {
            m_workerRunning = true;
            QtConcurrent::run([this] { work(); });
        }
    }

private:
    void work()
    {
        std::vector<std::pair<std::shared_ptr<librarian::Librarian>, long long>> batch;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // A steady clock: a change of the wall clock neither cuts nor stretches the wait.
            const auto until = std::chrono::steady_clock::now() + m_delay;
            m_wake.wait_until(lock, until, [this] { return m_stopping; });
            if (!m_stopping)
                batch.swap(m_pending);
        }
        if (!batch.empty()) {
            qCInfo(lcBrellixDatabase)
                << "notify remote change of" << batch.size() << "tracks at once";
            for (const auto& change : batch)
                Announce(*change.first, change.second);
        }
        batch.clear();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_workerRunning = false;
        // Changes that arrived while this batch was announced start the next one.
        if (!m_pending.empty() && !m_stopping) {
            m_workerRunning = true;
            QtConcurrent::run([this] { work(); });
        }
        m_wake.notify_all();
    }

    const std::chrono::milliseconds m_delay;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    bool m_workerRunning = false;
    std::vector<std::pair<std::shared_ptr<librarian::Librarian>, long long>> m_pending;
};
