// Scroll bars built from a skin description (buttons "dec" and "inc", a "channel" holding the
// "thumb") in a root window over a host window double, driven by pointer events, sibling keys and
// the application's (faked) clock: orientation, thumb geometry, line and page steps with their
// repetition, thumb drags, keys and smooth moves.
#include "ControlBase/SiblingKeyParam.h"
#include "Controls/Scrollbar.h"
#include "FrameworkFixtures.h"
#include "Notification/Notification.h"

#include <gtest/gtest.h>

namespace scrollbar_test {

using NX::LScrollbar;
using NX::RCPtr;

class Scrollbars : public nxtest::WindowTest
{
protected:
    void SetUp() override { OpenWindow(RCPtr<NX::LRenderer>(), nxtest::MakeTestSkinFactory(), 10.0); }

    RCPtr<LScrollbar> Make(const char* name, double x, bool vertical)
    {
        return RCPtr<LScrollbar>(app->GetControlFactory()->CreateControl(
            window->GetRootControl(), nxtest::DescribeScrollbar(name, x, 0, vertical)));
    }
    // The thumb's place along the bar's axis in the channel.
    static double ThumbAt(const RCPtr<LScrollbar>& bar)
    {
        const NX::RectD& r = bar->GetThumb()->GetRect();
        return bar->IsVertical() ? r.y : r.x;
    }
    static double ThumbLength(const RCPtr<LScrollbar>& bar)
    {
        const NX::RectD& r = bar->GetThumb()->GetRect();
        return bar->IsVertical() ? r.height : r.width;
    }
    // A key the bar's parent hands on to its children; whether one consumed it.
    bool SiblingKey(const RCPtr<LScrollbar>& bar, int virtualKey)
    {
        RCPtr<NX::LSiblingKeyParam> key =
            NX::CreateSiblingKeyParam(NX::KeyCode::FromVirtualKey(virtualKey, 0), bar->GetParent());
        const RCPtr<NX::LNotification> n =
            NX::LNotification::Create("NID_SIBLING_KEY", RCPtr<NX::LRefCountedObject>(key));
        bar->HandleNotification(RCPtr<NX::LNotificationDistributor>(bar->GetParent().Get()), n);
        return key->result == 0;
    }
};

TEST_F(Scrollbars, OrientationThumbGeometryAndRangesFollowTheSkinAndTheValue)
{
    const RCPtr<LScrollbar> v = Make("v", 300, true);
    const RCPtr<LScrollbar> h = Make("h", 0, false);
    ASSERT_TRUE(v && h && v->GetThumb() && h->GetThumb());
    EXPECT_TRUE(v->IsVertical());
    EXPECT_FALSE(h->IsVertical());
    EXPECT_EQ(v->GetKeyMask(), 255);
    EXPECT_EQ(v->GetMappedValue(), 0.0);

    // The thumb is a part of the 160-pixel track, never shorter than its 20-pixel thickness.
    const struct { double size, length; } sizes[] = {{0.5, 80}, {0.01, 20}, {1.0, 160}, {0.3, 48}};
    for (const auto& s : sizes) {
        v->SetThumbSize(s.size);
        EXPECT_EQ(ThumbLength(v), s.length) << s.size;
    }
    // The thumb travels the track less its length: 112 pixels.
    const struct { double value, at; } places[] = {{1.0, 112}, {0.5, 56}, {0.25, 28}, {0.0, 0}};
    for (const auto& p : places) {
        v->SetNormalizedValue(p.value);
        EXPECT_EQ(ThumbAt(v), p.at) << p.value;
    }
    // A new range keeps the scaled value: 30 of 0..100 is 0.3 of 0..100 and 0.6 of 0..50.
    v->SetNormalizedValue(0.3);
    EXPECT_EQ(v->SetValueRange(0, 0, 50), 0);
    EXPECT_DOUBLE_EQ(v->GetNormalizedValue(), 0.6);
    EXPECT_DOUBLE_EQ(v->GetMappedValue(), 30.0);
    EXPECT_EQ(ThumbAt(v), std::round(112 * 0.6));
    // The value stays in 0..1 and the key mask in 8 bits.
    v->SetNormalizedValue(1.7);
    EXPECT_EQ(v->GetNormalizedValue(), 1.0);
    EXPECT_EQ(v->SetKeyMask(0x1ff), static_cast<int>(0x80000003));
    EXPECT_EQ(v->GetKeyMask(), 0xff);
}

TEST_F(Scrollbars, ButtonsStepAndChannelPressesPageAndRepeatWhileThePointerStaysBesideTheThumb)
{
    const RCPtr<LScrollbar> v = Make("v", 300, true);
    ASSERT_TRUE(v && v->GetThumb());
    v->SetThumbSize(0.25); // 40 pixels
    // "inc" and "dec" move by a line step at the press.
    Click(310, 190);
    EXPECT_DOUBLE_EQ(v->GetNormalizedValue(), 0.02);
    Click(310, 10);
    EXPECT_DOUBLE_EQ(v->GetNormalizedValue(), 0.0);

    // A press on the thumb (channel 20..60 in the bar) pages nothing.
    Idle(20.0);
    Press(310, 40);
    Idle(21.0);
    Release();
    EXPECT_DOUBLE_EQ(v->GetNormalizedValue(), 0.0);

    // A press below the thumb pages forward at once, after 0.4 s and then every 0.2 s.
    Idle(30.0);
    Press(310, 170);
    EXPECT_DOUBLE_EQ(v->GetNormalizedValue(), 0.2);
    const struct { double clock, value; } steps[] = {
        {30.39, 0.2}, {30.41, 0.4}, {30.6, 0.4}, {30.62, 0.6}};
    for (const auto& s : steps) {
        Idle(s.clock);
        EXPECT_NEAR(v->GetNormalizedValue(), s.value, 1e-9) << s.clock;
    }
    // The thumb now sits at 0.6 of 120: 72..112 in the channel (92..132 in the bar); with the
    // pointer on it the repetition pauses.
    const RCPtr<NX::LControl> channel = v->FindChild("channel");
    EXPECT_EQ(channel->GetActiveLookIndex(), 1); // the paged part lit
    MoveTo(310, 100);
    Idle(31.5);
    EXPECT_NEAR(v->GetNormalizedValue(), 0.6, 1e-9);
    EXPECT_EQ(channel->GetActiveLookIndex(), 0);
    // Back below the thumb the countdown goes on from where it paused (0.2 s left at 31.5).
    MoveTo(310, 170);
    Idle(31.6);
    EXPECT_NEAR(v->GetNormalizedValue(), 0.6, 1e-9);
    Idle(31.71);
    EXPECT_NEAR(v->GetNormalizedValue(), 0.8, 1e-9);
    EXPECT_EQ(channel->GetActiveLookIndex(), 1);
    // The release ends it.
    Release();
    EXPECT_EQ(channel->GetActiveLookIndex(), 0);
    Idle(35.0);
    EXPECT_NEAR(v->GetNormalizedValue(), 0.8, 1e-9);
    EXPECT_EQ(v->GetIdleRequestCount(), 0);
}

TEST_F(Scrollbars, ADraggedThumbSetsTheValueAndAValueSetMeanwhileWaitsForTheRelease)
{
    const RCPtr<LScrollbar> v = Make("v", 300, true);
    ASSERT_TRUE(v && v->GetThumb());
    v->SetThumbSize(0.25); // 40 pixels, 120 of travel
    Press(310, 25); // 5 pixels into the thumb
    MoveTo(310, 40);
    MoveTo(310, 85); // thumb at 60 of 120
    EXPECT_DOUBLE_EQ(v->GetNormalizedValue(), 0.5);
    EXPECT_EQ(ThumbAt(v), 60);
    // Beyond the end the thumb stops there.
    MoveTo(310, 400);
    EXPECT_DOUBLE_EQ(v->GetNormalizedValue(), 1.0);
    EXPECT_EQ(ThumbAt(v), 120);
    // A value set during the drag neither moves the thumb nor the value yet.
    v->SetNormalizedValue(0.25);
    EXPECT_DOUBLE_EQ(v->GetNormalizedValue(), 1.0);
    EXPECT_EQ(ThumbAt(v), 120);
    Release();
    EXPECT_DOUBLE_EQ(v->GetNormalizedValue(), 0.25);
    EXPECT_EQ(ThumbAt(v), 30);
}

TEST_F(Scrollbars, SiblingKeysMoveTheValueOnlyAlongTheBarsOwnAxis)
{
    const RCPtr<LScrollbar> v = Make("v", 300, true);
    const RCPtr<LScrollbar> h = Make("h", 0, false);
    ASSERT_TRUE(v && h);
    const struct
    {
        bool vertical;
        int key;
        double from, to;
        bool consumed;
    } cases[] = {
        {true, 40, 0.5, 0.52, true},  {true, 38, 0.5, 0.48, true},  {true, 37, 0.5, 0.5, false},
        {true, 39, 0.5, 0.5, false},  {true, 34, 0.5, 0.7, true},   {true, 33, 0.5, 0.3, true},
        {true, 36, 0.5, 0.0, true},   {true, 35, 0.5, 1.0, true},   {false, 39, 0.5, 0.52, true},
        {false, 37, 0.5, 0.48, true}, {false, 34, 0.5, 0.5, false}, {false, 33, 0.5, 0.5, false},
        {false, 40, 0.5, 0.5, false}, {false, 35, 0.5, 1.0, true},  {false, 36, 0.1, 0.0, true},
        {true, 65, 0.5, 0.5, false},
    };
    for (const auto& c : cases) {
        const RCPtr<LScrollbar>& bar = c.vertical ? v : h;
        bar->SetNormalizedValue(c.from);
        EXPECT_EQ(SiblingKey(bar, c.key), c.consumed) << c.vertical << " " << c.key;
        EXPECT_NEAR(bar->GetNormalizedValue(), c.to, 1e-9) << c.vertical << " " << c.key;
    }
    // A hidden bar and a bar without the key's mask bit leave keys alone.
    v->SetNormalizedValue(0.5);
    v->SetKeyMask(0xff & ~0x02);
    EXPECT_FALSE(SiblingKey(v, 40));
    v->SetKeyMask(0xff);
    v->SetVisible(false);
    EXPECT_FALSE(SiblingKey(v, 40));
    EXPECT_DOUBLE_EQ(v->GetNormalizedValue(), 0.5);
}

TEST_F(Scrollbars, SmoothMovesSpeedUpReachTheTargetAndStopAtADirectChange)
{
    const RCPtr<LScrollbar> v = Make("v", 300, true);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->SetValueRange(0, 0, 10000), 0);
    Idle(100.0);
    // The first step covers the 50 ms before the start at speed 1 per millisecond.
    EXPECT_EQ(v->ScrollSmoothlyTo(5000), 0);
    EXPECT_DOUBLE_EQ(v->GetMappedValue(), 50.0);
    Idle(100.2); // 250 ms in: 200 more at speed 1
    EXPECT_DOUBLE_EQ(v->GetMappedValue(), 250.0);
    Idle(100.45); // 500 ms in: 250 more at 1.5
    EXPECT_DOUBLE_EQ(v->GetMappedValue(), 625.0);
    // 1050 ms in the factor is 10: 550 ms more would pass the target, which is then taken.
    Idle(101.0);
    EXPECT_DOUBLE_EQ(v->GetMappedValue(), 5000.0);
    EXPECT_FALSE(v->IsScrollingSmoothly());
    EXPECT_EQ(v->GetIdleRequestCount(), 0);

    // A direct change stops a running move.
    EXPECT_EQ(v->ScrollSmoothlyTo(0), 0);
    EXPECT_TRUE(v->IsScrollingSmoothly());
    v->SetNormalizedValue(0.9);
    EXPECT_FALSE(v->IsScrollingSmoothly());
    Idle(102.0);
    EXPECT_DOUBLE_EQ(v->GetNormalizedValue(), 0.9);
    // An empty range refuses a smooth move.
    EXPECT_EQ(v->SetValueRange(0, 5, 5), 0);
    EXPECT_EQ(v->ScrollSmoothlyTo(5), static_cast<int>(0x80000008));
}

} // namespace scrollbar_test
