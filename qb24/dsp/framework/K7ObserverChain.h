// K7ObserverChain: the one observer of a module, created by the first parameter proxy attached to
// it. Parameter changes raised off the main thread only write a slot (one per parameter plus
// 'mute' and 'solo'); the module's idle pass on the main thread delivers the latest value of every
// written slot. Changes raised on the main thread and every other kind of notification reach the
// attached proxies at once, on the notifying thread. Lock-free: any thread may notify; only the
// main thread attaches, detaches and calls idle.
#pragma once

#include "dsp/framework/yqObserver.h"

#include <atomic>
#include <cstdint>
#include <memory>

class yqDSPProxy;

class K7ObserverChain : public yqObserver
{
public:
    // Slot count = the module's total parameter count + 2, every slot empty (-1).
    explicit K7ObserverChain(yqDSP* module);
    // Frees the entries (not the proxies) and the slots.
    ~K7ObserverChain() override;

    void notify(yqDSP* module, int kind, int index, float value, int a, int b) override;
    void idle() override;

    // Puts the proxy into the first free entry, or pushes a new entry at the head. A proxy that is
    // already attached is not entered twice.
    void attach(yqDSPProxy* proxy);
    // Clears the entry that holds the proxy (entries stay for reuse).
    void detach(yqDSPProxy* proxy);

    yqDSP* module() const { return m_module; }
    int slotCount() const { return m_slotCount; }
    // Number of entries in the list, free ones included.
    int entryCount() const;
    // Number of entries that hold a proxy.
    int attachedCount() const;

private:
    struct Entry
    {
        Entry* next = nullptr;
        std::atomic<yqDSPProxy*> proxy{nullptr};
    };

    // The slot of a kind-1 notification, or -1.
    int slotFor(int index) const;
    void deliver(yqDSP* module, int kind, int index, float value, int a, int b, bool immediateOnly,
                 bool skipImmediate);

    std::atomic<Entry*> m_head{nullptr};
    yqDSP* const m_module;
    const int32_t m_slotCount;
    std::atomic<uint8_t> m_dirty{0};
    std::unique_ptr<std::atomic<float>[]> m_slots;
};
