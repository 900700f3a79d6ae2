// The JUCE renderer drawing into an image: bitmaps stretched, centred and tiled (by draws and by
// a pattern) read back pixel by pixel, the cache of rendered bitmaps, refused destinations and
// modes, offscreen surfaces drawn into the window and saved as PNG files, and a root window whose
// paint fails part way painting cleanly the next time.
#include "ControlBase/Look.h"
#include "ControlBase/RootWindow.h"
#include "ControlBase/VisualPartDescriptor.h"
#include "FrameworkFixtures.h"
#include "Renderer/JUCE/JUCERenderer.h"
#include "TestSupport/NXTestSupport.h"
#include "Utilities/Graphics/Bitmap.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace juce_renderer_test {

using NX::RCPtr;
using NX::RectD;

constexpr uint32_t kTopLeft = 0xFFFF0000;
constexpr uint32_t kTopRight = 0xFF00FF00;
constexpr uint32_t kBottomLeft = 0xFF0000FF;
constexpr uint32_t kBottomRight = 0xFFFFFF00;
constexpr uint32_t kNothing = 0x00000000;

// A 2 x 2 bitmap, one colour per pixel, inside a larger image (a sub-bitmap at (1, 1)).
RCPtr<NX::LBitmap> Quad()
{
    juce::Image image(juce::Image::ARGB, 4, 4, true);
    image.setPixelAt(1, 1, juce::Colour(kTopLeft));
    image.setPixelAt(2, 1, juce::Colour(kTopRight));
    image.setPixelAt(1, 2, juce::Colour(kBottomLeft));
    image.setPixelAt(2, 2, juce::Colour(kBottomRight));
    return RCPtr<NX::LBitmap>(new NX::LBitmap(image, NX::RectI(1, 1, 2, 2)));
}

// An image of 40 x 30 and the renderer drawing into it between RenderStart and RenderFinish.
class ImageTarget
{
public:
    ImageTarget() : image(juce::Image::ARGB, 40, 30, true), graphics(image)
    {
        RCPtr<NX::LRenderContextInfo> made;
        renderer->CreateRenderContext(NX::RectI(0, 0, 40, 30), nullptr, made);
        context = RCPtr<NX::LJUCERenderContextInfo>(made);
        context->SetGraphics(&graphics);
        renderer->RenderStart(made);
    }
    ~ImageTarget()
    {
        renderer->RenderFinish(RCPtr<NX::LRenderContextInfo>(context));
        context->SetGraphics(nullptr);
    }
    uint32_t At(int x, int y) const { return image.getPixelAt(x, y).getARGB(); }

    juce::Image image;
    juce::Graphics graphics;
    RCPtr<NX::LJUCERenderer> renderer{new NX::LJUCERenderer};
    RCPtr<NX::LJUCERenderContextInfo> context;
};

TEST(JuceRenderer, BitmapsByFillModeReadBackPixelByPixel)
{
    const struct
    {
        const char* name;
        RectD destination;
        int mode;
        std::vector<std::pair<std::pair<int, int>, uint32_t>> pixels;
    } cases[] = {
        // Resampled inside the bitmap only: its corners keep their colours (JUCE smooths the
        // far edge of a scaled image, so the corner inside it is read).
        {"stretch", RectD(10, 10, 8, 8), NX::LRenderer::kStretch,
         {{{10, 10}, kTopLeft}, {{16, 16}, kBottomRight}, {{9, 9}, kNothing}, {{18, 10}, kNothing}}},
        {"centre", RectD(0, 0, 6, 5), NX::LRenderer::kCenter,
         {{{2, 1}, kTopLeft}, {{3, 2}, kBottomRight}, {{1, 1}, kNothing}, {{4, 3}, kNothing}}},
        // Ratios 2.5 and 2: three by two draws.
        {"tile by draws", RectD(5, 5, 5, 4), NX::LRenderer::kTile,
         {{{5, 5}, kTopLeft}, {{9, 5}, kTopLeft}, {{8, 6}, kBottomRight}, {{10, 5}, kNothing}}},
        // Ratio 4 along x: a pattern fill.
        {"tile by pattern", RectD(20, 20, 8, 2), NX::LRenderer::kTile,
         {{{26, 21}, kBottomLeft}, {{27, 20}, kTopRight}, {{28, 20}, kNothing}}},
        // The bitmap's own size: the mode is not looked at.
        {"own size, mode 3", RectD(30, 0, 2, 2), 3, {{{31, 1}, kBottomRight}}},
    };
    for (const auto& c : cases) {
        ImageTarget target;
        const RCPtr<NX::LBitmap> quad = Quad();
        EXPECT_EQ(target.renderer->DrawBitmap(quad, c.destination, c.mode), NX::NX_OK) << c.name;
        for (const auto& p : c.pixels)
            EXPECT_EQ(target.At(p.first.first, p.first.second), p.second)
                << c.name << " at " << p.first.first << "," << p.first.second;
    }
}

// A look over the whole 40 x 30 image whose text box is inset by 4 x 2, its text in the
// foreground part given.
RCPtr<NX::LLook> TextLook(const RCPtr<NX::LVisualPartDescriptor>& foreground, float hAlign)
{
    RCPtr<NX::LLookDescriptor> descriptor(new NX::LLookDescriptor("text"));
    descriptor->hasText = true;
    descriptor->textRect.present = true;
    descriptor->textRect.leftAbs = 4;
    descriptor->textRect.rightAbs = -4;
    descriptor->textRect.topAbs = 2;
    descriptor->textRect.bottomAbs = -2;
    descriptor->textHAlign = hAlign;
    descriptor->textForegroundPart = foreground;
    RCPtr<NX::LLook> look(new NX::LLook(descriptor, false));
    look->SetSize(40, 30);
    look->SetFont(NX::LFont::GetFont("DejaVu Sans", 0, 12.0f));
    look->SetText(NX::String("Hi"));
    return look;
}

RCPtr<NX::LVisualPartDescriptor> Foreground(int fillType, bool bitmap)
{
    RCPtr<NX::LVisualPartDescriptor> part(new NX::LVisualPartDescriptor);
    part->width = part->height = 2;
    if (bitmap)
        part->bitmap = Quad();
    else
        part->fill = new NX::LFillDescription(fillType, NX::ColorT(1, 0, 0, 1));
    return part;
}

// The ink of the image: its bounding box and whether every inked pixel is reddish.
struct Ink
{
    NX::RectI box;
    bool allRed = true;
};

Ink InkOf(const juce::Image& image)
{
    Ink ink;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x) {
            const juce::Colour c = image.getPixelAt(x, y);
            if (c.getAlpha() == 0)
                continue;
            ink.box = ink.box.Union(NX::RectI(x, y, 1, 1));
            if (c.getGreen() > 0 || c.getBlue() > 0)
                ink.allRed = false;
        }
    return ink;
}

TEST(JuceRenderer, ALookDrawsItsTextLineByLineInsideItsTextBox)
{
    for (const float hAlign : {0.0f, 1.0f}) {
        ImageTarget target;
        const RCPtr<NX::LLook> look = TextLook(Foreground(NX::LFillDescription::kSolid, false),
                                               hAlign);
        ASSERT_EQ(look->PaintSecondPass(target.renderer, NX::RgnLight()), NX::NX_OK);
        const Ink ink = InkOf(target.image);
        ASSERT_FALSE(ink.box.IsEmpty()) << hAlign;
        EXPECT_TRUE(ink.allRed);
        EXPECT_EQ(NX::RectI(4, 2, 32, 26).Union(ink.box), NX::RectI(4, 2, 32, 26)) << hAlign;
        const int textWidth = look->GetFontText()->GetMaxLineWidth();
        if (hAlign == 0.0f)
            EXPECT_LT(ink.box.x, 4 + 3);
        else
            EXPECT_GT(ink.box.x, 36 - textWidth - 1);
        EXPECT_FALSE(target.renderer->HasSavedStates());
    }

    // Without a text rectangle or text sizing the look has no text to draw.
    ImageTarget target;
    NX::LLook plain(RCPtr<NX::LLookDescriptor>(new NX::LLookDescriptor("plain")), false);
    plain.SetSize(40, 30);
    EXPECT_EQ(plain.SetText(NX::String("x")), 1);
    EXPECT_EQ(plain.PaintSecondPass(target.renderer, NX::RgnLight()), NX::NX_OK);
    EXPECT_TRUE(InkOf(target.image).box.IsEmpty());
}

TEST(JuceRenderer, TextInABitmapOrGradientForegroundIsRefusedAndItsStatesUndone)
{
    const struct
    {
        int fillType;
        bool bitmap;
        const char* message;
    } cases[] = {
        {NX::LFillDescription::kSolid, true,
         "Domain Error : Bitmap fill for text foreground part not yet implemented. :  : "
         "ControlBase/Look : Line 293"},
        {NX::LFillDescription::kLinearGradient, false,
         "Domain Error : Gradient fill for text foreground part not yet implemented. :  : "
         "ControlBase/Look : Line 302"},
    };
    for (const auto& c : cases) {
        ImageTarget target;
        const RCPtr<NX::LLook> look = TextLook(Foreground(c.fillType, c.bitmap), 0.0f);
        try {
            look->PaintSecondPass(target.renderer, NX::RgnLight());
            ADD_FAILURE() << "no exception: " << c.message;
        } catch (const std::domain_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_FALSE(target.renderer->HasSavedStates()) << c.message;
        EXPECT_TRUE(InkOf(target.image).box.IsEmpty());
    }
}

TEST(JuceRenderer, FramesRectanglesLinesAndTextMeasures)
{
    ImageTarget target;
    const NX::ColorT red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1);
    ASSERT_EQ(target.renderer->FrameRect(RectD(5, 5, 10, 8), red, 1.0f), NX::NX_OK);
    ASSERT_EQ(target.renderer->DrawRect(RectD(20, 5, 10, 8), green, red, 1.0f), NX::NX_OK);
    ASSERT_EQ(target.renderer->DrawLine(NX::PointD(0, 25.5), NX::PointD(40, 25.5), blue, 1.0f),
              NX::NX_OK);
    const struct
    {
        int x, y;
        uint32_t colour;
    } pixels[] = {
        {5, 5, kTopLeft},      {14, 12, kTopLeft}, {9, 8, kNothing},  // the frame, not inside
        {20, 5, kTopLeft},     {24, 8, kTopRight},                    // frame over the fill
        {10, 25, kBottomLeft}, {10, 24, kNothing}, {10, 26, kNothing}, // one pixel high
    };
    for (const auto& p : pixels)
        EXPECT_EQ(target.At(p.x, p.y), p.colour) << p.x << "," << p.y;

    const RCPtr<NX::LFont> font = NX::LFont::GetFont("DejaVu Sans", 0, 12.0f);
    int height = 0, top = 0, descent = 0;
    ASSERT_EQ(target.renderer->GetFontMetrics(font, height, top, descent), NX::NX_OK);
    EXPECT_EQ(height, font->GetHeight());
    EXPECT_LT(top, 0);
    EXPECT_GT(descent, 0);
    const RectD hi = target.renderer->MeasureText(NX::String("Hi"), font);
    EXPECT_EQ(hi.x, 0);
    EXPECT_EQ(hi.y, top);
    EXPECT_EQ(hi.height, height);
    EXPECT_GT(hi.width, 0);
    EXPECT_LT(hi.width, target.renderer->MeasureText(NX::String("Hi there"), font).width);
}

TEST(JuceRenderer, RenderedBitmapsAreCachedAndBadDestinationsRefused)
{
    ImageTarget target;
    const RCPtr<NX::LBitmap> quad = Quad();
    ASSERT_EQ(target.renderer->DrawBitmap(quad, RectD(0, 0, 8, 8), NX::LRenderer::kStretch), 0);
    ASSERT_EQ(target.renderer->DrawBitmap(quad, RectD(10, 0, 8, 8), NX::LRenderer::kStretch), 0);
    EXPECT_EQ(target.renderer->GetCachedBitmapCount(), 1);
    ASSERT_EQ(target.renderer->DrawBitmap(quad, RectD(20, 0, 8, 7), NX::LRenderer::kStretch), 0);
    EXPECT_EQ(target.renderer->GetCachedBitmapCount(), 2);

    try {
        target.renderer->DrawBitmap(quad, RectD(0, 20, 5, 5), 3);
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Invalid Argument : Invalid ResizeType passed to DrawBitmap. :  : "
                               "Renderer/JUCE/JUCERenderer : Line 716");
    }
    EXPECT_EQ(target.renderer->GetCachedBitmapCount(), 2);

    nxtest::AssertionCapture assertions;
    EXPECT_EQ(target.renderer->DrawBitmap(quad, RectD(0, 20, 0, 5), 0), 1);
    EXPECT_EQ(target.renderer->DrawBitmap(quad, RectD(0, 20, -3, 5), 0), 1);
    EXPECT_EQ(target.renderer->DrawBitmap(quad, RectD(0, 0, 5000, 5), 0), NX::NX_E_INVALIDARG);
    EXPECT_TRUE(assertions.Contains("JUCERenderer", 712));
    EXPECT_EQ(target.renderer->GetCachedBitmapCount(), 2);
    EXPECT_EQ(target.At(0, 20), kNothing);

    RCPtr<NX::LJUCERenderer> idle(new NX::LJUCERenderer);
    EXPECT_THROW(idle->DrawBitmap(quad, RectD(0, 0, 4, 4), 0), std::runtime_error);
    EXPECT_TRUE(assertions.Contains("JUCERenderer", 597));
}

TEST(JuceRenderer, OffscreenSurfacesKeepTheirContentGrowAndAreSavedAsPng)
{
    ImageTarget target;
    const RCPtr<NX::LJUCERenderer>& renderer = target.renderer;
    RCPtr<NX::LRenderContextInfo> made;
    ASSERT_EQ(renderer->CreateSurface(NX::PointD(8, 6), made), NX::NX_OK);
    const RCPtr<NX::LJUCERenderContextInfo> surface(made);
    ASSERT_TRUE(surface && surface->IsOffscreen());
    {
        nxtest::AssertionCapture assertions;
        surface->SetGraphics(&target.graphics);
        EXPECT_TRUE(assertions.Contains("JUCERenderContextInfo", 44));
        surface->SetGraphics(nullptr);
    }

    // Rendered inside the window's render: the window's context is current again afterwards.
    ASSERT_EQ(renderer->RenderStart(made), NX::NX_OK);
    renderer->FillRect(RectD(2, 1, 3, 2), NX::ColorT(0, 0, 1, 1));
    ASSERT_EQ(renderer->RenderFinish(made), NX::NX_OK);
    EXPECT_EQ(surface->GetFrontImage().getPixelAt(3, 2).getARGB(), kBottomLeft);
    EXPECT_EQ(target.At(3, 2), kNothing);
    ASSERT_EQ(renderer->DrawContext(made, NX::PointD(20, 10), NX::RectI(2, 1, 3, 2)), NX::NX_OK);
    EXPECT_EQ(target.At(20, 10), kBottomLeft);
    EXPECT_EQ(target.At(22, 11), kBottomLeft);
    EXPECT_EQ(target.At(23, 11), kNothing);
    nxtest::AssertionCapture assertions;
    EXPECT_EQ(renderer->DrawContext(RCPtr<NX::LRenderContextInfo>(target.context),
                                    NX::PointD(0, 0), NX::RectI(0, 0, 4, 4)),
              NX::NX_E_INVALIDARG);

    // Larger bounds grow the image at the next render; smaller ones leave its size.
    surface->SetBounds(RectD(0, 0, 20, 10));
    renderer->RenderStart(made);
    renderer->RenderFinish(made);
    EXPECT_EQ(surface->GetFrontImage().getWidth(), 20);
    surface->SetBounds(RectD(0, 0, 4, 4));
    renderer->RenderStart(made);
    renderer->FillRect(RectD(0, 0, 1, 1), NX::ColorT(1, 0, 0, 1));
    renderer->RenderFinish(made);
    EXPECT_EQ(surface->GetFrontImage().getWidth(), 20);

    nxtest::TempFolder folder;
    ASSERT_EQ(surface->SaveImage(folder.File("capture").c_str()), NX::NX_OK);
    const juce::Image saved =
        juce::ImageFileFormat::loadFrom(juce::File(juce::String(folder.File("capture.png"))));
    ASSERT_TRUE(saved.isValid());
    EXPECT_EQ(saved.getWidth(), 20);
    EXPECT_EQ(saved.getPixelAt(0, 0).getARGB(), kTopLeft);
    EXPECT_EQ(surface->SaveImage(folder.File("missing/capture").c_str()), NX::NX_E_FAIL);
    EXPECT_FALSE(juce::File(juce::String(folder.File("missing"))).exists());
}

// Fills its rectangle red, or throws while told to.
class Painter : public NX::LControl
{
public:
    using LControl::LControl;
    NX::NXRESULT PaintContent(const RCPtr<NX::LRenderer>& renderer, const RectD&) override
    {
        if (fail)
            throw std::runtime_error("drawing failed");
        return renderer->FillRect(RectD(0, 0, GetRect().width, GetRect().height),
                                  NX::ColorT(1, 0, 0, 1));
    }
    bool fail = true;
};

class PaintingWindow : public nxtest::WindowTest
{
};

TEST_F(PaintingWindow, APaintThatFailsPartWayLeavesTheNextOneClean)
{
    ImageTarget target;
    OpenWindow(RCPtr<NX::LRenderer>(target.renderer));
    const RCPtr<NX::LControlFactory> factory = app->GetControlFactory();
    factory->RegisterControlClass("Test.Painter", NX::CreateControlOfClass<Painter>);
    const RCPtr<Painter> painter(factory->CreateControl(
        window->GetRootControl(), nxtest::Describe("Test.Painter", "painter", 4, 4, 10, 10)));
    ASSERT_TRUE(painter);
    NX::RgnLight all;
    all.AddRect(0, 0, 40, 30);

    EXPECT_THROW(window->Paint(all), std::runtime_error);
    EXPECT_FALSE(target.renderer->HasSavedStates());
    EXPECT_EQ(target.At(5, 5), kNothing);
    painter->fail = false;
    window->Paint(all);
    EXPECT_EQ(target.At(5, 5), 0xFFFF0000u);
    EXPECT_EQ(target.At(14, 14), kNothing);
}

} // namespace juce_renderer_test
