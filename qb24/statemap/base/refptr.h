// zul::refptr<T>: the owning pointer of reference-counted objects (T derived from
// zul::Irefcounted). Each non-null refptr holds one strong reference. The last release does not
// run the destructor on the releasing thread: it hands the object to the garbage collector.
// A single refptr is not synchronised; distinct refptrs to one object may be used on any threads.
#pragma once

#include "statemap/base/refcounted.h"

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace zul {

// Tag: take over a strong reference the caller already holds instead of adding one.
struct AdoptRefTag
{
};
inline constexpr AdoptRefTag adoptRef{};

template <class T>
class refptr
{
    template <class U>
    friend class refptr;

public:
    using element_type = T;

    refptr() noexcept = default;
    refptr(std::nullptr_t) noexcept {}
    refptr(T* p) noexcept : m_ptr(p)
    {
        if (m_ptr)
            retainObject(m_ptr);
    }
    refptr(T* p, AdoptRefTag) noexcept : m_ptr(p) {}
    refptr(const refptr& other) noexcept : refptr(other.m_ptr) {}
    refptr(refptr&& other) noexcept : m_ptr(other.m_ptr) { other.m_ptr = nullptr; }
    template <class U, class = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    refptr(const refptr<U>& other) noexcept : refptr(static_cast<T*>(other.m_ptr))
    {}
    template <class U, class = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    refptr(refptr<U>&& other) noexcept : m_ptr(other.m_ptr)
    {
        other.m_ptr = nullptr;
    }
    ~refptr()
    {
        if (m_ptr)
            releaseObject(m_ptr);
    }

    // Retains the new object, stores it, then releases the old one.
    refptr& operator=(T* p) noexcept
    {
        if (p)
            retainObject(p);
        T* old = m_ptr;
        m_ptr = p;
        if (old)
            releaseObject(old);
        return *this;
    }
    refptr& operator=(const refptr& other) noexcept { return *this = other.m_ptr; }
    refptr& operator=(refptr&& other) noexcept
    {
        if (this != &other) {
            T* old = m_ptr;
            m_ptr = other.m_ptr;
            other.m_ptr = nullptr;
            if (old)
                releaseObject(old);
        }
        return *this;
    }
    template <class U, class = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    refptr& operator=(const refptr<U>& other) noexcept
    {
        return *this = static_cast<T*>(other.m_ptr);
    }
    template <class U, class = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    refptr& operator=(refptr<U>&& other) noexcept
    {
        T* old = m_ptr;
        m_ptr = other.m_ptr;
        other.m_ptr = nullptr;
        if (old)
            releaseObject(old);
        return *this;
    }
    refptr& operator=(std::nullptr_t) noexcept
    {
        reset();
        return *this;
    }

    T* get() const noexcept { return m_ptr; }
    T* operator->() const noexcept { return m_ptr; }
    T& operator*() const noexcept { return *m_ptr; }
    explicit operator bool() const noexcept { return m_ptr != nullptr; }
    bool isNull() const noexcept { return m_ptr == nullptr; }

    void reset() noexcept
    {
        T* old = m_ptr;
        m_ptr = nullptr;
        if (old)
            releaseObject(old);
    }
    void reset(T* p) noexcept { *this = p; }
    void swap(refptr& other) noexcept { std::swap(m_ptr, other.m_ptr); }
    // Gives up ownership without releasing; the caller now holds the reference.
    T* detach() noexcept
    {
        T* p = m_ptr;
        m_ptr = nullptr;
        return p;
    }

    // Takes a strong reference on p as the owning pointer does (revives a queued object).
    static void retainObject(T* p) noexcept
    {
        using U = std::remove_cv_t<T>;
        U* q = const_cast<U*>(p);
        if constexpr (std::is_base_of<refcounted, U>::value) {
            static_cast<refcounted*>(q)->retainStrong();
        } else if constexpr (std::is_same<U, Irefcounted>::value) {
            // The collector's own holders neither revive nor clear the alive flag.
            if (refcounted* r = q->standardRefcounted())
                r->incrementRefCount();
            else
                q->incrementRefCount();
        } else {
            Irefcounted* i = q;
            if (refcounted* r = i->standardRefcounted()) {
                r->retainStrong();
            } else {
                i->incrementRefCount();
                detail::reviveWeakBlock(nullptr, i);
            }
        }
    }
    // Drops a strong reference as the owning pointer does (the last one goes to the collector).
    static void releaseObject(T* p) noexcept
    {
        using U = std::remove_cv_t<T>;
        U* q = const_cast<U*>(p);
        constexpr bool clearAlive = !std::is_same<U, Irefcounted>::value;
        if constexpr (std::is_base_of<refcounted, U>::value) {
            static_cast<refcounted*>(q)->releaseStrong(clearAlive);
        } else {
            Irefcounted* i = q;
            if (refcounted* r = i->standardRefcounted()) {
                r->releaseStrong(clearAlive);
            } else if (i->decrementRefCount() == 1) {
                i->incrementRefCount();
                detail::handOverLastReference(i, clearAlive);
            }
        }
    }

private:
    T* m_ptr = nullptr;
};

template <class T, class... Args>
refptr<T> make_ref(Args&&... args)
{
    return refptr<T>(new T(std::forward<Args>(args)...));
}

template <class T, class U>
refptr<T> static_pointer_cast(const refptr<U>& p) noexcept
{
    return refptr<T>(static_cast<T*>(p.get()));
}
template <class T, class U>
refptr<T> dynamic_pointer_cast(const refptr<U>& p) noexcept
{
    return refptr<T>(dynamic_cast<T*>(p.get()));
}

template <class T, class U>
bool operator==(const refptr<T>& a, const refptr<U>& b) noexcept
{
    return a.get() == b.get();
}
template <class T, class U>
bool operator!=(const refptr<T>& a, const refptr<U>& b) noexcept
{
    return a.get() != b.get();
}
template <class T, class U>
bool operator==(const refptr<T>& a, U* b) noexcept
{
    return a.get() == b;
}
template <class T, class U>
bool operator!=(const refptr<T>& a, U* b) noexcept
{
    return a.get() != b;
}
template <class T, class U>
bool operator==(U* a, const refptr<T>& b) noexcept
{
    return a == b.get();
}
template <class T, class U>
bool operator!=(U* a, const refptr<T>& b) noexcept
{
    return a != b.get();
}
template <class T>
bool operator==(const refptr<T>& a, std::nullptr_t) noexcept
{
    return !a;
}
template <class T>
bool operator!=(const refptr<T>& a, std::nullptr_t) noexcept
{
    return static_cast<bool>(a);
}
template <class T>
bool operator==(std::nullptr_t, const refptr<T>& a) noexcept
{
    return !a;
}
template <class T>
bool operator!=(std::nullptr_t, const refptr<T>& a) noexcept
{
    return static_cast<bool>(a);
}
template <class T, class U>
bool operator<(const refptr<T>& a, const refptr<U>& b) noexcept
{
    return std::less<const void*>()(a.get(), b.get());
}

template <class T>
void swap(refptr<T>& a, refptr<T>& b) noexcept
{
    a.swap(b);
}

// Hash for QHash/QSet keys (found by argument-dependent lookup).
template <class T>
inline unsigned int qHash(const refptr<T>& p, unsigned int seed = 0) noexcept
{
    return static_cast<unsigned int>(std::hash<const void*>()(p.get())) ^ seed;
}

} // namespace zul

namespace std {
template <class T>
struct hash<zul::refptr<T>>
{
    size_t operator()(const zul::refptr<T>& p) const noexcept
    {
        return std::hash<const void*>()(p.get());
    }
};
} // namespace std
