// ConstRCPtrArray<T, Grow, Shrink>: an ordered array of shared objects seen as ConstRCPtr<T>.
// Inside, raw T* slots in one contiguous buffer; every non-null slot holds exactly one reference,
// taken when a pointer enters the array and handed out or released when it leaves. Moving slots
// never touches a count. Grow and Shrink are the buffer's step and slack in slots. One thread at a
// time; only the pointees' counts are atomic.
#pragma once

#include "Utilities/Storage/Buffer.h"
#include "Utilities/Storage/Iterable.h"

#include <cstring>
#include <utility>

namespace NX {

template <class T, uint32_t Grow = 1, uint32_t Shrink = 0>
class ConstRCPtrArray : public IArray<ConstRCPtr<T>>,
                        protected BufferT<Grow * sizeof(void*), Shrink * sizeof(void*), 8, T**>
{
    static_assert(sizeof(ConstRCPtr<T>) == sizeof(T*), "a slot is one pointer");

public:
    typedef BufferT<Grow * sizeof(void*), Shrink * sizeof(void*), 8, T**> Storage;
    static constexpr uint32_t kSlot = sizeof(void*);

    // initialCount null elements; storage reserved for reserveCount, trimmed by the slack rule.
    explicit ConstRCPtrArray(int initialCount = 0, int reserveCount = 0)
        : Storage(static_cast<uint32_t>(CheckedCount(initialCount)) * kSlot,
                  static_cast<uint32_t>(CheckedCount(reserveCount)) * kSlot, 1)
    {}
    ConstRCPtrArray(const ConstRCPtrArray&) = delete;
    ConstRCPtrArray& operator=(const ConstRCPtrArray&) = delete;
    virtual ~ConstRCPtrArray() { ConstRCPtrArray::SetCount(0); }

    int GetCount() const override { return static_cast<int>(Storage::GetSize() / kSlot); }
    using IArray<ConstRCPtr<T>>::GetData;
    ConstRCPtr<T>* GetData() override
    {
        return reinterpret_cast<ConstRCPtr<T>*>(Storage::GetData());
    }

    NXRESULT Swap(int i, int j) override
    {
        const uint32_t n = static_cast<uint32_t>(GetCount());
        if (static_cast<uint32_t>(i) >= n || static_cast<uint32_t>(j) >= n)
            return NX_E_OUT_OF_RANGE;
        std::swap(Slots()[i], Slots()[j]);
        return NX_OK;
    }

    // Opens a null slot at index and stores item with a reference of its own; returns index.
    int InsertAt(int index, const ConstRCPtr<T>& item) override
    {
        const int r = InsertRange(index, 1);
        if (r < 0)
            return r;
        ConstRCPtr<T> temporary(item);
        this->GetData()[index] = temporary;
        return index;
    }

    // Moves the element, with its reference, into removed and closes the gap; throws
    // Exception<std::out_of_range> (line 216) for an index outside.
    int RemoveAt(int index, ConstRCPtr<T>& removed) override
    {
        if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(GetCount()))
            ThrowException<std::out_of_range>(
                "", NX_HEADER_PATH "Utilities/Storage/ConstRCPtrArray", 216);
        removed = nullptr;
        std::swap(RawSlot(removed), Slots()[index]);
        RemoveSlots(index, 1);
        return GetCount();
    }

    int RemoveLast(ConstRCPtr<T>& removed) override
    {
        removed = nullptr;
        const int count = GetCount();
        if (count == 0) {
            ReportAssertion(NX_HEADER_PATH "Utilities/Storage/ConstRCPtrArray", 136);
            return NX_E_FAIL;
        }
        std::swap(RawSlot(removed), Slots()[count - 1]);
        return this->SetCount(count - 1);
    }

    int SetCount(int count) override
    {
        if (!IsArrayCountInRange(count, kSlot)) {
            ReportAssertion(NX_HEADER_PATH "Utilities/Storage/ConstRCPtrArray", 140);
            return NX_E_OUT_OF_RANGE;
        }
        const int current = GetCount();
        if (count < current)
            return this->RemoveRange(count, current - count);
        if (count == current)
            return count;
        Storage::Resize(static_cast<uint32_t>(count) * kSlot);
        std::memset(Slots() + current, 0, static_cast<size_t>(count - current) * kSlot);
        return count;
    }

    int InsertRange(int index, int count) override
    {
        const int current = GetCount();
        if (count == 0)
            return current;
        if (count < 0 || int64_t(current) + count > 0x7FFFFFFF ||
            !IsArrayCountInRange(current + count, kSlot)) {
            ReportAssertion(NX_HEADER_PATH "Utilities/Storage/ConstRCPtrArray", 148);
            return NX_E_OUT_OF_RANGE;
        }
        if (static_cast<uint32_t>(index) > static_cast<uint32_t>(current)) {
            ReportAssertion(NX_HEADER_PATH "Utilities/Storage/ConstRCPtrArray", 151);
            return NX_E_OUT_OF_RANGE;
        }
        if (index == current)
            return this->SetCount(current + count);
        Storage::Resize(static_cast<uint32_t>(current + count) * kSlot);
        T** slots = Slots();
        std::memmove(slots + index + count, slots + index,
                     static_cast<size_t>(current - index) * kSlot);
        std::memset(slots + index, 0, static_cast<size_t>(count) * kSlot);
        return current + count;
    }

    // Removes count elements from index, releasing each after it has left the array; a run past
    // the end removes to the end, then throws as RemoveAt does.
    int RemoveRange(int index, int count) override
    {
        if (count < 0) {
            ReportAssertion(NX_HEADER_PATH "Utilities/Storage/ConstRCPtrArray", 160);
            return NX_E_OUT_OF_RANGE;
        }
        ConstRCPtr<T> holder;
        for (int i = 0; i < count; ++i)
            ConstRCPtrArray::RemoveAt(index, holder);
        return GetCount();
    }

    // Closes count slots at index without touching references (their pointers were taken out).
    int RemoveSlots(int index, int count)
    {
        const int current = GetCount();
        if (count == 0)
            return current;
        if (count < 0 ||
            static_cast<uint64_t>(static_cast<uint32_t>(index)) + static_cast<uint32_t>(count) >
                static_cast<uint32_t>(current)) {
            ReportAssertion(NX_HEADER_PATH "Utilities/Storage/ConstRCPtrArray", 256);
            return NX_E_OUT_OF_RANGE;
        }
        const int tail = current - index - count;
        if (tail > 0) {
            T** slots = Slots();
            std::memmove(slots + index, slots + index + count, static_cast<size_t>(tail) * kSlot);
        }
        Storage::Resize(static_cast<uint32_t>(current - count) * kSlot);
        return GetCount();
    }

    // Room in slots (tests of the growth rules).
    uint32_t GetSlotCapacity() const { return Storage::GetCapacity() / kSlot; }

    // The index of the first element pointing at item, or -1.
    int Find(const T* item) const
    {
        const int count = GetCount();
        T* const* slots = const_cast<ConstRCPtrArray*>(this)->Slots();
        for (int i = 0; i < count; ++i)
            if (slots[i] == item)
                return i;
        return -1;
    }

protected:
    T** Slots() { return static_cast<T**>(Storage::GetData()); }
    static T*& RawSlot(ConstRCPtr<T>& p) { return reinterpret_cast<T*&>(p); }

private:
    static int CheckedCount(int count)
    {
        if (IsArrayCountInRange(count, kSlot))
            return count;
        ReportAssertion(NX_HEADER_PATH "Utilities/Storage/ConstRCPtrArray", 140);
        return 0;
    }
};

} // namespace NX
