// The interface of every array class of the framework: IIterable<T> (what a source of elements
// offers), IIterableModifiable<T> and IArray<T> (an indexed, contiguous sequence with cursors).
// IArray supplies a default for every operation but five (GetCount, SetCount, InsertRange,
// RemoveRange, GetData), written in terms of the others. Positions are element addresses, valid
// until the count or the storage changes. Operations that change the count return the count (or
// the index the operation names) or a negative NXRESULT. One thread at a time uses an array.
#pragma once

#include "Include/Assert.h"
#include "Include/NXResult.h"

#include <cstdint>

namespace NX {

template <class T>
class IIterable;

// The cursor of the array family: the array it walks (not owned), the current position (null
// for an empty array) and the step (+1 forward, -1 reverse).
template <class T>
struct Iterator
{
    const IIterable<T>* iterable = nullptr;
    T* position = nullptr;
    int step = 1;

    Iterator() = default;
    Iterator(const IIterable<T>* it, T* pos, int s) : iterable(it), position(pos), step(s) {}

    // Returns the current element's address and moves by step; at a sentinel the cursor stays
    // and the sentinel is returned.
    T* Next();
};

template <class T>
class IIterable
{
public:
    virtual int GetCount() const = 0;
    virtual Iterator<T> Begin() const = 0;
    virtual const T* GetElement(T* const& position) const = 0;
    // The position moved by delta elements, clamped to the before-first and end positions.
    virtual T* Advance(T* const& position, int delta) const = 0;

    bool IsEmpty() const { return this->GetCount() == 0; }
    // Same count and pairwise equal elements (T's operator==), walked with two cursors.
    bool IsEqual(const IIterable<T>& other) const
    {
        const int count = this->GetCount();
        if (count != other.GetCount())
            return false;
        Iterator<T> a = Begin();
        Iterator<T> b = other.Begin();
        for (int i = 0; i < count; ++i) {
            const T* x = a.Next();
            const T* y = b.Next();
            if (!(*x == *y))
                return false;
        }
        return true;
    }

protected:
    ~IIterable() = default;
};

template <class T>
T* Iterator<T>::Next()
{
    T* current = position;
    position = iterable->Advance(current, step);
    return const_cast<T*>(iterable->GetElement(current));
}

template <class T>
class IIterableModifiable : public IIterable<T>
{
protected:
    ~IIterableModifiable() = default;
};

template <class T>
class IArray : public IIterableModifiable<T>
{
public:
    virtual int GetMaxCount() const { return 0x7FFFFFFF; }

    virtual Iterator<T> Begin() { return Iterator<T>(this, GetFirst(), 1); }
    Iterator<T> Begin() const override { return Iterator<T>(this, GetFirst(), 1); }
    virtual Iterator<T> End() { return Iterator<T>(this, GetEnd(), 1); }
    virtual Iterator<T> End() const { return Iterator<T>(this, GetEnd(), 1); }
    virtual Iterator<T> ReverseBegin() { return Iterator<T>(this, GetLast(), -1); }
    virtual Iterator<T> ReverseBegin() const { return Iterator<T>(this, GetLast(), -1); }
    virtual Iterator<T> ReverseEnd() { return Iterator<T>(this, GetBeforeFirst(), -1); }
    virtual Iterator<T> ReverseEnd() const { return Iterator<T>(this, GetBeforeFirst(), -1); }

    virtual T* GetElement(T* const& position) { return position; }
    const T* GetElement(T* const& position) const override
    {
        return const_cast<IArray*>(this)->GetElement(position);
    }

    // Unchecked access by index (array classes that check do so in their overrides).
    virtual const T* GetPointerAt(int index) const { return GetData() + index; }
    virtual T* GetPointerAt(int index) { return GetData() + index; }

    // Exchanges two elements through a temporary copy; NX_E_OUT_OF_RANGE for an index outside.
    virtual NXRESULT Swap(int i, int j)
    {
        const uint32_t n = static_cast<uint32_t>(this->GetCount());
        if (static_cast<uint32_t>(i) >= n || static_cast<uint32_t>(j) >= n)
            return NX_E_OUT_OF_RANGE;
        T* a = GetPointerAt(i);
        T* b = GetPointerAt(j);
        T temporary(*a);
        *a = *b;
        *b = temporary;
        return NX_OK;
    }

    T* Advance(T* const& position, int delta) const override
    {
        if (this->GetCount() == 0)
            return nullptr;
        T* data = Data();
        const int64_t count = this->GetCount();
        const int64_t index = static_cast<int64_t>(position - data) + delta;
        if (index <= -1)
            return GetBeforeFirst();
        if (index < count)
            return data + index;
        return GetEnd();
    }

    virtual T* GetFirst() const { return this->GetCount() == 0 ? nullptr : Data(); }
    virtual T* GetEnd() const
    {
        return this->GetCount() == 0 ? nullptr : Data() + this->GetCount();
    }
    virtual T* GetLast() const
    {
        return this->GetCount() == 0 ? nullptr : Data() + (this->GetCount() - 1);
    }
    virtual T* GetBeforeFirst() const { return this->GetCount() == 0 ? nullptr : Data() - 1; }

    virtual NXRESULT RemoveAll() { return SetCount(0) == 0 ? NX_OK : NX_E_FAIL; }

    virtual int InsertAt(int index, const T& item)
    {
        const int r = InsertRange(index, 1);
        if (r >= 0)
            *GetPointerAt(index) = item;
        return r;
    }
    virtual int RemoveAt(int index, T& removed)
    {
        if (static_cast<uint32_t>(index) < static_cast<uint32_t>(this->GetCount()))
            removed = *GetPointerAt(index);
        return RemoveRange(index, 1);
    }
    virtual int Append(const IIterable<T>& other)
    {
        int old = 0;
        const int total = GrowForAppend(other, old, 454);
        if (total <= old)
            return total;
        Iterator<T> source = other.Begin();
        Iterator<T> destination = Begin();
        destination.position = Advance(destination.position, destination.step * old);
        for (int i = old; i < total; ++i) {
            T* to = destination.Next();
            const T* from = source.Next();
            *to = *from;
        }
        return total;
    }
    virtual int Add(const T& item) { return InsertAt(this->GetCount(), item); }
    virtual int RemoveLast(T& removed) { return RemoveAt(this->GetCount() - 1, removed); }
    virtual int Assign(const IIterable<T>& other)
    {
        SetCount(0);
        return Append(other);
    }
    virtual int SetCount(int count) = 0;
    virtual int InsertRange(int index, int count) = 0;
    virtual int RemoveRange(int index, int count) = 0;
    virtual T* GetData() = 0;
    virtual const T* GetData() const { return const_cast<IArray*>(this)->GetData(); }
    virtual int AppendArray(const IIterable<T>& other)
    {
        int old = 0;
        const int total = GrowForAppend(other, old, 611);
        if (total <= old)
            return total;
        T* destination = GetData() + old;
        Iterator<T> source = other.Begin();
        for (int i = old; i < total; ++i) {
            *destination = *source.Next();
            ++destination;
        }
        return total;
    }

    T& operator[](int index) { return GetData()[index]; }
    const T& operator[](int index) const { return GetData()[index]; }

protected:
    ~IArray() = default;

private:
    T* Data() const { return const_cast<IArray*>(this)->GetData(); }

    // The first steps of Append and AppendArray: the counts are taken, then the array is grown
    // to old + the other's count. Returns that total (old when other is empty), or NX_E_FAIL
    // (with the failed check of the given line) when SetCount does not reach it.
    int GrowForAppend(const IIterable<T>& other, int& old, int failedCheckLine)
    {
        old = this->GetCount();
        const int total = old + other.GetCount();
        if (static_cast<uint32_t>(old) >= static_cast<uint32_t>(total))
            return total;
        if (SetCount(total) != total) {
            ReportAssertion(NX_HEADER_PATH "Utilities/Storage/Iterable", failedCheckLine);
            return NX_E_FAIL;
        }
        return total;
    }
};

// A count that an array may be asked to hold: not negative, and its bytes within 32 bits (the
// unit's address space). Counts beyond are refused before anything is allocated.
inline bool IsArrayCountInRange(int count, size_t elementSize)
{
    return count >= 0 && static_cast<uint64_t>(count) * elementSize <= 0xFFFFFFFFull;
}

} // namespace NX
