// RectT<T>: a rectangle (x, y, width, height) of doubles (layout) or signed 32-bit integers
// (pixels), and the integer edge rectangle the renderer takes. Plain values; any thread.
#pragma once

#include "Utilities/Graphics/PointT.h"

#include <algorithm>

namespace NX {

// Below this a double extent counts as empty.
constexpr double kGeometryEpsilon = 2.220446049250313e-16;

template <class T>
struct RectT
{
    T x{};
    T y{};
    T width{};
    T height{};

    RectT() = default;
    RectT(T px, T py, T w, T h) : x(px), y(py), width(w), height(h) {}
    RectT(const PointT<T>& origin, const PointT<T>& size)
        : x(origin.x), y(origin.y), width(size.x), height(size.y)
    {}
    static RectT FromSize(T w, T h) { return RectT(T(), T(), w, h); }

    PointT<T> GetOrigin() const { return PointT<T>(x, y); }
    PointT<T> GetSize() const { return PointT<T>(width, height); }
    T Right() const { return x + width; }
    T Bottom() const { return y + height; }

    RectT& Offset(const PointT<T>& by)
    {
        x += by.x;
        y += by.y;
        return *this;
    }
    bool IsEmpty() const;
    // Keeps the overlap; true when it is not empty.
    bool Intersect(const RectT& other)
    {
        const T nx = std::max(x, other.x);
        const T ny = std::max(y, other.y);
        width = std::min(Right(), other.Right()) - nx;
        height = std::min(Bottom(), other.Bottom()) - ny;
        x = nx;
        y = ny;
        return !IsEmpty();
    }
    bool Overlaps(const RectT& other) const
    {
        return x < other.Right() && y < other.Bottom() && other.x < Right() && other.y < Bottom();
    }
    bool Contains(const PointT<T>& p) const
    {
        return x <= p.x && p.x < x + width && y <= p.y && p.y < y + height;
    }
    // The smallest rectangle holding both (an empty side takes the other).
    RectT Union(const RectT& other) const
    {
        if (IsEmpty())
            return other;
        if (other.IsEmpty())
            return *this;
        const T nx = std::min(x, other.x);
        const T ny = std::min(y, other.y);
        return RectT(nx, ny, std::max(Right(), other.Right()) - nx,
                     std::max(Bottom(), other.Bottom()) - ny);
    }
    bool operator==(const RectT& other) const
    {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
    bool operator!=(const RectT& other) const { return !(*this == other); }
    // Negative extents turned round, then edges floored with a tolerance of one part in 2^52.
    void Normalize();
};

template <>
inline bool RectT<double>::IsEmpty() const
{
    return width <= kGeometryEpsilon || height <= kGeometryEpsilon;
}
template <>
inline bool RectT<int>::IsEmpty() const
{
    return width <= 0 || height <= 0;
}
template <>
inline bool RectT<long>::IsEmpty() const
{
    return width <= 0 || height <= 0;
}

// A floor that takes values within one part in 2^52 below an integer as that integer.
inline double FloorTol(double v)
{
    const double tolerance = 2.220446049250313e-16;
    return v < 0 ? std::trunc(v - (v * tolerance + 1.0)) : std::trunc(v + v * tolerance);
}

template <>
inline void RectT<double>::Normalize()
{
    if (width < 0) {
        x += width;
        width = -width;
    }
    if (height < 0) {
        y += height;
        height = -height;
    }
    const double right = FloorTol(x + width);
    const double bottom = FloorTol(y + height);
    x = FloorTol(x);
    y = FloorTol(y);
    width = right - x;
    height = bottom - y;
}

typedef RectT<double> RectD;
typedef RectT<int> RectI;

// Integer rectangles from double ones (per value half away from zero, clamped) and back.
inline RectI ToRectI(const RectD& r)
{
    return RectI(MathUtils::RoundToInt(r.x), MathUtils::RoundToInt(r.y),
                 MathUtils::RoundToInt(r.width), MathUtils::RoundToInt(r.height));
}
inline RectD ToRectD(const RectI& r)
{
    return RectD(r.x, r.y, r.width, r.height);
}

// The edge form (left, top, right, bottom) the renderer expects.
struct EdgeRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    EdgeRect() = default;
    EdgeRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
    // Truncates x + 0.5, y + 0.5, width + 0.5 and height + 0.5; right and bottom add the sizes.
    static EdgeRect FromRect(const RectD& r)
    {
        const int l = static_cast<int>(r.x + 0.5);
        const int t = static_cast<int>(r.y + 0.5);
        return EdgeRect(l, t, l + static_cast<int>(r.width + 0.5),
                        t + static_cast<int>(r.height + 0.5));
    }
    RectD ToRect() const { return RectD(left, top, right - left, bottom - top); }
    bool IsEmpty() const { return right <= left || bottom <= top; }
};

} // namespace NX
