// PointT<T>: a point of doubles (layout, scrolling) or of signed 32-bit integers (input, pixels).
// Plain value; any thread.
#pragma once

#include "Utilities/Computation/MathUtils.h"

#include <cmath>
#include <cstdint>

namespace NX {

template <class T>
struct PointT
{
    T x{};
    T y{};

    PointT() = default;
    PointT(T px, T py) : x(px), y(py) {}

    PointT& operator+=(const PointT& other)
    {
        x += other.x;
        y += other.y;
        return *this;
    }
    PointT& operator-=(const PointT& other)
    {
        x -= other.x;
        y -= other.y;
        return *this;
    }
    PointT operator+(const PointT& other) const { return PointT(x + other.x, y + other.y); }
    PointT operator-(const PointT& other) const { return PointT(x - other.x, y - other.y); }
    bool operator==(const PointT& other) const;
    bool operator!=(const PointT& other) const { return !(*this == other); }
};

// Doubles compare within 2.220446049250313e-15 on each coordinate.
template <>
inline bool PointT<double>::operator==(const PointT& other) const
{
    return std::fabs(x - other.x) <= 2.220446049250313e-15 &&
           std::fabs(y - other.y) <= 2.220446049250313e-15;
}
template <>
inline bool PointT<long>::operator==(const PointT& other) const
{
    return x == other.x && y == other.y;
}
template <>
inline bool PointT<int>::operator==(const PointT& other) const
{
    return x == other.x && y == other.y;
}

typedef PointT<double> PointD;
typedef PointT<int> PointI;

// Integer points from double points (half away from zero, clamped) and back (checked casts).
inline PointI ToPointI(const PointD& p)
{
    return PointI(MathUtils::RoundToInt(p.x), MathUtils::RoundToInt(p.y));
}
inline PointD ToPointD(const PointI& p)
{
    return PointD(MathUtils::SafeCastToDouble(static_cast<double>(p.x)),
                  MathUtils::SafeCastToDouble(static_cast<double>(p.y)));
}

} // namespace NX
