// ArrayBuffer: an array of plain elements (no constructors or destructors: bytes, numbers,
// pointers, points) kept in a raw BufferT and moved and cleared as bytes; Grow and Shrink are
// the buffer's granularity and slack in elements. ArrayBufferM adds room for N elements inside
// the object, so short arrays need no heap block. One thread at a time.
#pragma once

#include "Utilities/Storage/Buffer.h"
#include "Utilities/Storage/Iterable.h"

#include <cstring>
#include <type_traits>

namespace NX {

template <class T, uint32_t Grow, uint32_t Shrink, bool ZeroFill, uint32_t A = 8,
          AllocatorFunction Alloc = &GetSystemAllocator>
class ArrayBuffer : public IArray<T>,
                    protected BufferT<Grow * sizeof(T), Shrink * sizeof(T), A, T*, Alloc>
{
    static_assert(std::is_trivially_copyable<T>::value, "ArrayBuffer moves its elements as bytes");

public:
    typedef BufferT<Grow * sizeof(T), Shrink * sizeof(T), A, T*, Alloc> Storage;

    ArrayBuffer() : Storage(0, 0, 1) {}
    ArrayBuffer(const ArrayBuffer& other) : Storage(0, 0, 1) { this->Assign(other); }
    ArrayBuffer& operator=(const ArrayBuffer& other)
    {
        if (this != &other)
            this->Assign(other);
        return *this;
    }
    virtual ~ArrayBuffer() = default;

    int GetCount() const override { return static_cast<int>(Storage::GetSize() / sizeof(T)); }
    using IArray<T>::GetData;
    T* GetData() override { return static_cast<T*>(Storage::GetData()); }

    // The raw count change: the storage resized to count elements, new ones not initialised.
    virtual int ResizeStorage(int count)
    {
        Storage::Resize(static_cast<uint32_t>(count) * sizeof(T));
        return static_cast<int>(Storage::GetSize() / sizeof(T));
    }

    int SetCount(int count) override
    {
        if (!IsArrayCountInRange(count, sizeof(T))) {
            ReportAssertion("Utilities/Storage/ArrayBuffer", 100);
            return NX_E_OUT_OF_RANGE;
        }
        const int old = GetCount();
        const int r = ResizeStorage(count);
        if (ZeroFill && r >= 0 && static_cast<uint32_t>(count) > static_cast<uint32_t>(old))
            this->Fill(0, static_cast<uint32_t>(old) * sizeof(T), -1);
        return r;
    }

    int InsertRange(int index, int count) override
    {
        const int n = GetCount();
        if (count == 0)
            return n;
        if (count < 0 || int64_t(n) + count > 0x7FFFFFFF ||
            !IsArrayCountInRange(n + count, sizeof(T))) {
            ReportAssertion("Utilities/Storage/ArrayBuffer", 112);
            return NX_E_OUT_OF_RANGE;
        }
        if (static_cast<uint32_t>(n) < static_cast<uint32_t>(index)) {
            ReportAssertion("Utilities/Storage/ArrayBuffer", 118);
            return NX_E_OUT_OF_RANGE;
        }
        if (index == n)
            return SetCount(n + count);
        const int r = ResizeStorage(n + count);
        if (r < 0) {
            ReportAssertion("Utilities/Storage/ArrayBuffer", 129);
            return r;
        }
        T* data = GetData();
        std::memmove(data + index + count, data + index,
                     static_cast<size_t>(n - index) * sizeof(T));
        if (ZeroFill)
            this->Fill(0, static_cast<uint32_t>(index) * sizeof(T),
                       count * static_cast<int>(sizeof(T)));
        return n + count;
    }

    int RemoveRange(int index, int count) override
    {
        const int n = GetCount();
        if (count == 0)
            return n;
        if (count < 0 ||
            static_cast<uint64_t>(static_cast<uint32_t>(index)) + static_cast<uint32_t>(count) >
                static_cast<uint32_t>(n)) {
            ReportAssertion("Utilities/Storage/ArrayBuffer", 157);
            return NX_E_OUT_OF_RANGE;
        }
        const int tail = n - index - count;
        if (tail > 0) {
            T* data = GetData();
            std::memmove(data + index, data + index + count, static_cast<size_t>(tail) * sizeof(T));
        }
        return ResizeStorage(n - count);
    }

    // Inserts a copy of item at index; returns the new count.
    int InsertAt(int index, const T& item) override
    {
        const T copy = item;
        const int r = InsertRange(index, 1);
        if (r >= 0)
            GetData()[index] = copy;
        return r;
    }

    int RemoveAt(int index, T& removed) override
    {
        if (static_cast<uint32_t>(index) < static_cast<uint32_t>(GetCount()))
            removed = GetData()[index];
        return RemoveRange(index, 1);
    }

    // The bytes the array holds in its heap block (tests of the growth rules).
    uint32_t GetStorageCapacity() const { return Storage::GetCapacity(); }

    bool operator==(const ArrayBuffer& other) const { return this->IsEqual(other); }
};

template <class T, uint32_t N, uint32_t Grow, uint32_t Shrink, bool ZeroFill, uint32_t A = 8,
          AllocatorFunction Alloc = &GetSystemAllocator>
class ArrayBufferM : public ArrayBuffer<T, Grow, Shrink, ZeroFill, A, Alloc>
{
public:
    typedef ArrayBuffer<T, Grow, Shrink, ZeroFill, A, Alloc> Base;
    typedef typename Base::Storage Storage;

    ArrayBufferM() = default;
    ArrayBufferM(const ArrayBufferM& other) : Base() { this->AppendArray(other); }
    ArrayBufferM& operator=(const ArrayBufferM& other)
    {
        if (this != &other) {
            this->Assign(other);
            mInlineCount = other.mInlineCount;
            std::memcpy(mInline, other.mInline, sizeof mInline);
        }
        return *this;
    }

    using Base::GetData;
    int GetCount() const override
    {
        if (mInlineCount != 0) {
            NX_ASSERT(mInlineCount <= N, "Utilities/Storage/ArrayBuffer", 271);
            return static_cast<int>(mInlineCount);
        }
        return static_cast<int>(Storage::GetSize() / sizeof(T));
    }
    T* GetData() override
    {
        if (static_cast<uint32_t>(GetCount()) <= N)
            return mInline;
        return static_cast<T*>(Storage::GetData());
    }

    int ResizeStorage(int count) override
    {
        const uint32_t n = static_cast<uint32_t>(count);
        const uint32_t old = static_cast<uint32_t>(GetCount());
        if (old > N && n <= N) {
            std::memcpy(mInline, Storage::GetData(), n * sizeof(T));
            mInlineCount = n;
            Storage::SetSize(0);
        } else if (old <= N && n > N) {
            Storage::SetSize(n * sizeof(T));
            std::memcpy(Storage::GetData(), mInline, old * sizeof(T));
            mInlineCount = 0;
        } else if (old <= N && n <= N) {
            mInlineCount = n;
        } else {
            Storage::Resize(n * sizeof(T));
            NX_ASSERT(mInlineCount == 0, "Utilities/Storage/ArrayBuffer", 317);
        }
        return count;
    }

    NXRESULT Fill(int value, uint32_t offset, int count) override
    {
        if (static_cast<uint32_t>(GetCount()) > N)
            return Storage::Fill(value, offset, count);
        return Storage::FillBytes(reinterpret_cast<char*>(mInline), mInlineCount * sizeof(T), value,
                                  offset, count, "Utilities/Storage/ArrayBuffer", 331, 337);
    }
    NXRESULT Fill16(int value, uint32_t offset, int count) override
    {
        if (static_cast<uint32_t>(GetCount()) > N)
            return Storage::Fill16(value, offset, count);
        return Storage::FillUnits(reinterpret_cast<char*>(mInline), mInlineCount * sizeof(T), value,
                                  offset, count, "Utilities/Storage/ArrayBuffer", 355, 359, 362);
    }

    // True while the elements live inside the object.
    bool IsInline() const { return static_cast<uint32_t>(GetCount()) <= N; }

private:
    uint32_t mInlineCount = 0;
    T mInline[N] = {};
};

} // namespace NX
