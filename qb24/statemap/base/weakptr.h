// zul::weakptr<T>: observes a reference-counted object without owning it. It holds only the
// object's weak-reference block; the object is reached through the block on each access. A
// single weakptr is not synchronised; distinct weakptrs may be used on any threads.
#pragma once

#include "statemap/base/refptr.h"

#include <type_traits>

namespace zul {

template <class T>
class weakptr
{
    template <class U>
    friend class weakptr;

public:
    weakptr() noexcept = default;
    weakptr(std::nullptr_t) noexcept {}
    weakptr(T* p) : m_handle(handleOf(p)) {}
    template <class U, class = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    weakptr(const refptr<U>& p) : m_handle(handleOf(static_cast<T*>(p.get())))
    {}
    weakptr(const weakptr& other) noexcept = default;
    weakptr(weakptr&& other) noexcept = default;
    template <class U, class = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    weakptr(const weakptr<U>& other) noexcept : m_handle(other.m_handle)
    {}

    // The same block observed as another type; get and lock answer null unless the object is a T.
    template <class U>
    static weakptr fromOther(const weakptr<U>& other) noexcept
    {
        weakptr w;
        w.m_handle = other.m_handle;
        return w;
    }

    weakptr& operator=(const weakptr& other) noexcept = default;
    weakptr& operator=(weakptr&& other) noexcept = default;
    // Takes the new block first, stores it, then drops the old one.
    weakptr& operator=(T* p)
    {
        WeakReferenceHandle h = handleOf(p);
        m_handle.swap(h);
        return *this;
    }
    template <class U, class = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    weakptr& operator=(const refptr<U>& p)
    {
        return *this = static_cast<T*>(p.get());
    }
    weakptr& operator=(std::nullptr_t) noexcept
    {
        reset();
        return *this;
    }

    // The object without taking a reference, or null when it is gone, queued for destruction or
    // not a T. Only safe where a strong reference is otherwise known to exist during the use.
    T* get() const
    {
        WeakReferenceBlock* b = m_handle.block();
        if (!b || b->alive.load() == 0)
            return nullptr;
        refcounted* obj = b->object.load();
        if (!obj)
            return nullptr;
        return castTo(obj);
    }

    // A new strong reference to the object, or an empty refptr when it is gone, queued for
    // destruction or not a T. Safe against a concurrent destruction by the collector.
    refptr<T> lock() const
    {
        WeakReferenceBlock* b = m_handle.block();
        if (!b || b->alive.load() == 0)
            return refptr<T>();
        T* result = nullptr;
        b->lockGuard();
        if (b->alive.load() != 0) {
            if (refcounted* obj = b->object.load()) {
                result = castTo(obj);
                if (result)
                    obj->incrementRefCount();
            }
        }
        b->unlockGuard();
        return refptr<T>(result, adoptRef);
    }

    bool expired() const { return get() == nullptr; }
    bool isNull() const noexcept { return m_handle.block() == nullptr; }
    void reset() noexcept { m_handle.reset(); }
    void swap(weakptr& other) noexcept { m_handle.swap(other.m_handle); }

    // The shared block (null when empty); identifies the observed object even after it is gone.
    WeakReferenceBlock* block() const noexcept { return m_handle.block(); }

    friend bool operator==(const weakptr& a, const weakptr& b) noexcept
    {
        return a.block() == b.block();
    }
    friend bool operator!=(const weakptr& a, const weakptr& b) noexcept
    {
        return a.block() != b.block();
    }
    friend bool operator<(const weakptr& a, const weakptr& b) noexcept
    {
        return std::less<const void*>()(a.block(), b.block());
    }

private:
    static WeakReferenceHandle handleOf(T* p)
    {
        if (!p)
            return WeakReferenceHandle();
        using U = std::remove_cv_t<T>;
        return static_cast<Irefcounted*>(const_cast<U*>(p))->weakReferenceBlock();
    }
    static T* castTo(refcounted* obj)
    {
        using U = std::remove_cv_t<T>;
        if constexpr (std::is_same<U, refcounted>::value) {
            return obj;
        } else if constexpr (std::is_same<U, Irefcounted>::value) {
            return static_cast<Irefcounted*>(obj);
        } else {
            return dynamic_cast<U*>(static_cast<Irefcounted*>(obj));
        }
    }

    WeakReferenceHandle m_handle;
};

template <class T, class U>
weakptr<T> weak_pointer_cast(const weakptr<U>& p) noexcept
{
    return weakptr<T>::fromOther(p);
}

} // namespace zul
