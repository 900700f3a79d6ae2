#include "statemap/base/TaskQueue.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace zul {

struct TaskQueue::State
{
    std::mutex mutex;
    std::condition_variable idle;
    std::deque<Task> tasks;
    // A run owns the queue: a task is running or the follow-up run after it is pending. While
    // set, new tasks wait for that run instead of starting a second, concurrent one.
    bool active = false;
    // A task is executing, on the thread runner.
    bool running = false;
    std::thread::id runner;
    // The owning TaskQueue is gone.
    bool closed = false;
};

namespace {

// Takes the front task and runs it; the caller has set active. Holds its own reference to the
// state: the task may destroy the TaskQueue. After the task a follow-up run
// goes to the global thread pool; it takes the next task or, with none left, ends the run.
void runNext(std::shared_ptr<TaskQueue::State> s)
{
    TaskQueue::Task task;
    {
        std::lock_guard<std::mutex> lock(s->mutex);
        if (s->closed || s->tasks.empty()) {
            s->active = false;
            s->idle.notify_all();
            return;
        }
        task = std::move(s->tasks.front());
        s->tasks.pop_front();
        s->running = true;
        s->runner = std::this_thread::get_id();
    }

    struct FollowUp
    {
        const std::shared_ptr<TaskQueue::State>& s;
        ~FollowUp()
        {
            {
                std::lock_guard<std::mutex> lock(s->mutex);
                s->running = false;
                s->runner = std::thread::id();
                s->idle.notify_all();
            }
            std::shared_ptr<TaskQueue::State> keep = s;
            QtConcurrent::run(QThreadPool::globalInstance(), [keep] { runNext(keep); });
        }
    } followUp{s};

    // Captures of the task are destroyed before the follow-up is started.
    std::function<void()> work = std::move(task.work);
    task = TaskQueue::Task();
    struct DropWork
    {
        std::function<void()>& w;
        ~DropWork() { w = nullptr; }
    } dropWork{work};
    work();
}

} // namespace

TaskQueue::TaskQueue() : m_state(std::make_shared<State>()) {}

TaskQueue::~TaskQueue()
{
    std::deque<Task> dropped;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->closed = true;
        dropped.swap(m_state->tasks);
    }
    dropped.clear();
    std::unique_lock<std::mutex> lock(m_state->mutex);
    // A task that destroys its own queue does not wait for itself.
    m_state->idle.wait(lock, [this] {
        return !m_state->running || m_state->runner == std::this_thread::get_id();
    });
}

void TaskQueue::enqueue(void* owner, std::function<void()> work)
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->tasks.push_back(Task{owner, std::move(work)});
        if (m_state->active)
            return;
        m_state->active = true;
    }
    runNext(m_state);
}

void TaskQueue::processNext()
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (m_state->active || m_state->tasks.empty())
            return;
        m_state->active = true;
    }
    runNext(m_state);
}

std::size_t TaskQueue::pendingCount() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->tasks.size();
}

} // namespace zul
