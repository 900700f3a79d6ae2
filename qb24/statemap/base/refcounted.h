// Intrusive reference counting of the program's shared, long-lived objects: the counting
// interface zul::Irefcounted, its standard implementation zul::refcounted and the weak-reference
// block shared by an object and its weak pointers. Every operation may be used on any thread.
#pragma once

#include <atomic>
#include <cstdint>

namespace zul {

class refcounted;
class WeakReferenceBlock;

// A counted hold on a WeakReferenceBlock (one weak count while non-null).
class WeakReferenceHandle
{
public:
    WeakReferenceHandle() noexcept = default;
    // Takes over one weak count that the caller already holds on the block.
    struct AdoptTag
    {
    };
    WeakReferenceHandle(WeakReferenceBlock* block, AdoptTag) noexcept : m_block(block) {}
    WeakReferenceHandle(const WeakReferenceHandle& other) noexcept;
    WeakReferenceHandle(WeakReferenceHandle&& other) noexcept : m_block(other.m_block)
    {
        other.m_block = nullptr;
    }
    WeakReferenceHandle& operator=(const WeakReferenceHandle& other) noexcept;
    WeakReferenceHandle& operator=(WeakReferenceHandle&& other) noexcept;
    ~WeakReferenceHandle();

    WeakReferenceBlock* block() const noexcept { return m_block; }
    void reset() noexcept;
    void swap(WeakReferenceHandle& other) noexcept
    {
        WeakReferenceBlock* b = m_block;
        m_block = other.m_block;
        other.m_block = b;
    }

private:
    WeakReferenceBlock* m_block = nullptr;
};

// Counting interface. Classes inherit it virtually so that an object reached through several
// counted bases has exactly one count.
class Irefcounted
{
public:
    virtual ~Irefcounted() = default;

    // Count + 1.
    virtual void retain() = 0;
    // Count - 1; the last release deletes the object at once on the calling thread. zul::refptr
    // never takes this path: it hands the last reference to the garbage collector.
    virtual void release() = 0;
    // Count + 1, returns the count before.
    virtual int32_t incrementRefCount() = 0;
    // Count - 1, returns the count before; never deletes.
    virtual int32_t decrementRefCount() = 0;
    // The object's weak-reference block, with its weak count raised by one for the handle.
    virtual WeakReferenceHandle weakReferenceBlock() = 0;
    // The standard implementation behind this interface, or null for a custom one. Lets the
    // owning pointers count without virtual calls.
    virtual refcounted* standardRefcounted() noexcept { return nullptr; }
};

// Block on the heap shared by an object and all weak references to it. It outlives the object
// and is freed by whichever holder drops the weak count to 0.
class WeakReferenceBlock
{
public:
    explicit WeakReferenceBlock(refcounted* obj) noexcept : object(obj) {}
    WeakReferenceBlock(const WeakReferenceBlock&) = delete;
    WeakReferenceBlock& operator=(const WeakReferenceBlock&) = delete;

    // References to the block: 1 held by the object itself plus one per weak pointer or handle.
    std::atomic<int32_t> weakCount{1};
    // 1 while the object may be handed out through weak pointers.
    std::atomic<int32_t> alive{1};
    // The object; null once the object is destroyed.
    std::atomic<refcounted*> object;

    void retainBlock() noexcept { weakCount.fetch_add(1); }
    // Drops one weak count; frees the block at 0.
    void releaseBlock() noexcept
    {
        if (weakCount.fetch_sub(1) == 1)
            delete this;
    }

    // Short exclusive section that orders taking a strong reference through a weak pointer
    // against the final decrement of the count and against the alive-flag updates of the last
    // release, so that a weak pointer never hands out an object that is being destroyed.
    void lockGuard() noexcept;
    void unlockGuard() noexcept { m_guard.store(0, std::memory_order_release); }

private:
    std::atomic<int32_t> m_guard{0};
};

// Standard implementation of the counting interface. A new object has count 0 and belongs to
// nobody until the first zul::refptr takes it.
class refcounted : public virtual Irefcounted
{
public:
    refcounted();
    // Copying an object never copies its count or its block.
    refcounted(const refcounted&) : refcounted() {}
    refcounted& operator=(const refcounted&) { return *this; }
    ~refcounted() override;

    void retain() final;
    void release() final;
    int32_t incrementRefCount() final;
    int32_t decrementRefCount() final;
    WeakReferenceHandle weakReferenceBlock() final;
    refcounted* standardRefcounted() noexcept final { return this; }

    // The current number of strong references (a snapshot).
    int32_t refCount() const noexcept { return m_count.load(); }
    // The block without taking a weak count; valid while the object exists.
    WeakReferenceBlock* rawWeakReferenceBlock() const noexcept { return m_block; }

    // Used by zul::refptr. A strong reference taken by the owning pointer: count + 1 and, when
    // the object was queued for destruction after its last release, alive again.
    void retainStrong() noexcept
    {
        m_count.fetch_add(1);
        if (m_block->alive.load() == 0)
            reviveAfterRetain();
    }
    // A strong reference dropped by the owning pointer. The last one is not destroyed here but
    // handed to the garbage collector (or destroyed at once when no collector runs).
    void releaseStrong(bool clearAlive) noexcept
    {
        int32_t c = m_count.load();
        while (c != 1) {
            if (m_count.compare_exchange_weak(c, c - 1))
                return;
        }
        lastRelease(clearAlive);
    }

private:
    void reviveAfterRetain() noexcept;
    void lastRelease(bool clearAlive) noexcept;

    std::atomic<int32_t> m_count{0};
    WeakReferenceBlock* m_block;
};

namespace detail {
// Hands one strong reference the caller holds on obj, which was its last, to the garbage
// collector; without a running collector the object is destroyed at once. With clearAlive the
// weak pointers stop handing the object out first. Defined with the collector.
void handOverLastReference(Irefcounted* obj, bool clearAlive) noexcept;
// Sets the alive flag again when the object has strong references (after a revival).
void reviveWeakBlock(WeakReferenceBlock* block, Irefcounted* obj) noexcept;
} // namespace detail

} // namespace zul
