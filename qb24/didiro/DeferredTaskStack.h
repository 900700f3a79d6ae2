// DeferredTaskStack: a lock-free stack of calls that any thread hands to one consuming thread
// (the idle thread through the didiro idle tick, or the audio thread through the audio block).
// push is multi-producer and lock-free; run is single-consumer and runs the calls in the order
// they were pushed. Calls pushed while a run is going on wait for the next run.
#pragma once

#include <atomic>
#include <functional>

class DeferredTaskStack
{
public:
    using Task = std::function<void()>;

    DeferredTaskStack() = default;
    DeferredTaskStack(const DeferredTaskStack&) = delete;
    DeferredTaskStack& operator=(const DeferredTaskStack&) = delete;
    // Frees the calls still queued without running them.
    ~DeferredTaskStack();

    // Any thread. Allocates one node.
    void push(Task task);
    // The consuming thread. Takes the whole stack at once and runs it oldest first. A call that
    // throws (an empty call among them) is logged and the remaining calls still run; nothing
    // escapes to the caller. Returns the number of calls taken.
    int run();
    bool isEmpty() const { return m_head.load(std::memory_order_acquire) == nullptr; }

private:
    struct Node
    {
        Task task;
        Node* next = nullptr;
    };
    std::atomic<Node*> m_head{nullptr};
};
