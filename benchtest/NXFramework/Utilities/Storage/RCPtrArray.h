// RCPtrArray<T, Grow, Shrink>: the modifiable array of shared objects: a ConstRCPtrArray that is
// also an IArray<RCPtr<T>> over the same slots, so an element stored through either face is the
// same element at the same index. The reference rules of ConstRCPtrArray hold on both faces.
// LRCPtrArray is such an array that is itself reference counted and taggable. One thread at a
// time.
#pragma once

#include "ObjectBase/TaggableObject.h"
#include "Utilities/Storage/ConstRCPtrArray.h"

#include <utility>

namespace NX {

template <class T, uint32_t Grow = 1, uint32_t Shrink = 0>
class RCPtrArray : public IArray<RCPtr<T>>, public ConstRCPtrArray<T, Grow, Shrink>
{
    static_assert(sizeof(RCPtr<T>) == sizeof(T*), "a slot is one pointer");

public:
    typedef ConstRCPtrArray<T, Grow, Shrink> ConstFace;
    typedef IArray<RCPtr<T>> ModifiableFace;

    explicit RCPtrArray(int initialCount = 0, int reserveCount = 0)
        : ConstFace(initialCount, reserveCount)
    {}
    // A copy holding every element of the other, each with a reference of its own.
    RCPtrArray(const RCPtrArray& other) : ConstFace(0, 0) { ModifiableFace::Assign(other); }
    RCPtrArray& operator=(const RCPtrArray& other)
    {
        if (this != &other)
            ModifiableFace::Assign(other);
        return *this;
    }
    ~RCPtrArray() override = default;

    // Names both faces declare are taken from the modifiable face.
    using ModifiableFace::Advance;
    using ModifiableFace::Append;
    using ModifiableFace::AppendArray;
    using ModifiableFace::Assign;
    using ModifiableFace::Begin;
    using ModifiableFace::End;
    using ModifiableFace::GetBeforeFirst;
    using ModifiableFace::GetEnd;
    using ModifiableFace::GetFirst;
    using ModifiableFace::GetLast;
    using ModifiableFace::GetMaxCount;
    using ModifiableFace::IsEmpty;
    using ModifiableFace::IsEqual;
    using ModifiableFace::RemoveAll;
    using ModifiableFace::ReverseBegin;
    using ModifiableFace::ReverseEnd;
    using ModifiableFace::Swap;
    using ModifiableFace::operator[];

    int GetCount() const override { return ConstFace::GetCount(); }
    RCPtr<T>* GetElement(RCPtr<T>* const& position) override { return position; }
    const RCPtr<T>* GetElement(RCPtr<T>* const& position) const override { return position; }
    const RCPtr<T>* GetPointerAt(int index) const override { return GetData() + index; }
    RCPtr<T>* GetPointerAt(int index) override { return GetData() + index; }
    using ModifiableFace::GetData;
    RCPtr<T>* GetData() override { return reinterpret_cast<RCPtr<T>*>(this->Slots()); }

    // Opens a null slot at index and assigns item to it (one reference more); returns index.
    int InsertAt(int index, const RCPtr<T>& item) override
    {
        const int r = InsertRange(index, 1);
        if (r < 0)
            return r;
        GetData()[index] = item;
        return index;
    }

    // Moves the element, with its reference, into removed; throws Exception<std::out_of_range>
    // (line 175) for an index outside.
    int RemoveAt(int index, RCPtr<T>& removed) override
    {
        if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(GetCount()))
            ThrowException<std::out_of_range>("", NX_HEADER_PATH "Utilities/Storage/RCPtrArray",
                                              175);
        removed = nullptr;
        std::swap(RawSlot(removed), this->Slots()[index]);
        this->RemoveSlots(index, 1);
        return GetCount();
    }

    // Appends item; returns its index (the old count).
    int Add(const RCPtr<T>& item) override { return InsertAt(GetCount(), item); }

    int RemoveLast(RCPtr<T>& removed) override
    {
        removed = nullptr;
        const int count = GetCount();
        if (count == 0) {
            ReportAssertion(NX_HEADER_PATH "Utilities/Storage/RCPtrArray", 124);
            return NX_E_FAIL;
        }
        std::swap(RawSlot(removed), this->Slots()[count - 1]);
        return SetCount(count - 1);
    }

    int SetCount(int count) override { return ConstFace::SetCount(count); }
    int InsertRange(int index, int count) override { return ConstFace::InsertRange(index, count); }
    int RemoveRange(int index, int count) override { return ConstFace::RemoveRange(index, count); }

    // The constant face, for callers that deal in ConstRCPtr<T>.
    ConstFace& GetConstFace() { return *this; }
    const ConstFace& GetConstFace() const { return *this; }

private:
    static T*& RawSlot(RCPtr<T>& p)
    {
        return reinterpret_cast<T*&>(static_cast<ConstRCPtr<T>&>(p));
    }
};

template <class T, uint32_t Grow = 1, uint32_t Shrink = 0>
class LRCPtrArray : public RCPtrArray<T, Grow, Shrink>, public virtual LTaggableObject
{
public:
    explicit LRCPtrArray(int initialCount = 0, int reserveCount = 0)
        : RCPtrArray<T, Grow, Shrink>(initialCount, reserveCount)
    {}
    ~LRCPtrArray() override = default;
};

} // namespace NX
