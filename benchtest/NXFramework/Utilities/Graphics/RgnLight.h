// RgnLight: a light region kept as a list of integer edge rectangles (left, top, right, bottom;
// right and bottom exclusive). AddRect appends as given (overlaps allowed); UnionRect adds only
// what is not covered yet; SubtractRect and Intersect cut rectangles into pieces; Normalize turns
// the list into sorted bands of merged, non-overlapping rectangles covering the same area.
// Used by one thread at a time (the root window guards its dirty region with its own mutex).
#pragma once

#include "Utilities/Graphics/RectT.h"

#include <vector>

namespace NX {

class RgnLight
{
public:
    RgnLight() = default;

    void AddRect(const EdgeRect& rect)
    {
        if (!rect.IsEmpty())
            mRects.push_back(rect);
    }
    void AddRect(int left, int top, int right, int bottom)
    {
        AddRect(EdgeRect(left, top, right, bottom));
    }
    void Clear() { mRects.clear(); }
    bool IsEmpty() const { return mRects.empty(); }
    int GetCount() const { return static_cast<int>(mRects.size()); }
    const EdgeRect& GetRect(int index) const { return mRects.at(static_cast<size_t>(index)); }
    const std::vector<EdgeRect>& GetRects() const { return mRects; }
    // false when the region is empty.
    bool GetBoundingBox(EdgeRect& box) const
    {
        if (mRects.empty())
            return false;
        box = mRects.front();
        for (const EdgeRect& r : mRects) {
            box.left = std::min(box.left, r.left);
            box.top = std::min(box.top, r.top);
            box.right = std::max(box.right, r.right);
            box.bottom = std::max(box.bottom, r.bottom);
        }
        return true;
    }
    // Whether any rectangle overlaps the given one.
    bool Intersects(const RectD& rect) const
    {
        for (const EdgeRect& r : mRects)
            if (r.ToRect().Overlaps(rect))
                return true;
        return false;
    }
    void Offset(int dx, int dy)
    {
        for (EdgeRect& r : mRects) {
            r.left += dx;
            r.right += dx;
            r.top += dy;
            r.bottom += dy;
        }
    }

    // Adds what the region does not cover yet of a rectangle (an empty one is ignored).
    void UnionRect(const EdgeRect& rect);
    // Removes a rectangle's area; the overlaps cut out go to removed when given.
    void SubtractRect(const EdgeRect& rect, std::vector<EdgeRect>* removed = nullptr);
    void SubtractRegion(const RgnLight& other, std::vector<EdgeRect>* removed = nullptr);
    // The region becomes its intersection with other.
    void Intersect(const RgnLight& other);
    // Whether any rectangle overlaps the given one.
    bool IntersectsRect(const EdgeRect& rect) const;
    // The same area as bands sorted by top, each band's rectangles sorted by left and merged
    // where they touch or overlap; rectangles of the same columns in touching bands are joined.
    void Normalize();
    // The same rectangles in the same order.
    bool Equals(const RgnLight& other) const;

private:
    std::vector<EdgeRect> mRects;
};

} // namespace NX
