// Process utilities: the coarse monotonic clock, the scoped debug timer and the serial pool.
#include "app/HighPerformanceTimerDebug.h"
#include "app/SerialThreadPool.h"

#include <gtest/gtest.h>

#include <QRunnable>
#include <QThreadPool>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

// Collects the debug lines written while a scope runs.
class DebugCapture
{
public:
    DebugCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&DebugCapture::handle);
    }
    ~DebugCapture() { qInstallMessageHandler(m_previous); }
    const QStringList& lines() const { return s_lines; }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtDebugMsg)
            s_lines << text;
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

// Releases all waiting threads at once.
class StartGate
{
public:
    void wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [&] { return m_open; });
    }
    void open()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};

} // namespace

TEST(HighPerformanceTime, IsMonotonicWithCoarseNanoseconds)
{
    double previous = highPerformanceTime();
    for (int i = 0; i < 1000; ++i) {
        const double now = highPerformanceTime();
        ASSERT_GE(now, previous);
        const double seconds = std::floor(now);
        const long long nanoseconds = std::llround((now - seconds) * 1e9);
        EXPECT_EQ(nanoseconds % 65536, 0) << nanoseconds;
        previous = now;
    }
}

TEST(HighPerformanceTimerDebug, LogsOnlyWhenNamed)
{
    struct Case
    {
        QString name;
        int lines;
    };
    const Case cases[] = {{QString(), 0}, {QStringLiteral("load track"), 1}};
    for (const Case& c : cases) {
        DebugCapture capture;
        {
            HighPerformanceTimerDebug timer(c.name);
            EXPECT_EQ(timer.isEnabled(), !c.name.isEmpty());
            EXPECT_GE(timer.elapsed(), 0.0);
        }
        ASSERT_EQ(capture.lines().size(), c.lines) << c.name.toStdString();
        if (c.lines == 1) {
            const QString line = capture.lines().first();
            EXPECT_TRUE(
                line.startsWith(QStringLiteral("HighPerformanceTimerDebug() \"load track\" ")))
                << line.toStdString();
            bool isNumber = false;
            const double seconds = line.section(QLatin1Char(' '), -1).toDouble(&isNumber);
            EXPECT_TRUE(isNumber) << line.toStdString();
            EXPECT_GE(seconds, 0.0);
        }
    }
}

TEST(SerialThreadPool, RacingCallersShareOnePool)
{
    shutdownSerialThreadPool();
    StartGate gate;
    std::vector<QThreadPool*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&, i] {
            gate.wait();
            seen[i] = serialThreadPool();
        });
    }
    gate.open();
    for (auto& t : threads)
        t.join();
    const std::set<QThreadPool*> distinct(seen.begin(), seen.end());
    ASSERT_EQ(distinct.size(), 1u);
    EXPECT_EQ(*distinct.begin(), serialThreadPool());
    EXPECT_EQ(serialThreadPool()->maxThreadCount(), 1);
    shutdownSerialThreadPool();
    shutdownSerialThreadPool(); // a second shutdown finds nothing to do
}

TEST(SerialThreadPool, RunsTasksOneAfterTheOtherInOrder)
{
    QThreadPool* pool = serialThreadPool();
    std::atomic<int> running{0};
    std::atomic<int> maxRunning{0};
    std::mutex orderMutex;
    std::vector<int> order;
    const int count = 64;
    for (int i = 0; i < count; ++i) {
        pool->start(QRunnable::create([&, i] {
            const int now = ++running;
            int seenMax = maxRunning.load();
            while (now > seenMax && !maxRunning.compare_exchange_weak(seenMax, now)) {
            }
            {
                std::lock_guard<std::mutex> lock(orderMutex);
                order.push_back(i);
            }
            --running;
        }));
    }
    ASSERT_TRUE(pool->waitForDone(60000));
    EXPECT_EQ(maxRunning.load(), 1);
    ASSERT_EQ(int(order.size()), count);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(order[size_t(i)], i);
    shutdownSerialThreadPool();

    // A pool asked for after shutdown works again.
    std::atomic<bool> ran{false};
    serialThreadPool()->start(QRunnable::create([&] { ran = true; }));
    ASSERT_TRUE(serialThreadPool()->waitForDone(60000));
    EXPECT_TRUE(ran.load());
    shutdownSerialThreadPool();
}
