// Scroll views (panels) built from a skin description with docked "hBar" and "vBar" in a root
// window over a host window double: the client extent and its notification, which bars show, the
// view rectangle, the bars and the scroll offset in step both ways, the wheel and the automatic
// extent from the children.
#include "ControlBase/MouseWheelParam.h"
#include "Controls/Panel.h"
#include "FrameworkFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace scroll_view_test {

using NX::LScrollView;
using NX::PointD;
using NX::RCPtr;
using NX::RectD;

using nxtest::Counter;

class ScrollViews : public nxtest::WindowTest
{
protected:
    void SetUp() override { OpenWindow(RCPtr<NX::LRenderer>()); }

    // An opaque 200 x 150 panel; with bars, "vBar" (20 wide) docked at the right edge and "hBar" (20 high)
    // at the bottom, both left at their full length.
    RCPtr<NX::LControlDescriptor> Describe(const char* name, bool bars)
    {
        RCPtr<NX::LControlDescriptor> d = nxtest::Solid("Framework.Panel", name, 0, 0, 200, 150, 1);
        if (bars) {
            RCPtr<NX::LControlDescriptor> v = nxtest::DescribeScrollbar("vBar", 0, 0, true);
            v->layout->XPosition.rel = 1.0f;
            v->layout->XPosition.anchor = 1.0f;
            v->layout->YSize.abs = 130;
            RCPtr<NX::LControlDescriptor> h = nxtest::DescribeScrollbar("hBar", 0, 0, false);
            h->layout->YPosition.rel = 1.0f;
            h->layout->YPosition.anchor = 1.0f;
            h->layout->XSize.abs = 180;
            for (const RCPtr<NX::LControlDescriptor>& bar : {v, h}) {
                bar->layout->SetDocked(0, true);
                bar->layout->SetDocked(1, true);
                d->AddChild(bar);
            }
        }
        return d;
    }
    RCPtr<LScrollView> Make(const RCPtr<NX::LControlDescriptor>& d)
    {
        return RCPtr<LScrollView>(
            app->GetControlFactory()->CreateControl(window->GetRootControl(), d));
    }
    static NX::NXRESULT Wheel(const RCPtr<LScrollView>& view, bool horizontal, int direction,
                          uint32_t modifiers)
    {
        RCPtr<NX::LMouseWheelParam> wheel(new NX::LMouseWheelParam(10, 10, modifiers, direction));
        return horizontal ? view->OnMouseWheelHorizontal(wheel) : view->OnMouseWheel(wheel);
    }
};


TEST_F(ScrollViews, TheExtentDecidesWhichBarsShowAndTheViewIsWhatTheyLeave)
{
    const RCPtr<LScrollView> view = Make(Describe("view", true));
    ASSERT_TRUE(view && view->GetHBar() && view->GetVBar());
    RCPtr<Counter> changes(new Counter);
    changes->RegisterNotification(RCPtr<NX::LNotificationDistributor>(view.Get()),
                                  "NID_CLIENT_EXTENT_CHANGE");
    const struct
    {
        double w, h;
        bool hShown, vShown;
        RectD viewRect;
    } cases[] = {
        {100, 100, false, false, RectD(0, 0, 200, 150)},
        {200, 150, false, false, RectD(0, 0, 200, 150)},
        {180, 300, false, true, RectD(0, 0, 180, 150)},
        // The vertical bar's room makes 200 too wide.
        {200, 300, true, true, RectD(0, 0, 180, 130)},
        {300, 100, true, false, RectD(0, 0, 200, 130)},
        // Wide content takes 20 pixels of height: 140 no longer fits.
        {300, 140, true, true, RectD(0, 0, 180, 130)},
        {190, 400, true, true, RectD(0, 0, 180, 130)},
        {400, 400, true, true, RectD(0, 0, 180, 130)},
        {0, 0, false, false, RectD(0, 0, 200, 150)},
    };
    int sent = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(view->SetClientExtent(PointD(c.w, c.h)), 0) << c.w << "x" << c.h;
        EXPECT_EQ(changes->count, ++sent);
        EXPECT_EQ(view->IsHScrollBarVisible(), c.hShown) << c.w << "x" << c.h;
        EXPECT_EQ(view->IsVScrollBarVisible(), c.vShown) << c.w << "x" << c.h;
        EXPECT_EQ(view->GetViewRect(), c.viewRect) << c.w << "x" << c.h;
    }
    // A hidden bar of content that fits: the whole thumb, a whole page, range 0 .. E - V.
    view->SetClientExtent(PointD(120, 100));
    EXPECT_EQ(view->GetHBar()->ThumbSize(), 1.0);
    EXPECT_EQ(view->GetHBar()->PageStep(), 1.0);
    EXPECT_EQ(view->GetHBar()->NormalizedToValue(1.0), -80.0);
    // A change below 2.2e-15 is none.
    const int before = changes->count;
    EXPECT_EQ(view->SetClientExtent(PointD(120 + 1e-15, 100)), 1);
    EXPECT_EQ(changes->count, before);
    changes->UnregisterAll();
}

TEST_F(ScrollViews, BarsAndScrollOffsetFollowEachOtherAndTheWheelPicksItsBar)
{
    const RCPtr<LScrollView> view = Make(Describe("view", true));
    ASSERT_TRUE(view && view->GetHBar() && view->GetVBar());
    const RCPtr<NX::LScrollbar> h = view->GetHBar();
    const RCPtr<NX::LScrollbar> v = view->GetVBar();
    view->SetClientExtent(PointD(400, 600)); // ranges 220 and 470
    EXPECT_EQ(view->GetScrollExtentRange(), PointD(220, 470));
    EXPECT_EQ(view->GetScrollRange(RCPtr<NX::LControl>()), RectD(0, 0, 220, 470));
    EXPECT_FLOAT_EQ(static_cast<float>(v->ThumbSize()), 130.0f / 600.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(v->PageStep()), 130.0f / 470.0f);

    // The bar moves the content ...
    v->SetNormalizedValue(0.5);
    EXPECT_EQ(view->GetScrollOffset(), PointD(0, 235));
    // ... and the content moves the bars, which do not move it again.
    view->SetScrollOffset(PointD(110, 47));
    EXPECT_EQ(view->GetScrollOffset(), PointD(110, 47));
    EXPECT_DOUBLE_EQ(h->GetNormalizedValue(), 0.5);
    EXPECT_DOUBLE_EQ(v->GetNormalizedValue(), 0.1);

    // The vertical wheel: a line of the vertical bar, a page with modifier 8, the horizontal bar
    // with modifier 0x40; direction 0 scrolls on, 1 back.
    const struct
    {
        bool horizontal;
        int direction;
        uint32_t modifiers;
        int axis;
        double steps; // in line steps, page steps when modifier 8
    } cases[] = {
        {false, 0, 0, 1, 1}, {false, 1, 0, 1, -1}, {false, 0, 8, 1, 1},
        {false, 0, 0x40, 0, 1}, {true, 2, 0, 0, 1}, {true, 3, 8, 0, -1},
    };
    for (const auto& c : cases) {
        const RCPtr<NX::LScrollbar>& bar = c.axis == 0 ? h : v;
        const double step = (c.modifiers & 8) ? bar->PageStep() : bar->LineStep();
        const double expected = std::min(1.0, std::max(0.0, bar->GetNormalizedValue() + c.steps * step));
        EXPECT_EQ(Wheel(view, c.horizontal, c.direction, c.modifiers), 0);
        // The offset is whole pixels; the bar then shows the offset.
        const double range = c.axis == 0 ? 220 : 470;
        const double offset = std::round(range * expected);
        EXPECT_EQ(c.axis == 0 ? view->GetScrollOffset().x : view->GetScrollOffset().y, offset)
            << c.horizontal << c.direction;
        EXPECT_DOUBLE_EQ(bar->GetNormalizedValue(), offset / range);
    }
    // Line mode, 20-pixel lines: 30 lines, 6 in view, 24 steps of one line; the bar's value
    // moves the content by whole lines.
    view->SetScrollMode(1, LScrollView::kLineMode, 20);
    EXPECT_DOUBLE_EQ(v->LineStep(), 1.0 / 24);
    EXPECT_DOUBLE_EQ(v->PageStep(), 0.25);
    EXPECT_DOUBLE_EQ(v->ThumbSize(), 0.2);
    EXPECT_DOUBLE_EQ(v->NormalizedToValue(1.0), 24.0);
    v->SetNormalizedValue(0.5);
    EXPECT_EQ(view->GetScrollOffset().y, 240);
    v->SetNormalizedValue(0.51); // 12.24 lines
    EXPECT_EQ(view->GetScrollOffset().y, 240);
    view->SetScrollMode(1, LScrollView::kPixelMode, 0);

    // With drag scrolling a left drag moves the content against the pointer, and the bars follow.
    view->SetScrollOffset(PointD(0, 0));
    view->SetDragScroll(true);
    Press(100, 100);
    MoveTo(90, 90);
    MoveTo(60, 50);
    Release();
    EXPECT_EQ(view->GetScrollOffset(), PointD(40, 50));
    EXPECT_DOUBLE_EQ(h->GetNormalizedValue(), 40.0 / 220);
    EXPECT_DOUBLE_EQ(v->GetNormalizedValue(), 50.0 / 470);

    // Only the horizontal bar shown: the vertical wheel scrolls sideways.
    view->SetScrollOffset(PointD(0, 0));
    view->SetClientExtent(PointD(400, 100));
    ASSERT_TRUE(view->IsHScrollBarVisible() && !view->IsVScrollBarVisible());
    EXPECT_EQ(Wheel(view, false, 0, 0), 0);
    EXPECT_GT(view->GetScrollOffset().x, 0);
    // No bar shown: not handled. Neither without bars at all.
    view->SetClientExtent(PointD(100, 100));
    EXPECT_EQ(view->GetScrollOffset(), PointD(0, 0));
    EXPECT_EQ(Wheel(view, false, 0, 0), 1);
    const RCPtr<LScrollView> bare = Make(Describe("bare", false));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->SetClientExtent(PointD(900, 900)), 0);
    EXPECT_EQ(Wheel(bare, false, 0, 0), 1);
    EXPECT_EQ(Wheel(bare, true, 2, 0), 1);
}

TEST_F(ScrollViews, TheAutomaticExtentFollowsTheChildrenThatAreNotDocked)
{
    // The create parameters: trimmed and lower-cased "true" only.
    const struct
    {
        const char* value;
        int mode;
    } params[] = {{" TRUE\t", 1}, {"true", 1}, {"yes", 0}, {"1", 0}};
    int n = 0;
    for (const auto& p : params) {
        const std::string name = "p" + std::to_string(n++);
        RCPtr<NX::LControlDescriptor> d = Describe(name.c_str(), false);
        d->SetCreateParam("AUTO_CLIENT_EXTENT_X", p.value);
        d->AddChild(nxtest::Describe("Framework.Panel", "child", 10, 20, 300, 400));
        const RCPtr<LScrollView> view = Make(d);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->GetAutoClientExtentMode(), p.mode) << p.value;
        EXPECT_EQ(view->GetClientExtent().x, p.mode ? 310 : 0) << p.value;
        EXPECT_EQ(view->GetClientExtent().y, 0) << p.value;
    }

    RCPtr<NX::LControlDescriptor> d = Describe("auto", true);
    d->AddChild(nxtest::Describe("Framework.Panel", "child", 10, 20, 300, 400));
    RCPtr<NX::LControlDescriptor> docked = nxtest::Describe("Framework.Panel", "docked", 50, 500, 600, 30);
    docked->layout->SetDocked(0, true);
    d->AddChild(docked);
    const RCPtr<LScrollView> view = Make(d);
    ASSERT_TRUE(view);
    view->SetClientExtent(PointD(500, 10));
    // Mode 2: the width stays, the height follows the children, the docked one included.
    view->SetAutoClientExtent(2, 0, 7);
    EXPECT_EQ(view->GetClientExtent(), PointD(500, 537));
    // Both: the child docked in x does not widen it (the bars are docked in both).
    view->SetAutoClientExtent(3, 5, 0);
    EXPECT_EQ(view->GetClientExtent(), PointD(315, 530));
    EXPECT_TRUE(view->IsHScrollBarVisible() && view->IsVScrollBarVisible());
    // A child that grows widens the extent.
    const RCPtr<NX::LControl> child = view->FindChild("child");
    NX::LayoutPositionEntry position;
    NX::LayoutSizeEntry size;
    ASSERT_EQ(child->GetAxisLayout(0, position, size), 0);
    size.abs = 700;
    child->ApplyLayoutAxis(0, position, size);
    EXPECT_EQ(view->GetClientExtent(), PointD(715, 530));
    view->SetAutoClientExtent(0, 0, 0);
    view->SetClientExtent(PointD(100, 100));
    EXPECT_FALSE(view->IsHScrollBarVisible() || view->IsVScrollBarVisible());
}

} // namespace scroll_view_test
