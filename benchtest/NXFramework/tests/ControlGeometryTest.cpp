// A control's offscreen surface against a renderer that hands out surfaces up to a maximum size,
// and the looks of a control: replacing one, reading its text, a bitmap for all of them, weights
// and the scroll offset's rounding.
#include "ControlBase/RootWindow.h"
#include "Controls/Label.h"
#include "FrameworkFixtures.h"
#include "Renderer/Renderer.h"
#include "TestSupport/NXTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace control_geometry_test {

using NX::LControl;
using NX::LLook;
using NX::PointD;
using NX::RCPtr;
using NX::RectD;

// Draws nothing; its surfaces are plain render contexts no larger than `maximum`.
class SurfaceRenderer : public NX::LRenderer
{
public:
    NX::NXRESULT FillRect(const RectD&, const NX::ColorT&) override { return NX::NX_OK; }
    NX::NXRESULT DrawBitmap(const RCPtr<NX::LBitmap>&, const RectD&, int) override
    {
        return NX::NX_OK;
    }
    NX::NXRESULT FrameRect(const RectD&, const NX::ColorT&, float) override { return NX::NX_OK; }
    NX::NXRESULT DrawLine(const PointD&, const PointD&, const NX::ColorT&, float) override
    {
        return NX::NX_OK;
    }
    NX::NXRESULT GetFontMetrics(const RCPtr<NX::LFont>&, int& height, int& top,
                                int& descent) override
    {
        height = 10;
        top = -8;
        descent = 2;
        return NX::NX_OK;
    }
    RectD MeasureText(const NX::String&, const RCPtr<NX::LFont>&) override { return RectD(); }
    NX::NXRESULT DrawText(const NX::String&, const RCPtr<NX::LFont>&, const PointD&,
                          const NX::ColorT&) override
    {
        return NX::NX_OK;
    }
    NX::NXRESULT CreateSurface(const PointD& size,
                               RCPtr<NX::LRenderContextInfo>& surface) override
    {
        surface = new NX::LRenderContextInfo(RectD(0, 0, size.x, size.y));
        return NX::NX_OK;
    }
    PointD GetMaxSurfaceSize() const override { return maximum; }
    PointD maximum{200, 200};
};

class ControlGeometry : public nxtest::WindowTest
{
protected:
    void SetUp() override
    {
        OpenWindow(renderer);
        left = window->GetRootControl()->FindChild("left");
        ASSERT_TRUE(left);
    }
    // Lays the control out at (20, 20) with a new size, as a skin change of its layout would.
    void Resize(double width, double height)
    {
        NX::LayoutPositionEntry x, y;
        NX::LayoutSizeEntry w, h;
        left->GetAxisLayout(0, x, w);
        left->GetAxisLayout(1, y, h);
        w.abs = width;
        h.abs = height;
        left->SetLayoutAxes(x, w, y, h);
        ASSERT_EQ(left->GetRect(), RectD(20, 20, width, height));
    }
    void TearDown() override
    {
        left = nullptr;
        WindowTest::TearDown();
    }
    RCPtr<LLook> MakeLook()
    {
        return RCPtr<LLook>(new LLook(RCPtr<NX::LLookDescriptor>(new NX::LLookDescriptor), true));
    }

    RCPtr<SurfaceRenderer> renderer{new SurfaceRenderer};
    RCPtr<LControl> left; // 100 x 80 at (20, 20)
};

TEST_F(ControlGeometry, OffscreenSurfaceFollowsTheScrolledContentAndStopsAboveTheMaximum)
{
    ASSERT_EQ(left->EnableOffscreen(true), NX::NX_OK);
    EXPECT_TRUE(left->IsOffscreenEnabled());
    EXPECT_EQ(left->GetOffscreenRect(), RectD(0, 0, 100, 80));

    // A new size rebuilds the surface at once; a scroll is picked up by a refresh.
    Resize(150, 90);
    EXPECT_EQ(left->GetOffscreenRect(), RectD(0, 0, 150, 90));
    left->SetScrollOffset(PointD(5, 7));
    left->RefreshOffscreenSurface();
    EXPECT_EQ(left->GetOffscreenRect(), RectD(5, 7, 150, 90));

    // Growing past what the renderer can hold turns offscreen off for good, with the reason.
    {
        nxtest::TraceCapture trace;
        Resize(250, 90);
        EXPECT_FALSE(left->IsOffscreenEnabled());
        const std::vector<std::string> lines = trace.Lines();
        const std::vector<std::string> expected = {
            "Needed offscreen surface size is larger than max size renderer supports.",
            "Offscreen rendering will be shut off for the control \"left\""};
        EXPECT_EQ(lines, expected);
    }
    nxtest::AssertionCapture assertions;
    left->RefreshOffscreenSurface();
    EXPECT_TRUE(assertions.Contains("Control", 5917));
    left->RebuildOffscreenSurface();
    EXPECT_TRUE(assertions.Contains("Control", 5857));
    EXPECT_FALSE(left->IsOffscreenEnabled());

    // Turning it on again is refused while the content is too large, allowed once it fits.
    EXPECT_EQ(left->EnableOffscreen(true), NX::NX_E_FAIL);
    EXPECT_FALSE(left->IsOffscreenEnabled());
    renderer->maximum = PointD(400, 400);
    EXPECT_EQ(left->EnableOffscreen(true), NX::NX_OK);
    EXPECT_EQ(left->GetOffscreenRect(), RectD(5, 7, 250, 90));
    EXPECT_EQ(left->EnableOffscreen(false), NX::NX_OK);
    EXPECT_FALSE(left->IsOffscreenEnabled());
}

TEST_F(ControlGeometry, ReplacedLooksTakeTheControlsSizeAndTextAndBitmapsReachEveryLook)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(left->AddLook(MakeLook()), i);
    left->SetText("Play", false);
    EXPECT_EQ(left->GetLookText(2), "Play");

    const RCPtr<LLook> replacement = MakeLook();
    EXPECT_EQ(left->SetLookObject(replacement, 1), NX::NX_OK);
    EXPECT_EQ(left->GetLook(1), replacement);
    EXPECT_EQ(replacement->GetRect(), NX::RectI(0, 0, 100, 80));
    EXPECT_EQ(left->GetLookText(1), "Play");
    {
        nxtest::AssertionCapture assertions;
        EXPECT_EQ(left->SetLookObject(MakeLook(), 3), NX::NX_E_INVALIDARG);
        EXPECT_TRUE(assertions.Contains("Control", 4807));
        EXPECT_EQ(left->GetLookCount(), 3u);
        EXPECT_EQ(left->GetLookText(3), "");
    }

    // An empty look in the middle fails, and the looks after it still get the bitmap.
    EXPECT_EQ(left->SetLookObject(RCPtr<LLook>(), 1), NX::NX_OK);
    EXPECT_FALSE(left->HasLook(1));
    EXPECT_EQ(left->GetLookText(1), "");
    juce::Image image(juce::Image::ARGB, 8, 8, true);
    const RCPtr<NX::LBitmap> bitmap(new NX::LBitmap(image));
    EXPECT_EQ(left->SetBitmapAllLooks(bitmap, NX::LRenderer::kStretch, 2), NX::NX_E_FAIL);
    EXPECT_EQ(left->GetLook(0)->GetPartCount(), 1);
    EXPECT_EQ(left->GetLook(2)->GetPartCount(), 1);
    EXPECT_EQ(left->SetBitmapAllLooks(RCPtr<NX::LBitmap>(), 0, 0), NX::NX_E_FAIL);
    EXPECT_EQ(left->GetLook(2)->GetPartCount(), 0);
}

TEST_F(ControlGeometry, WeightsOutOfRangeAndRoundedScrollOffsets)
{
    for (int i = 0; i < 3; ++i)
        left->AddLook(MakeLook());
    ASSERT_EQ(left->SetLookWeight(1, false, 0.5f), NX::NX_OK);
    ASSERT_EQ(left->SetLookWeight(2, false, 1.0f), NX::NX_OK);
    {
        // Out of range: look 0 keeps its weight, the exclusive request still clears the others.
        nxtest::AssertionCapture assertions;
        EXPECT_EQ(left->SetLookWeight(0, true, 1.5f), NX::NX_OK);
        EXPECT_TRUE(assertions.Contains("Control", 4292));
        EXPECT_EQ(left->SetLookWeight(3, true, 1.0f), NX::NX_E_INVALIDARG);
        EXPECT_TRUE(assertions.Contains("Control", 4287));
    }
    EXPECT_EQ(left->GetLookWeight(0), 0.0f);
    EXPECT_EQ(left->GetLookWeight(1), 0.0f);
    EXPECT_EQ(left->GetLookWeight(2), 0.0f);
    EXPECT_EQ(left->GetActiveLookIndex(), -1);

    const struct
    {
        PointD asked, stored;
    } offsets[] = {
        {{2.5, -2.5}, {3, -3}},
        {{2.4, -2.6}, {2, -3}},
        {{-0.5, 0.49}, {-1, 0}},
    };
    for (const auto& c : offsets) {
        left->SetScrollOffset(c.asked);
        EXPECT_EQ(left->GetScrollOffset(), c.stored) << c.asked.x << "," << c.asked.y;
    }
    // The same rectangle again changes nothing and asks for no repaint.
    NX::RgnLight dirty;
    window->TakeDirtyRegion(dirty);
    EXPECT_FALSE(dirty.IsEmpty());
    EXPECT_EQ(left->SetBounds(left->GetRect()), 1);
    window->TakeDirtyRegion(dirty);
    EXPECT_TRUE(dirty.IsEmpty());
}

TEST_F(ControlGeometry, ALabelCutOffShowsItsWholeTextAsToolTip)
{
    RCPtr<NX::LControlDescriptor> description =
        nxtest::Describe("Framework.Label", "caption", 0, 200, 300, 20);
    RCPtr<NX::LLookDescriptor> look(new NX::LLookDescriptor);
    look->textRect.present = true;
    look->textRect.rightRel = 0.0f;
    look->textRect.rightAbs = 40;
    description->lookSet.looks.Add(look);
    const RCPtr<NX::LLabel> label(
        app->GetControlFactory()->CreateControl(window->GetRootControl(), description));
    ASSERT_TRUE(label);
    label->ActivateLook(0);
    label->SetToolTipText("Configured");
    const struct
    {
        const char* text;
        const char* toolTip;
    } cases[] = {{"Hi", "Configured"},
                 {"A text far wider than forty pixels", "A text far wider than forty pixels"}};
    for (const auto& c : cases) {
        label->SetText(c.text);
        EXPECT_STREQ(label->GetToolTipText().GetString(), c.toolTip) << c.text;
    }
    EXPECT_TRUE(label->IsNotFocusable(false));
}

} // namespace control_geometry_test
