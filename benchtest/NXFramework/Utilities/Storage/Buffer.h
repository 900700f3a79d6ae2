// Raw storage: IBuffer (a block of bytes with size, capacity and data), BufferT (its heap
// implementation with granularity G, shrink slack S and alignment A) and the reference-counted
// LIBuffer / LBufferT, handed around by RCPtr and copied on write when a holder marks them
// unshareable. Sizes and offsets are bytes; a buffer never runs element constructors. A buffer is
// used by one thread at a time; the reference count of an LBufferT is atomic.
#pragma once

#include "Include/Assert.h"
#include "Include/NXResult.h"
#include "ObjectBase/RefCountedObject.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace NX {

// Stands for the process heap (malloc, realloc, free); its address is the allocator argument of
// every buffer and array template.
struct SystemAllocator;
SystemAllocator* GetSystemAllocator();
typedef SystemAllocator* (*AllocatorFunction)();

class IBuffer
{
public:
    virtual uint32_t GetSize() const = 0;
    // Sets the size without keeping the contents.
    virtual uint32_t SetSize(uint32_t size) = 0;
    // Sets the size keeping the contents up to the smaller size.
    virtual uint32_t Resize(uint32_t size) = 0;
    // Sets count bytes from offset (count < 0: to the end) to the low byte of value.
    virtual NXRESULT Fill(int value, uint32_t offset, int count) = 0;
    // Sets count 16-bit units from byte offset (count < 0: to the end).
    virtual NXRESULT Fill16(int value, uint32_t offset, int count) = 0;
    virtual uint32_t GetCapacity() const = 0;
    virtual void* GetData() const = 0;

    void* GetDataPtr() const { return GetData(); }

    // A U at a byte offset, or null (with a failed check) when it does not lie inside the size.
    template <class U>
    U* GetPointer(uint32_t offset)
    {
        if (static_cast<uint64_t>(offset) + sizeof(U) <= GetSize())
            return reinterpret_cast<U*>(static_cast<char*>(GetData()) + offset);
        ReportAssertion("Utilities/Storage/Buffer", 43);
        return nullptr;
    }
    template <class U>
    const U* GetPointer(uint32_t offset) const
    {
        if (static_cast<uint64_t>(offset) + sizeof(U) <= GetSize())
            return reinterpret_cast<const U*>(static_cast<const char*>(GetData()) + offset);
        ReportAssertion("Utilities/Storage/Buffer", 49);
        return nullptr;
    }
    template <class U>
    uint32_t GetElementCount() const
    {
        return GetSize() / sizeof(U);
    }

protected:
    ~IBuffer() = default;
};

template <uint32_t G, uint32_t S, uint32_t A, class P,
          AllocatorFunction Alloc = &GetSystemAllocator>
class BufferT : public virtual IBuffer
{
public:
    static_assert(G >= 1, "granularity of at least one byte");
    static constexpr uint32_t kPad = A > 8 ? A - 1 : 0;
    static constexpr uint32_t kSlack = S != 0 ? S : G - 1;

    // Bit 0 of flags zeroes the first size bytes.
    BufferT(uint32_t size = 0, uint32_t reserve = 0, uint32_t flags = 1)
    {
        if (reserve > size) {
            const uint64_t length = static_cast<uint64_t>(reserve) + kPad;
            CheckLength(length);
            mBlock = std::malloc(static_cast<size_t>(length));
            if (!mBlock)
                throw std::bad_alloc();
            mCapacity = static_cast<uint32_t>(length);
            mData = static_cast<P>(AlignedData(mBlock));
        }
        BufferT::Resize(size);
        if (size != 0 && (flags & 1))
            std::memset(DataBytes(), 0, size);
    }
    BufferT(const BufferT&) = delete;
    BufferT& operator=(const BufferT&) = delete;
    virtual ~BufferT() { std::free(mBlock); }

    uint32_t GetSize() const override { return mSize; }
    uint32_t GetCapacity() const override { return mCapacity; }
    void* GetData() const override { return const_cast<void*>(static_cast<const void*>(mData)); }

    uint32_t SetSize(uint32_t size) override
    {
        if (size == 0) {
            ReleaseBlock();
            return 0;
        }
        const uint64_t need = Need(size);
        if (need == mCapacity) {
            mSize = size;
            return size;
        }
        CheckLength(need);
        std::free(mBlock);
        mBlock = nullptr;
        mData = nullptr;
        mCapacity = 0;
        mSize = 0;
        mBlock = std::malloc(static_cast<size_t>(need));
        if (!mBlock)
            throw std::bad_alloc();
        mCapacity = static_cast<uint32_t>(need);
        mData = static_cast<P>(AlignedData(mBlock));
        mSize = size;
        return size;
    }

    uint32_t Resize(uint32_t size) override
    {
        if (mCapacity == 0)
            return BufferT::SetSize(size);
        const uint64_t kept = static_cast<uint64_t>(size) + kPad;
        if (kept <= mCapacity && mCapacity - kept <= kSlack) {
            mSize = size;
            return size;
        }
        const uint64_t need = Need(size);
        if (need == 0) {
            ReleaseBlock();
            return 0;
        }
        CheckLength(need);
        const uintptr_t oldOffset = static_cast<char*>(GetData()) - static_cast<char*>(mBlock);
        const uint32_t oldSize = mSize;
        void* block = std::realloc(mBlock, static_cast<size_t>(need));
        if (!block)
            throw std::bad_alloc();
        mBlock = block;
        mCapacity = static_cast<uint32_t>(need);
        char* data = static_cast<char*>(AlignedData(mBlock));
        const uintptr_t newOffset = data - static_cast<char*>(mBlock);
        if (newOffset != oldOffset)
            std::memmove(data, static_cast<char*>(mBlock) + oldOffset,
                         oldSize < size ? oldSize : size);
        mData = reinterpret_cast<P>(data);
        mSize = size;
        return size;
    }

    NXRESULT Fill(int value, uint32_t offset, int count) override
    {
        return FillBytes(DataBytes(), mSize, value, offset, count, "Utilities/Storage/Buffer", 104,
                         110);
    }

    NXRESULT Fill16(int value, uint32_t offset, int count) override
    {
        return FillUnits(DataBytes(), mSize, value, offset, count, "Utilities/Storage/Buffer", 123,
                         127, 130);
    }

    // The range checks and writes of Fill and Fill16 over any byte area (also inline storage).
    static NXRESULT FillBytes(char* data, uint32_t size, int value, uint32_t offset, int count,
                              const char* unit, int lineToEnd, int lineRange)
    {
        uint64_t n;
        if (count < 0) {
            if (offset > size) {
                ReportAssertion(unit, lineToEnd);
                return NX_E_OUT_OF_RANGE;
            }
            n = size - offset;
        } else {
            if (static_cast<uint64_t>(offset) + static_cast<uint64_t>(count) > size) {
                ReportAssertion(unit, lineRange);
                return NX_E_OUT_OF_RANGE;
            }
            n = static_cast<uint64_t>(count);
        }
        if (n)
            std::memset(data + offset, value & 0xFF, static_cast<size_t>(n));
        return NX_OK;
    }
    static NXRESULT FillUnits(char* data, uint32_t size, int value, uint32_t offset, int count,
                              const char* unit, int lineToEnd, int lineOdd, int lineRange)
    {
        uint64_t units;
        if (count < 0) {
            if (offset > size) {
                ReportAssertion(unit, lineToEnd);
                return NX_E_OUT_OF_RANGE;
            }
            const uint32_t rest = size - offset;
            if (rest & 1)
                ReportAssertion(unit, lineOdd);
            units = rest / 2;
        } else {
            if (static_cast<uint64_t>(offset) + 2 * static_cast<uint64_t>(count) > size) {
                ReportAssertion(unit, lineRange);
                return NX_E_OUT_OF_RANGE;
            }
            units = static_cast<uint64_t>(count);
        }
        const uint16_t unitValue = static_cast<uint16_t>(value);
        for (uint64_t i = 0; i < units; ++i)
            std::memcpy(data + offset + 2 * i, &unitValue, 2);
        return NX_OK;
    }

protected:
    char* DataBytes() const { return static_cast<char*>(GetData()); }

private:
    static uint64_t Need(uint32_t size)
    {
        const uint64_t rounded = (static_cast<uint64_t>(size) + G - 1) / G * G;
        return rounded + kPad;
    }
    // Lengths beyond 32 bits cannot be recorded: refused as an allocation failure.
    static void CheckLength(uint64_t length)
    {
        if (length > 0xFFFFFFFFull)
            throw std::bad_alloc();
    }
    static void* AlignedData(void* block)
    {
        if (A <= 8)
            return block;
        const uintptr_t address = reinterpret_cast<uintptr_t>(block);
        return static_cast<char*>(block) + (A - address % A) % A;
    }
    void ReleaseBlock()
    {
        std::free(mBlock);
        mBlock = nullptr;
        mData = nullptr;
        mSize = 0;
        mCapacity = 0;
    }

    P mData = nullptr;
    uint32_t mSize = 0;
    void* mBlock = nullptr;
    uint32_t mCapacity = 0;
};

class LIBuffer : public virtual IBuffer, public virtual LRefCountedObject
{
public:
    RCPtr<LRefCountedObject> CreateCopy() const override = 0;
    // A new zero-filled buffer of size bytes holding this buffer's bytes from offset on.
    virtual RCPtr<LIBuffer> CreateResizedCopy(uint32_t size, uint32_t offset) const = 0;

protected:
    ~LIBuffer() override = default;
};

template <uint32_t G, uint32_t S, uint32_t A, class P,
          AllocatorFunction Alloc = &GetSystemAllocator>
class LBufferT : public BufferT<G, S, A, P, Alloc>, public LIBuffer
{
public:
    LBufferT(uint32_t size = 0, uint32_t reserve = 0, uint32_t flags = 1)
        : BufferT<G, S, A, P, Alloc>(size, reserve, flags)
    {}

    // A new buffer held only by the returned pointer.
    static RCPtr<LIBuffer> Create(uint32_t size, uint32_t reserve, uint32_t flags)
    {
        return RCPtr<LIBuffer>(new LBufferT(size, reserve, flags));
    }

    P GetTypedData() const { return static_cast<P>(this->GetData()); }

    RCPtr<LRefCountedObject> CreateCopy() const override
    {
        RCPtr<LIBuffer> copy = Create(this->GetSize(), 0, 1);
        if (copy->GetSize())
            std::memcpy(copy->GetData(), this->GetData(), copy->GetSize());
        return RCPtr<LRefCountedObject>(copy);
    }

    RCPtr<LIBuffer> CreateResizedCopy(uint32_t size, uint32_t offset) const override
    {
        RCPtr<LIBuffer> copy = Create(size, 0, 1);
        const uint32_t have = this->GetSize();
        if (offset < have) {
            const uint32_t count = have - offset < size ? have - offset : size;
            const char* source =
                static_cast<const IBuffer*>(this)->template GetPointer<char>(offset);
            if (count && source)
                std::memcpy(copy->GetData(), source, count);
        }
        return copy;
    }
};

} // namespace NX
