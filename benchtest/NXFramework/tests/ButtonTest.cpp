// Buttons in a root window over a host window double, driven by pointer events, keys and the
// application's (faked) clock: values, radio groups, the fourteen looks, simulated clicks and
// auto-repeat.
#include "ControlBase/KeyParam.h"
#include "Controls/Button.h"
#include "FrameworkFixtures.h"
#include "Notification/NotificationCenter.h"
#include "TestSupport/NXTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace button_test {

using NX::LButton;
using NX::RCPtr;

using nxtest::Counter;

class Buttons : public nxtest::WindowTest
{
protected:
    void SetUp() override { OpenWindow(RCPtr<NX::LRenderer>(), nxtest::MakeTestSkinFactory(), 10.0); }
    void TearDown() override
    {
        for (const RCPtr<Counter>& counter : counters)
            counter->UnregisterAll();
        WindowTest::TearDown();
    }
    // A button of fourteen looks at (x, 200, 60 x 30) with the create params given.
    RCPtr<LButton> Make(const char* name, double x,
                        std::vector<std::pair<const char*, const char*>> params = {})
    {
        RCPtr<NX::LControlDescriptor> d = nxtest::Describe("Framework.Button", name, x, 200, 60, 30);
        // Each look an opaque colour, so that the pointer hits the button.
        RCPtr<NX::LVisualPartDescriptor> face(new NX::LVisualPartDescriptor);
        face->name = "face";
        face->fill = new NX::LFillDescription(NX::LFillDescription::kSolid,
                                              NX::ColorT(0.5f, 0.5f, 0.5f, 1.0f));
        face->width = 60;
        face->height = 30;
        for (int i = 0; i < 14; ++i) {
            RCPtr<NX::LLookDescriptor> look(new NX::LLookDescriptor);
            look->visualParts.Add(face);
            d->lookSet.looks.Add(look);
        }
        for (const auto& p : params)
            d->SetCreateParam(p.first, p.second);
        return RCPtr<LButton>(app->GetControlFactory()->CreateControl(window->GetRootControl(), d));
    }
    RCPtr<Counter> Count(const RCPtr<LButton>& button, const char* name)
    {
        RCPtr<Counter> counter(new Counter);
        counter->RegisterNotification(RCPtr<NX::LNotificationDistributor>(button.Get()), name);
        counters.push_back(counter);
        return counter;
    }
    std::vector<RCPtr<Counter>> counters;
};

TEST_F(Buttons, ClicksSetValuesAndRadioButtonsUncheckTheirSiblings)
{
    const RCPtr<LButton> r1 = Make("r1", 0, {{"AUTO_VALUE_SET", "true"}, {"IS_RADIO", "true"}});
    const RCPtr<LButton> r2 = Make("r2", 70, {{"AUTO_VALUE_SET", "true"}, {"IS_RADIO", "true"}});
    const RCPtr<LButton> check = Make("check", 140, {{"AUTO_VALUE_SET", "true"}});
    const RCPtr<LButton> capital = Make("capital", 210, {{"AUTO_VALUE_SET", "True"}});
    ASSERT_TRUE(r1 && r2 && check && capital);
    const RCPtr<Counter> r2Changes = Count(r2, "NID_VALUE_CHANGE");
    const RCPtr<Counter> r2Clicks = Count(r2, "NID_LEFT_CLICK");

    Click(10, 210);
    EXPECT_TRUE(r1->IsChecked());
    Click(80, 210);
    EXPECT_TRUE(r2->IsChecked());
    EXPECT_FALSE(r1->IsChecked());
    EXPECT_EQ(r2Changes->count, 1);
    Click(80, 210); // checked already: no change
    EXPECT_TRUE(r2->IsChecked());
    EXPECT_EQ(r2Changes->count, 1);
    EXPECT_EQ(r2Clicks->count, 2);

    Click(150, 210);
    EXPECT_TRUE(check->IsChecked());
    Click(150, 210);
    EXPECT_FALSE(check->IsChecked());
    EXPECT_TRUE(r2->IsChecked()); // not a radio button: the group is left alone
    Click(220, 210);
    EXPECT_FALSE(capital->IsChecked());
}

TEST_F(Buttons, LooksFollowConditionsFocusEnablingAndValue)
{
    const RCPtr<LButton> button = Make("b", 100);
    const RCPtr<LButton> other = Make("other", 200);
    button->SetNotFocusable(false);
    EXPECT_EQ(button->GetActiveLookIndex(), 0);
    MoveTo(110, 210);
    EXPECT_EQ(button->GetActiveLookIndex(), 1);
    Press(110, 210);
    EXPECT_EQ(button->GetActiveLookIndex(), 5); // pressed, and the press gave it the focus
    MoveTo(300, 290);
    EXPECT_EQ(button->GetActiveLookIndex(), 4); // captured, pointer outside: hover
    Release();
    EXPECT_EQ(button->GetActiveLookIndex(), 3);
    // An owner that keeps the pressed look while the pointer leaves (a slider's thumb).
    button->SetPressedWhileCaptured(true);
    Press(110, 210);
    MoveTo(300, 290);
    EXPECT_EQ(button->GetActiveLookIndex(), 5);
    Release();
    EXPECT_EQ(button->GetActiveLookIndex(), 3);
    button->SetChecked(true);
    EXPECT_EQ(button->GetActiveLookIndex(), 10);
    button->SetEnabled(false);
    EXPECT_EQ(button->GetActiveLookIndex(), 13);
    button->SetChecked(false);
    EXPECT_EQ(button->GetActiveLookIndex(), 6);
    // Disabled, it ignores a simulated click sent to it.
    const RCPtr<Counter> clicks = Count(button, "NID_LEFT_CLICK");
    button->HandleNotification(RCPtr<NX::LNotificationDistributor>(),
                               NX::LNotification::Create("NID_SIMULATE_CLICK"));
    Idle(11.0);
    EXPECT_EQ(clicks->count, 0);
    EXPECT_EQ(button->GetActiveLookIndex(), 6);
    // A passive button is never hit.
    other->SetPassive(true);
    MoveTo(210, 210);
    EXPECT_NE(window->GetMouseOverControl(), RCPtr<NX::LControl>(other));
}

TEST_F(Buttons, ReturnShowsThePressForItsTimeThenClicks)
{
    const RCPtr<LButton> button = Make("b", 100, {{"AUTO_VALUE_SET", "true"}});
    button->SetNotFocusable(false);
    const RCPtr<Counter> clicks = Count(button, "NID_LEFT_CLICK");
    const auto Return = [&button] {
        button->KeyPressed(RCPtr<NX::LKeyParam>(
            new NX::LKeyParam(NX::KeyCode::FromVirtualKey(0x0D, 0), 1)));
    };
    Return();
    EXPECT_EQ(button->GetActiveLookIndex(), 2);
    EXPECT_TRUE(button->HasFocus());
    Idle(10.149);
    EXPECT_EQ(clicks->count, 0);
    Idle(10.15);
    EXPECT_EQ(clicks->count, 1);
    EXPECT_TRUE(button->IsChecked());
    EXPECT_EQ(button->GetActiveLookIndex(), 10);
    EXPECT_EQ(button->GetIdleRequestCount(), 0);

    // A second Return within the time delivers the first click at once.
    Return();
    EXPECT_EQ(button->GetActiveLookIndex(), 9);
    Idle(10.2);
    Return();
    EXPECT_EQ(clicks->count, 2);
    EXPECT_FALSE(button->IsChecked());
    Idle(10.36);
    EXPECT_EQ(clicks->count, 3);
    EXPECT_EQ(button->GetIdleRequestCount(), 0);
    // Other keys are not the button's.
    EXPECT_EQ(button->OnKeyPressed(RCPtr<NX::LKeyParam>(
                  new NX::LKeyParam(NX::KeyCode::FromVirtualKey(0x20, 0), 1))),
              1);
}

TEST_F(Buttons, AutoRepeatAtThePressAfterItsDelayThenAtItsIntervalWhileOver)
{
    const RCPtr<LButton> button = Make("b", 100);
    button->SetAutoRepeat(true);
    const RCPtr<Counter> repeats = Count(button, "NID_BUTTON_AUTOREPEAT");
    Press(110, 210);
    EXPECT_EQ(repeats->count, 1);
    const struct
    {
        double clock;
        int repeats;
    } steps[] = {{10.29, 1}, {10.31, 2}, {10.40, 2}, {10.42, 3}};
    for (const auto& s : steps) {
        Idle(s.clock);
        EXPECT_EQ(repeats->count, s.repeats) << s.clock;
    }
    // Off the button the countdown stands still; back on, it goes on without a burst.
    app->clock = 10.45;
    MoveTo(300, 290);
    Idle(10.7);
    EXPECT_EQ(repeats->count, 3);
    app->clock = 10.72;
    MoveTo(110, 210);
    Idle(10.79);
    EXPECT_EQ(repeats->count, 3);
    Idle(10.83);
    EXPECT_EQ(repeats->count, 4);
    Release();
    Idle(11.5);
    EXPECT_EQ(repeats->count, 4);
    EXPECT_EQ(button->GetIdleRequestCount(), 0);
}

} // namespace button_test
