// ReuseAllocator<T, N>: recycles the memory of one small, frequently created class. The class's
// allocation operator takes a block from it and its release operator gives the block back; a
// freed block is handed out again (last freed first) and returns to the heap only when the
// allocator goes at exit. Requests of another size (a derived class) use the heap directly, and
// are recognised on release by their size. A thread-safe allocator locks its own mutex; the
// others must be used by one thread at a time.
#pragma once

#include "Include/Assert.h"
#include "Utilities/Storage/ArrayBuffer.h"
#include "Utilities/Threading/Mutex.h"

#include <cstddef>
#include <new>

namespace NX {

template <class T, uint32_t N>
class ReuseAllocator
{
public:
    // One block: its index in the block list, its free mark, then room for a T (aligned for T).
    struct Buf
    {
        uint32_t index;
        bool free;
        alignas(T) unsigned char payload[sizeof(T)];
    };

    explicit ReuseAllocator(bool threadSafe) : mLock(threadSafe ? new Mutex : nullptr)
    {
        mBlocks.SetCount(1);
        mBlocks.SetCount(0);
        mFree.SetCount(1);
        mFree.SetCount(0);
    }
    ReuseAllocator(const ReuseAllocator&) = delete;
    ReuseAllocator& operator=(const ReuseAllocator&) = delete;
    virtual ~ReuseAllocator()
    {
        for (int i = mBlocks.GetCount() - 1; i >= 0; --i)
            delete mBlocks[i];
        mBlocks.SetCount(0);
        mFree.SetCount(0);
        delete mLock;
    }

    void* Allocate(size_t size)
    {
        if (size != sizeof(T))
            return ::operator new(size);
        MutexLocker locker(mLock);
        uint32_t i;
        const int freeCount = mFree.GetCount();
        if (freeCount > 0) {
            i = mFree[freeCount - 1];
            mFree.SetCount(freeCount - 1);
        } else {
            i = static_cast<uint32_t>(mBlocks.GetCount());
            mBlocks.SetCount(static_cast<int>(i) + 1);
            Buf* block = new Buf;
            block->index = i;
            mBlocks[static_cast<int>(i)] = block;
        }
        NX_ASSERT(i < static_cast<uint32_t>(mBlocks.GetCount()),
                  "_Build/../Utilities/Storage/ReuseAllocator", 70);
        Buf* block = mBlocks[static_cast<int>(i)];
        block->free = false;
        return PayloadOf(block);
    }

    // size is the size the release operator receives: another size than sizeof(T) came from the
    // heap. A block freed twice is reported and listed once.
    void Free(void* p, size_t size)
    {
        if (!p)
            return;
        if (size != sizeof(T)) {
            ::operator delete(p);
            return;
        }
        MutexLocker locker(mLock);
        Buf* block =
            reinterpret_cast<Buf*>(static_cast<unsigned char*>(p) - offsetof(Buf, payload));
        const uint32_t i = block->index;
        if (i >= static_cast<uint32_t>(mBlocks.GetCount()) ||
            mBlocks[static_cast<int>(i)] != block) {
            ::operator delete(p);
            return;
        }
        const int j = mFree.GetCount();
        if (block->free || j >= mBlocks.GetCount()) {
            ReportAssertion("_Build/../Utilities/Storage/ReuseAllocator", 104);
            return;
        }
        block->free = true;
        mFree.SetCount(j + 1);
        mFree[j] = i;
    }

    int GetBlockCount() const { return mBlocks.GetCount(); }
    int GetFreeCount() const { return mFree.GetCount(); }

private:
    // Out of line: inlined, the compiler follows the payload back to the block's allocation and
    // warns that the class's release operator gets a pointer inside it.
    [[gnu::noinline]] static void* PayloadOf(Buf* block) { return block->payload; }

    ArrayBuffer<Buf*, N, 1600, true> mBlocks;
    ArrayBuffer<uint32_t, N, 1600, true> mFree;
    Mutex* mLock;
};

} // namespace NX

// Routes a class's allocation and release through its ReuseAllocator, built on first use and kept
// to the end of the process (so that no object released late during exit finds it gone).
#define NX_DECLARE_REUSE_ALLOCATION(Class, N, threadSafe)                                          \
public:                                                                                            \
    static ::NX::ReuseAllocator<Class, N>& GetReuseAllocator()                                     \
    {                                                                                              \
        static ::NX::ReuseAllocator<Class, N>* allocator =                                         \
            new ::NX::ReuseAllocator<Class, N>(threadSafe);                                        \
        return *allocator;                                                                         \
    }                                                                                              \
    static void* operator new(size_t size)                                                         \
    {                                                                                              \
        return GetReuseAllocator().Allocate(size);                                                 \
    }                                                                                              \
    static void operator delete(void* p, size_t size)                                              \
    {                                                                                              \
        GetReuseAllocator().Free(p, size);                                                         \
    }
