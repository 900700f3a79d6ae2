#include "statemap/base/refcounted.h"

#include <thread>

namespace zul {

// ---- WeakReferenceHandle ---------------------------------------------------------------------

WeakReferenceHandle::WeakReferenceHandle(const WeakReferenceHandle& other) noexcept
    : m_block(other.m_block)
{
    if (m_block)
        m_block->retainBlock();
}

WeakReferenceHandle& WeakReferenceHandle::operator=(const WeakReferenceHandle& other) noexcept
{
    if (other.m_block)
        other.m_block->retainBlock();
    WeakReferenceBlock* old = m_block;
    m_block = other.m_block;
    if (old)
        old->releaseBlock();
    return *this;
}

WeakReferenceHandle& WeakReferenceHandle::operator=(WeakReferenceHandle&& other) noexcept
{
    if (this != &other) {
        WeakReferenceBlock* old = m_block;
        m_block = other.m_block;
        other.m_block = nullptr;
        if (old)
            old->releaseBlock();
    }
    return *this;
}

WeakReferenceHandle::~WeakReferenceHandle()
{
    if (m_block)
        m_block->releaseBlock();
}

void WeakReferenceHandle::reset() noexcept
{
    WeakReferenceBlock* old = m_block;
    m_block = nullptr;
    if (old)
        old->releaseBlock();
}

// ---- WeakReferenceBlock ----------------------------------------------------------------------

void WeakReferenceBlock::lockGuard() noexcept
{
    // The guarded sections are a handful of instructions; yield now and then so that a waiter
    // never starves the holder on a busy machine.
    unsigned spins = 0;
    for (;;) {
        int32_t expected = 0;
        if (m_guard.compare_exchange_weak(expected, 1, std::memory_order_acquire))
            return;
        if (++spins % 64 == 0)
            std::this_thread::yield();
    }
}

// ---- refcounted ------------------------------------------------------------------------------

refcounted::refcounted() : m_block(new WeakReferenceBlock(this)) {}

refcounted::~refcounted()
{
    m_block->lockGuard();
    int32_t one = 1;
    m_block->alive.compare_exchange_strong(one, 0);
    m_block->object.store(nullptr);
    m_block->unlockGuard();
    m_block->releaseBlock();
}

void refcounted::retain()
{
    m_count.fetch_add(1);
}

void refcounted::release()
{
    // The direct path: the last release deletes at once. The final decrement happens inside the
    // block's guard so that no weak pointer can take a reference to the dying object.
    m_block->lockGuard();
    const int32_t before = m_count.fetch_sub(1);
    if (before == 1) {
        m_block->alive.store(0);
        m_block->object.store(nullptr);
    }
    m_block->unlockGuard();
    if (before == 1)
        delete this;
}

int32_t refcounted::incrementRefCount()
{
    return m_count.fetch_add(1);
}

int32_t refcounted::decrementRefCount()
{
    return m_count.fetch_sub(1);
}

WeakReferenceHandle refcounted::weakReferenceBlock()
{
    m_block->retainBlock();
    return WeakReferenceHandle(m_block, WeakReferenceHandle::AdoptTag{});
}

void refcounted::reviveAfterRetain() noexcept
{
    detail::reviveWeakBlock(m_block, this);
}

void refcounted::lastRelease(bool clearAlive) noexcept
{
    detail::handOverLastReference(this, clearAlive);
}

namespace detail {

void reviveWeakBlock(WeakReferenceBlock* block, Irefcounted* obj) noexcept
{
    WeakReferenceHandle handle;
    if (!block) {
        handle = obj->weakReferenceBlock();
        block = handle.block();
        if (!block)
            return;
    }
    block->lockGuard();
    if (block->object.load() != nullptr)
        block->alive.store(1);
    block->unlockGuard();
}

} // namespace detail

} // namespace zul
