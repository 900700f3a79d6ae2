// Visual parts as hit tests see them: what a point of a bitmap or colour part shows inside a
// target rectangle in each fill mode, the edges, the size tolerance, and the drawing error of a
// part with nothing to draw.
#include "ControlBase/VisualPart.h"
#include "Renderer/Renderer.h"
#include "TestSupport/NXTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace visual_part_test {

using NX::LBitmap;
using NX::LVisualPart;
using NX::RCPtr;

constexpr uint32_t kNothing = 0x00FFFFFF;

// A transparent image of the size with the given opaque pixels, each its own colour.
RCPtr<LBitmap> MakeBitmap(int width, int height, std::initializer_list<std::pair<int, int>> dots)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    uint8_t shade = 10;
    for (const auto& dot : dots) {
        image.setPixelAt(dot.first, dot.second, juce::Colour(shade, 20, 30));
        shade = static_cast<uint8_t>(shade + 10);
    }
    return RCPtr<LBitmap>(new LBitmap(image));
}

RCPtr<LVisualPart> PartOf(const RCPtr<LBitmap>& bitmap, int fillMode)
{
    return RCPtr<LVisualPart>(new LVisualPart("part", bitmap, fillMode, 1.0f, nullptr,
                                              bitmap->GetWidth(), bitmap->GetHeight(), nullptr));
}

bool Visible(uint32_t pixel)
{
    return (pixel >> 24) != 0;
}

TEST(VisualPart, PointsInTargetsByFillMode)
{
    // Stretch: 100 x 100 shown at 50 x 50; a target pixel covers a 2 x 2 source block and hits
    // when any of its pixels is visible.
    RCPtr<LVisualPart> stretched =
        PartOf(MakeBitmap(100, 100, {{61, 41}}), NX::LRenderer::kStretch);
    EXPECT_TRUE(Visible(stretched->GetPixelInTarget(30, 20, 50, 50)));
    EXPECT_FALSE(Visible(stretched->GetPixelInTarget(31, 20, 50, 50)));
    EXPECT_FALSE(Visible(stretched->GetPixelInTarget(30, 21, 50, 50)));
    // Enlarged 4 x 4 to 8 x 8: the point scales down and truncates.
    RCPtr<LVisualPart> small = PartOf(MakeBitmap(4, 4, {{1, 2}}), NX::LRenderer::kStretch);
    EXPECT_TRUE(Visible(small->GetPixelInTarget(3.9f, 5.9f, 8, 8)));
    EXPECT_FALSE(Visible(small->GetPixelInTarget(4.0f, 5.9f, 8, 8)));

    // Tile: the same pixel at x and at x + width.
    RCPtr<LVisualPart> tiled = PartOf(MakeBitmap(4, 4, {{1, 2}}), NX::LRenderer::kTile);
    EXPECT_EQ(tiled->GetPixelInTarget(1, 2, 20, 20), tiled->GetPixelInTarget(5, 2, 20, 20));
    EXPECT_EQ(tiled->GetPixelInTarget(1, 2, 20, 20), tiled->GetPixelInTarget(13, 18, 20, 20));
    EXPECT_TRUE(Visible(tiled->GetPixelInTarget(9, 6, 20, 20)));

    // Centre: a 10 x 10 part in a 6 x 6 target starts at (-2, -2), cut on every side.
    RCPtr<LVisualPart> centred =
        PartOf(MakeBitmap(10, 10, {{2, 2}, {7, 7}}), NX::LRenderer::kCenter);
    EXPECT_TRUE(Visible(centred->GetPixelInTarget(0, 0, 6, 6)));
    EXPECT_TRUE(Visible(centred->GetPixelInTarget(5, 5, 6, 6)));
    EXPECT_FALSE(Visible(centred->GetPixelInTarget(1, 0, 6, 6)));
}

TEST(VisualPart, EdgesAndTheSizeTolerance)
{
    RCPtr<LVisualPart> part = PartOf(MakeBitmap(4, 4, {{3, 0}, {2, 0}}), NX::LRenderer::kStretch);
    // x = width is outside, in content and in target coordinates.
    EXPECT_EQ(part->GetPixel(4, 0), kNothing);
    EXPECT_EQ(part->GetPixel(-1, 0), kNothing);
    EXPECT_EQ(part->GetPixelInTarget(8, 0, 8, 8), kNothing);
    EXPECT_EQ(part->GetPixelInTarget(-0.5f, 0, 8, 8), kNothing);
    // A target within 1.1920929e-6 of the content size is the content size: the point rounds
    // (2.6 -> 3). A bigger difference scales and truncates (2.6 * 4 / 4.1 -> 2).
    EXPECT_EQ(part->GetPixelInTarget(2.6f, 0, 4.000001f, 4), part->GetPixel(3, 0));
    EXPECT_EQ(part->GetPixelInTarget(2.6f, 0, 4.1f, 4), part->GetPixel(2, 0));
    EXPECT_NE(part->GetPixel(3, 0), part->GetPixel(2, 0));
}

TEST(VisualPart, ColourPartsAndTheirErrors)
{
    RCPtr<NX::LFillDescription> red(
        new NX::LFillDescription(NX::LFillDescription::kSolid, NX::ColorT(1, 0, 0, 1)));
    const auto colourPart = [](float opacity, const RCPtr<NX::LFillDescription>& fill) {
        return RCPtr<LVisualPart>(new LVisualPart(
            "colour", RCPtr<LBitmap>(), NX::LRenderer::kStretch, opacity, fill, 10, 10, nullptr));
    };
    EXPECT_EQ(colourPart(0.0f, red)->GetPixel(5, 5) >> 24, 0u);
    EXPECT_EQ(colourPart(0.5f, red)->GetPixel(5, 5), 0x80FF0000u);
    EXPECT_EQ(colourPart(0.5f, red)->GetPixel(10, 5), kNothing);

    // A part with neither bitmap nor fill has nothing to draw or show.
    RCPtr<LVisualPart> empty = colourPart(1.0f, RCPtr<NX::LFillDescription>());
    try {
        empty->Draw(RCPtr<NX::LRenderer>(), 10, 10);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Runtime Error :  : ControlBase/VisualPart : Line 218");
    }
    try {
        empty->GetPixel(1, 1);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Runtime Error :  : ControlBase/VisualPart : Line 91");
    }
    try {
        PartOf(MakeBitmap(4, 4, {}), 7)->GetPixelInTarget(1, 1, 8, 8);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Runtime Error :  : ControlBase/VisualPart : Line 165");
    }
}

} // namespace visual_part_test
