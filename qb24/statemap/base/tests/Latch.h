// A countdown latch for the tests of this folder: threads count down, a waiter blocks until zero.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace basetest {

class Latch
{
public:
    explicit Latch(int count = 1) : m_count(count) {}

    void countDown()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_count > 0 && --m_count == 0)
            m_cv.notify_all();
    }
    // Waits until the count reaches zero; false after the safety timeout (a hung test).
    bool wait(std::chrono::milliseconds timeout = std::chrono::seconds(30))
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, timeout, [this] { return m_count == 0; });
    }
    void reset(int count)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_count = count;
    }
    bool isOpen()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_count == 0;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_count;
};

} // namespace basetest
