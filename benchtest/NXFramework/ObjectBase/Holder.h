// LHolder<T>: a reference-counted box for one value held in a cell of its own (zero at
// construction). Destroying the holder frees the cell only: a held stream pointer is not closed.
// Shared, never copied: two pointers to one holder see each other's writes.
#pragma once

#include "ObjectBase/RefCountedObject.h"

namespace NX {

template <class T>
class LHolder : public virtual LRefCountedObject
{
public:
    LHolder() : mValue(new T()) {}
    explicit LHolder(const T& value) : mValue(new T(value)) {}
    LHolder(const LHolder&) = delete;
    LHolder& operator=(const LHolder&) = delete;
    ~LHolder() override { delete mValue; }

    T& Get() { return *mValue; }
    const T& Get() const { return *mValue; }
    void Set(const T& value) { *mValue = value; }

private:
    T* mValue;
};

} // namespace NX
