#include "Utilities/Graphics/RgnLight.h"

#include <algorithm>

namespace NX {

namespace rgn_light {

bool Overlap(const EdgeRect& a, const EdgeRect& b)
{
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

} // namespace rgn_light

void RgnLight::UnionRect(const EdgeRect& rect)
{
    if (rect.IsEmpty())
        return;
    SubtractRect(rect);
    mRects.push_back(rect);
}

void RgnLight::SubtractRect(const EdgeRect& r, std::vector<EdgeRect>* removed)
{
    std::vector<EdgeRect> kept;
    kept.reserve(mRects.size());
    for (EdgeRect n : mRects) {
        if (!rgn_light::Overlap(n, r)) {
            kept.push_back(n);
            continue;
        }
        // Full-width bands above and below, then side pieces within the overlap's height.
        if (n.top < r.top) {
            kept.emplace_back(n.left, n.top, n.right, r.top);
            n.top = r.top;
        }
        if (r.bottom < n.bottom) {
            kept.emplace_back(n.left, r.bottom, n.right, n.bottom);
            n.bottom = r.bottom;
        }
        if (n.left < r.left) {
            kept.emplace_back(n.left, n.top, r.left, n.bottom);
            n.left = r.left;
        }
        if (r.right < n.right) {
            kept.emplace_back(r.right, n.top, n.right, n.bottom);
            n.right = r.right;
        }
        if (removed)
            removed->push_back(n);
    }
    mRects.swap(kept);
}

void RgnLight::SubtractRegion(const RgnLight& other, std::vector<EdgeRect>* removed)
{
    for (const EdgeRect& r : other.mRects)
        SubtractRect(r, removed);
}

void RgnLight::Intersect(const RgnLight& other)
{
    std::vector<EdgeRect> overlaps;
    SubtractRegion(other, &overlaps);
    mRects.swap(overlaps);
}

bool RgnLight::IntersectsRect(const EdgeRect& rect) const
{
    for (const EdgeRect& r : mRects)
        if (rgn_light::Overlap(r, rect))
            return true;
    return false;
}

void RgnLight::Normalize()
{
    if (mRects.empty())
        return;
    // Band edges: every top and bottom.
    std::vector<int> edges;
    for (const EdgeRect& r : mRects) {
        edges.push_back(r.top);
        edges.push_back(r.bottom);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    // Each band's columns, merged where they touch or overlap.
    std::vector<std::vector<EdgeRect>> bands;
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        const int top = edges[i];
        const int bottom = edges[i + 1];
        std::vector<EdgeRect> band;
        for (const EdgeRect& r : mRects)
            if (r.top <= top && bottom <= r.bottom && r.left < r.right)
                band.emplace_back(r.left, top, r.right, bottom);
        std::sort(band.begin(), band.end(),
                  [](const EdgeRect& a, const EdgeRect& b) { return a.left < b.left; });
        std::vector<EdgeRect> merged;
        for (const EdgeRect& r : band) {
            if (!merged.empty() && r.left <= merged.back().right)
                merged.back().right = std::max(merged.back().right, r.right);
            else
                merged.push_back(r);
        }
        if (!merged.empty())
            bands.push_back(merged);
    }
    // A rectangle joins the one of the same columns in the band right below it.
    for (size_t i = 0; i + 1 < bands.size(); ++i)
        for (auto it = bands[i].begin(); it != bands[i].end();) {
            auto below = std::find_if(bands[i + 1].begin(), bands[i + 1].end(),
                                      [&](const EdgeRect& s) {
                                          return s.top == it->bottom && s.left == it->left &&
                                                 s.right == it->right;
                                      });
            if (below == bands[i + 1].end()) {
                ++it;
                continue;
            }
            below->top = it->top;
            it = bands[i].erase(it);
        }
    mRects.clear();
    for (const std::vector<EdgeRect>& band : bands)
        mRects.insert(mRects.end(), band.begin(), band.end());
    std::stable_sort(mRects.begin(), mRects.end(), [](const EdgeRect& a, const EdgeRect& b) {
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    });
}

bool RgnLight::Equals(const RgnLight& other) const
{
    if (mRects.size() != other.mRects.size())
        return false;
    for (size_t i = 0; i < mRects.size(); ++i) {
        const EdgeRect& a = mRects[i];
        const EdgeRect& b = other.mRects[i];
        if (a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom)
            return false;
    }
    return true;
}

} // namespace NX
