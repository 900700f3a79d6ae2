// RgnLight: a light region kept as a list of integer edge rectangles (left, top, right, bottom):
// add a rectangle, copy, clear, bounding box. Rectangles may overlap; the list is what was added.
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

private:
    std::vector<EdgeRect> mRects;
};

} // namespace NX
