// zul::TaskQueue: a serial FIFO of owner-tagged tasks. A task pushed into an idle queue runs at
// once on the pushing thread; a task pushed while another task of the queue runs or waits is
// run later, after it, on Qt's global thread pool. Tasks never run concurrently with each other.
// enqueue may be called from any thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace zul {

class TaskQueue
{
public:
    struct Task
    {
        // Supplied by the caller and kept with the task; not interpreted by the queue.
        void* owner = nullptr;
        std::function<void()> work;
    };

    TaskQueue();
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;
    // Destroys the tasks not yet taken without running them and waits for a task that is running
    // on another thread to end. Follow-up runs still queued on the pool find nothing to do.
    ~TaskQueue();

    // Appends a task. When the queue is idle the task runs before enqueue returns, on the calling
    // thread; an exception it throws (std::bad_function_call for an empty function) reaches the
    // caller, and the queue goes on with the next task.
    void enqueue(void* owner, std::function<void()> work);

    // Runs the next waiting task on the calling thread when the queue is idle; does nothing while
    // another run owns the queue (that run takes the task).
    void processNext();

    // Tasks waiting, not counting a running one.
    std::size_t pendingCount() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace zul
