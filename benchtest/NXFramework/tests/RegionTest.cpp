// Regions: rectangles added, united, cut out and intersected, and normalised into sorted bands
// that cover the same pixels without overlap, checked against a pixel mask.
#include "Utilities/Graphics/RgnLight.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace region_test {

using NX::EdgeRect;
using NX::RgnLight;

constexpr int kSide = 40;

// How often each pixel of a 40 x 40 area is covered.
std::vector<int> Coverage(const RgnLight& region)
{
    std::vector<int> mask(kSide * kSide, 0);
    for (const EdgeRect& r : region.GetRects())
        for (int y = std::max(0, r.top); y < std::min(kSide, r.bottom); ++y)
            for (int x = std::max(0, r.left); x < std::min(kSide, r.right); ++x)
                ++mask[static_cast<size_t>(y * kSide + x)];
    return mask;
}

RgnLight Of(const std::vector<EdgeRect>& rects)
{
    RgnLight region;
    for (const EdgeRect& r : rects)
        region.AddRect(r);
    return region;
}

TEST(Region, OperationsCutAndJoinAsTheirAreasSay)
{
    const struct
    {
        const char* what;
        std::vector<EdgeRect> start;
        int op; // 0 union, 1 subtract, 2 intersect, 3 normalise only
        std::vector<EdgeRect> with;
        std::vector<EdgeRect> normalized;
    } cases[] = {
        {"union of two overlapping", {{0, 0, 10, 10}}, 0, {{5, 5, 15, 15}},
         {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}},
        {"a hole cut out", {{0, 0, 10, 10}}, 1, {{3, 3, 6, 6}},
         {{0, 0, 10, 3}, {0, 3, 3, 6}, {6, 3, 10, 6}, {0, 6, 10, 10}}},
        {"intersection with two", {{0, 0, 10, 10}}, 2, {{5, 5, 20, 20}, {-5, -5, 2, 2}},
         {{0, 0, 2, 2}, {5, 5, 10, 10}}},
        {"side by side joined", {{0, 0, 5, 10}, {5, 0, 10, 10}}, 3, {}, {{0, 0, 10, 10}}},
        {"stacked joined", {{0, 5, 10, 10}, {0, 0, 10, 5}}, 3, {}, {{0, 0, 10, 10}}},
        {"empty rectangle ignored", {{0, 0, 4, 4}}, 0, {{6, 6, 6, 9}}, {{0, 0, 4, 4}}},
        {"subtracting nothing it covers", {{0, 0, 4, 4}}, 1, {{4, 0, 8, 4}}, {{0, 0, 4, 4}}},
    };
    for (const auto& c : cases) {
        RgnLight region = Of(c.start);
        for (const EdgeRect& r : c.with) {
            if (c.op == 0)
                region.UnionRect(r);
            else if (c.op == 1)
                region.SubtractRect(r);
        }
        if (c.op == 2)
            region.Intersect(Of(c.with));
        region.Normalize();
        EXPECT_TRUE(region.Equals(Of(c.normalized))) << c.what << ": " << region.GetCount();
    }
}

TEST(Region, NormalisingKeepsEveryPixelOnceAndSubtractingHandsOverTheOverlaps)
{
    uint32_t seed = 12345;
    const auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<uint32_t>(range));
    };
    const auto randomRect = [&next] {
        const int l = next(kSide - 1), t = next(kSide - 1);
        return EdgeRect(l, t, l + 1 + next(kSide - l), t + 1 + next(kSide - t));
    };
    for (int round = 0; round < 50; ++round) {
        RgnLight region;
        std::vector<int> expected(kSide * kSide, 0);
        for (int i = 0; i < 6; ++i) {
            const EdgeRect r = randomRect();
            region.UnionRect(r);
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    expected[static_cast<size_t>(y * kSide + x)] = 1;
        }
        // Union keeps every pixel once; so does normalising, in sorted, disjoint bands.
        EXPECT_EQ(Coverage(region), expected) << round;
        region.Normalize();
        EXPECT_EQ(Coverage(region), expected) << round;
        for (int i = 1; i < region.GetCount(); ++i) {
            const EdgeRect& a = region.GetRect(i - 1);
            const EdgeRect& b = region.GetRect(i);
            EXPECT_TRUE(a.top < b.top || (a.top == b.top && a.right < b.left)) << round;
        }

        // What a subtraction removes plus what stays is the region again.
        const EdgeRect cut = randomRect();
        std::vector<EdgeRect> removed;
        RgnLight rest = region;
        rest.SubtractRect(cut, &removed);
        EXPECT_FALSE(rest.IntersectsRect(cut));
        RgnLight joined = rest;
        for (const EdgeRect& r : removed)
            joined.AddRect(r);
        EXPECT_EQ(Coverage(joined), expected) << round;
    }
}

} // namespace region_test
