// ConstRCPtr<T> and RCPtr<T>: the counted pointers to framework objects. Each holds one
// reference on a non-null pointee. Taking an unshareable object that is already shared replaces
// it by a private copy (CreateCopy). One pointer object is not thread-safe; different pointers to
// one object may live on different threads.
#pragma once

#include "ObjectBase/RefCountedObject.h"

#include <cstddef>
#include <functional>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace NX {

template <class T>
class ConstRCPtr
{
public:
    typedef T element_type;

    ConstRCPtr() noexcept : mPtr(nullptr) {}
    ConstRCPtr(std::nullptr_t) noexcept : mPtr(nullptr) {}
    ConstRCPtr(const T* p) : mPtr(const_cast<T*>(p)) { AddReference(); }
    ConstRCPtr(const ConstRCPtr& other) : mPtr(other.mPtr) { AddReference(); }
    ConstRCPtr(ConstRCPtr&& other) noexcept : mPtr(other.mPtr) { other.mPtr = nullptr; }
    // From a pointer to a derived class.
    template <class U,
              std::enable_if_t<std::is_base_of<T, U>::value && !std::is_same<T, U>::value, int> = 0>
    ConstRCPtr(const ConstRCPtr<U>& other) : mPtr(other.mPtr)
    {
        AddReference();
    }
    // From a pointer to a base class: a checked cast; null when the pointee is not a T.
    template <class U,
              std::enable_if_t<std::is_base_of<U, T>::value && !std::is_same<T, U>::value, int> = 1>
    explicit ConstRCPtr(const ConstRCPtr<U>& other)
        : mPtr(other.mPtr ? dynamic_cast<T*>(other.mPtr) : nullptr)
    {
        AddReference();
    }
    ~ConstRCPtr()
    {
        if (mPtr)
            mPtr->Release();
    }

    ConstRCPtr& operator=(const ConstRCPtr& other)
    {
        Assign(other.mPtr);
        return *this;
    }
    ConstRCPtr& operator=(ConstRCPtr&& other) noexcept
    {
        if (this != &other) {
            T* old = mPtr;
            mPtr = other.mPtr;
            other.mPtr = nullptr;
            if (old)
                old->Release();
        }
        return *this;
    }
    template <class U, std::enable_if_t<std::is_base_of<T, U>::value, int> = 0>
    ConstRCPtr& operator=(const ConstRCPtr<U>& other)
    {
        Assign(other.mPtr);
        return *this;
    }
    ConstRCPtr& operator=(std::nullptr_t)
    {
        Assign(nullptr);
        return *this;
    }

    const T* Get() const { return mPtr; }
    const T* operator->() const { return mPtr; }
    const T& operator*() const { return *mPtr; }
    explicit operator bool() const { return mPtr != nullptr; }
    bool IsNull() const { return mPtr == nullptr; }

    template <class U>
    bool operator==(const ConstRCPtr<U>& other) const
    {
        return Address() == other.Address();
    }
    template <class U>
    bool operator!=(const ConstRCPtr<U>& other) const
    {
        return Address() != other.Address();
    }
    bool operator==(std::nullptr_t) const { return mPtr == nullptr; }
    bool operator!=(std::nullptr_t) const { return mPtr != nullptr; }
    bool operator==(const T* p) const { return mPtr == p; }
    bool operator!=(const T* p) const { return mPtr != p; }
    // Ordering by address, for ordered containers.
    bool operator<(const ConstRCPtr& other) const
    {
        return std::less<const void*>()(Address(), other.Address());
    }

    // The address of the reference-counted part, the same for every pointer type that points at
    // one object.
    const void* Address() const
    {
        return mPtr ? static_cast<const void*>(static_cast<const LRefCountedObject*>(mPtr))
                    : nullptr;
    }

    // A null pointer that lives as long as the process, for operations that return a reference to
    // a pointer and have nothing to give.
    static const ConstRCPtr& NullRef()
    {
        static const ConstRCPtr null;
        return null;
    }

protected:
    // Stores a new pointee: the new reference is taken before the old one is given up, so a
    // pointer may be assigned something that only its old pointee keeps alive.
    // A copy on write that throws leaves the pointer null; the old pointee is released all the
    // same.
    void Assign(T* p)
    {
        if (p == mPtr)
            return;
        T* old = mPtr;
        mPtr = p;
        try {
            AddReference();
        } catch (...) {
            if (old)
                old->Release();
            throw;
        }
        if (old)
            old->Release();
    }

    // Takes the reference of a newly stored pointer; when the copy that an unshareable pointee
    // needs cannot be made, the reference is given back, the pointer becomes null and the
    // exception passes on.
    void AddReference()
    {
        if (!mPtr)
            return;
        mPtr->AddRef();
        if (!mPtr->IsShareable()) {
            try {
                MakeUnique();
            } catch (...) {
                if (mPtr) {
                    T* taken = mPtr;
                    mPtr = nullptr;
                    taken->Release();
                }
                throw;
            }
        }
    }

    void MakeUnique();

    T* mPtr;

    template <class U>
    friend class ConstRCPtr;
    template <class U>
    friend class RCPtr;
};

template <class T>
class RCPtr : public ConstRCPtr<T>
{
public:
    RCPtr() noexcept = default;
    RCPtr(std::nullptr_t) noexcept {}
    RCPtr(T* p) : ConstRCPtr<T>(p) {}
    RCPtr(const RCPtr& other) : ConstRCPtr<T>(other) {}
    RCPtr(RCPtr&& other) noexcept : ConstRCPtr<T>(std::move(other)) {}
    template <class U,
              std::enable_if_t<std::is_base_of<T, U>::value && !std::is_same<T, U>::value, int> = 0>
    RCPtr(const RCPtr<U>& other) : ConstRCPtr<T>(other)
    {}
    template <class U,
              std::enable_if_t<std::is_base_of<U, T>::value && !std::is_same<T, U>::value, int> = 1>
    explicit RCPtr(const RCPtr<U>& other) : ConstRCPtr<T>(static_cast<const ConstRCPtr<U>&>(other))
    {}

    RCPtr& operator=(const RCPtr& other)
    {
        this->Assign(other.mPtr);
        return *this;
    }
    RCPtr& operator=(RCPtr&& other) noexcept
    {
        ConstRCPtr<T>::operator=(std::move(other));
        return *this;
    }
    template <class U, std::enable_if_t<std::is_base_of<T, U>::value, int> = 0>
    RCPtr& operator=(const RCPtr<U>& other)
    {
        this->Assign(other.mPtr);
        return *this;
    }
    RCPtr& operator=(T* p)
    {
        this->Assign(p);
        return *this;
    }
    RCPtr& operator=(std::nullptr_t)
    {
        this->Assign(nullptr);
        return *this;
    }

    T* Get() const { return this->mPtr; }
    T* operator->() const { return this->mPtr; }
    T& operator*() const { return *this->mPtr; }

    static const RCPtr& NullRef()
    {
        static const RCPtr null;
        return null;
    }
};

// A checked cast of a counted pointer to another class: null when the pointee is not a T.
template <class T, class U>
RCPtr<T> RCPtrCast(const RCPtr<U>& p)
{
    return RCPtr<T>(p.Get() ? dynamic_cast<T*>(p.Get()) : nullptr);
}

template <class T>
void ConstRCPtr<T>::MakeUnique()
{
    if (!mPtr || !mPtr->IsShared())
        return;
    T* copyPtr = nullptr;
    {
        RCPtr<LRefCountedObject> copy = mPtr->CreateCopy();
        if (copy) {
            if constexpr (std::is_same<T, LRefCountedObject>::value)
                copyPtr = copy.Get();
            else
                copyPtr = dynamic_cast<T*>(copy.Get());
        }
        ConstRCPtr<T> typed(copyPtr);
        if (copyPtr != mPtr) {
            T* old = mPtr;
            mPtr = copyPtr;
            if (mPtr)
                mPtr->AddRef();
            old->Release();
        }
    }
    if (!mPtr)
        ThrowException<std::logic_error>(MangledTypeName(typeid(T).name()),
                                         NX_HEADER_PATH "ObjectBase/RefCountedObject", 377);
}

} // namespace NX
