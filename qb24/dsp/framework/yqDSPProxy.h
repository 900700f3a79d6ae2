// yqDSPProxy: links one downstream observer (typically a user-interface wrapper) to a module's
// observer chain, creating the chain on first use, and forwards what the chain delivers. Attached,
// retargeted and detached on the main thread; notify may run on any thread.
#pragma once

#include "dsp/framework/yqObserver.h"

#include <atomic>

class K7ObserverChain;

class yqDSPProxy : public yqObserver
{
public:
    // Neither target nor downstream unless given; nothing is attached yet.
    explicit yqDSPProxy(yqDSP* target = nullptr, yqObserver* downstream = nullptr);
    // Detaches from the target's chain (when the target still exists).
    ~yqDSPProxy() override;

    // Enters this proxy into the target's chain, creating the chain when the target has no
    // observer yet. Nothing without a target (or when the target's observer is not a chain).
    void attachToDsp();
    // Retargeting: nothing when `target` is the current one; otherwise detaches from the old
    // target's chain, stores the new target and attaches to it.
    void setTarget(yqDSP* target);
    yqDSP* target() const { return m_target.load(std::memory_order_acquire); }
    // The observer that receives the forwarded notifications (not owned; may be null).
    void setDownstream(yqObserver* downstream)
    {
        m_downstream.store(downstream, std::memory_order_release);
    }
    yqObserver* downstream() const { return m_downstream.load(std::memory_order_acquire); }

    // Passes notifications of the target on to the downstream; a kind-0 notification (module
    // going away) then clears the target.
    void notify(yqDSP* module, int kind, int index, float value, int a, int b) override;
    // Passes the call on to the downstream.
    void idle() override;

private:
    void detachFromDsp();
    static K7ObserverChain* chainOf(yqDSP* module);

    std::atomic<yqDSP*> m_target;
    std::atomic<yqObserver*> m_downstream;
};
