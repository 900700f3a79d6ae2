// Array<T>: the framework's array of values over one contiguous std::vector. Elements are held by
// value (copied in and out, destroyed on removal); index access through GetPointerAt is checked
// (std::out_of_range). Not reference counted: it lives in its owner and is copied by value. One
// thread at a time.
#pragma once

#include "Utilities/Storage/Iterable.h"

#include <stdexcept>
#include <utility>
#include <vector>

namespace NX {

template <class T>
class Array : public IArray<T>
{
public:
    Array() = default;
    Array(const Array& other) : mElements(other.mElements) {}
    Array(Array&& other) noexcept : mElements(std::move(other.mElements)) {}
    explicit Array(const IIterable<T>& other) { this->Assign(other); }
    Array& operator=(const Array& other)
    {
        if (this != &other)
            mElements = other.mElements;
        return *this;
    }
    Array& operator=(Array&& other) noexcept
    {
        mElements = std::move(other.mElements);
        return *this;
    }
    virtual ~Array() = default;

    int GetCount() const override { return static_cast<int>(mElements.size()); }

    const T* GetPointerAt(int index) const override
    {
        return &mElements.at(static_cast<uint32_t>(index));
    }
    T* GetPointerAt(int index) override { return &mElements.at(static_cast<uint32_t>(index)); }

    // Inserts a copy of item before element index (index = count appends); returns index.
    int InsertAt(int index, const T& item) override
    {
        if (static_cast<uint32_t>(index) > mElements.size()) {
            ReportAssertion("Utilities/Storage/NXArray", 94);
            return NX_E_OUT_OF_RANGE;
        }
        T copy(item);
        mElements.insert(mElements.begin() + index, std::move(copy));
        return index;
    }

    // Hands element index out (checked: throws std::out_of_range) and removes it.
    int RemoveAt(int index, T& removed) override
    {
        removed = *GetPointerAt(index);
        return this->RemoveRange(index, 1);
    }

    int SetCount(int count) override
    {
        if (!IsArrayCountInRange(count, sizeof(T))) {
            ReportAssertion("Utilities/Storage/NXArray", 66);
            return NX_E_OUT_OF_RANGE;
        }
        mElements.resize(static_cast<size_t>(count));
        return GetCount();
    }

    int InsertRange(int index, int count) override
    {
        if (static_cast<uint32_t>(index) > mElements.size()) {
            ReportAssertion("Utilities/Storage/NXArray", 78);
            return NX_E_OUT_OF_RANGE;
        }
        if (count < 0 || static_cast<int64_t>(GetCount()) + count > 0x7FFFFFFF ||
            !IsArrayCountInRange(GetCount() + count, sizeof(T))) {
            ReportAssertion("Utilities/Storage/NXArray", 80);
            return NX_E_OUT_OF_RANGE;
        }
        if (count > 0) {
            const T value{};
            mElements.insert(mElements.begin() + index, static_cast<size_t>(count), value);
        }
        return GetCount();
    }

    int RemoveRange(int index, int count) override
    {
        const uint32_t n = static_cast<uint32_t>(mElements.size());
        if (static_cast<uint32_t>(index) >= n ||
            static_cast<uint32_t>(count) > n - static_cast<uint32_t>(index)) {
            ReportAssertion("Utilities/Storage/NXArray", 105);
            return NX_E_OUT_OF_RANGE;
        }
        mElements.erase(mElements.begin() + index, mElements.begin() + index + count);
        return GetCount();
    }

    T* GetData() override { return mElements.empty() ? nullptr : mElements.data(); }
    const T* GetData() const override { return const_cast<Array*>(this)->GetData(); }

    // The index of the first element equal to item, or -1.
    int Find(const T& item) const
    {
        for (size_t i = 0; i < mElements.size(); ++i)
            if (mElements[i] == item)
                return static_cast<int>(i);
        return -1;
    }

private:
    std::vector<T> mElements;
};

} // namespace NX
