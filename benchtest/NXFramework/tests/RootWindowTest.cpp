// The root window over a host window double: the control tree built from the test skin, input
// routed to the control under the pointer, the window's queue worked off at the idle turn, and
// a requested close carried out there.
#include "ControlBase/KeyParam.h"
#include "Controls/TextBox.h"
#include "FrameworkFixtures.h"
#include "Notification/NotificationCenter.h"
#include "ObjectBase/WrapperStringable.h"
#include "System/BusyCursor.h"
#include "System/ClipBoard.h"
#include "TestSupport/NXTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace root_window_test {

using NX::RCPtr;

class RootWindowTest : public nxtest::WindowTest
{
protected:
    void SetUp() override
    {
        nxtest::ClickLog::Get().Clear();
        OpenWindow(RCPtr<NX::LRenderer>());
    }
    // Press and release of the left button as the host window reports them: the button is
    // held during the press and free at the release.
    void Press(int x, int y)
    {
        host.buttons = 1;
        window->OnMouseButton(0, 1, 0, NX::PointI(x, y), 0);
    }
    void Release(int x, int y)
    {
        host.buttons = 0;
        window->OnMouseButton(1, 1, 0, NX::PointI(x, y), 0);
    }
    void Click(int x, int y)
    {
        Press(x, y);
        Release(x, y);
    }

};

TEST_F(RootWindowTest, TreeFromTheSkinIsLaidOutInTheClientArea)
{
    const RCPtr<NX::LControl>& root = window->GetRootControl();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetRect(), NX::RectD(0, 0, 400, 300));
    ASSERT_EQ(root->GetChildCount(), 2);
    EXPECT_EQ(root->FindChild("left")->GetRect(), NX::RectD(20, 20, 100, 80));
    EXPECT_EQ(root->FindChild("right")->GetRect(), NX::RectD(200, 100, 120, 90));
    EXPECT_EQ(root->GetRootWindow(), window);
}

TEST_F(RootWindowTest, ClickReachesTheControlUnderThePointerInItsCoordinates)
{
    const struct
    {
        int x, y;
        const char* expected; // empty: no click target is hit
    } cases[] = {
        {50, 50, "left 30,30"},
        {20, 20, "left 0,0"},
        {119, 99, "left 99,79"},
        {120, 99, ""},
        {230, 140, "right 30,40"},
        {319, 189, "right 119,89"},
        {320, 190, ""},
        {5, 5, ""},
        {399, 299, ""},
    };
    for (const auto& c : cases) {
        nxtest::ClickLog::Get().Clear();
        Click(c.x, c.y);
        const std::vector<std::string> clicks = nxtest::ClickLog::Get().Clicks();
        if (*c.expected)
            EXPECT_EQ(clicks, std::vector<std::string>{c.expected}) << c.x << "," << c.y;
        else
            EXPECT_TRUE(clicks.empty()) << c.x << "," << c.y << " hit " << clicks[0];
    }
}

TEST_F(RootWindowTest, PressMovedOffTheControlIsNoClick)
{
    Press(50, 50);
    window->OnMouseMove(NX::PointI(230, 140), 0, 0);
    Release(230, 140);
    EXPECT_TRUE(nxtest::ClickLog::Get().Clicks().empty());
    EXPECT_FALSE(window->GetCaptureControl());
}

TEST_F(RootWindowTest, InactiveWindowIgnoresThePointer)
{
    host.active = false;
    Click(50, 50);
    EXPECT_TRUE(nxtest::ClickLog::Get().Clicks().empty());
}

TEST_F(RootWindowTest, RequestedCloseIsCarriedOutAtTheIdleTurn)
{
    EXPECT_EQ(window->RequestClose(7), 0);
    EXPECT_EQ(host.closedWith, -1);
    window->ProcessIdle(true);
    EXPECT_EQ(host.closedWith, 7);
}

TEST_F(RootWindowTest, EditRequestsReachTheFocusedTextBoxThroughTheClipboard)
{
    const RCPtr<NX::LControl>& root = window->GetRootControl();
    const RCPtr<NX::LTextBox> box(NX::CreateControlOfClass<NX::LTextBox>(
        root, nxtest::Describe("Framework.TextBox", "box", 10, 200, 100, 20)));
    box->SetText("hello", false);
    ASSERT_TRUE(app->GetClipboard()->IsRegistered());
    auto request = [&](const char* name) {
        NX::PostToCenter(name, RCPtr<NX::LRefCountedObject>(), app->GetApplicationCenter());
        app->ProcessIdle(true);
    };

    // Nothing focused that edits: the request changes nothing.
    request("NID_EDIT_CUT_REQ");
    EXPECT_STREQ(box->GetText().GetString(), "hello");

    EXPECT_GE(box->SetFocus(true), 0);
    ASSERT_EQ(window->GetFocusedControl(), box);
    request("NID_EDIT_COPY_REQ");
    const RCPtr<NX::LStringWrapper> copied(app->GetClipboard()->GetContent());
    ASSERT_TRUE(copied);
    EXPECT_STREQ(copied->GetString(), "hello");
    // The content is a new text object each time.
    EXPECT_NE(RCPtr<NX::LRefCountedObject>(copied), app->GetClipboard()->GetContent());

    request("NID_EDIT_CUT_REQ");
    EXPECT_STREQ(box->GetText().GetString(), "");
    request("NID_EDIT_PASTE_REQ");
    request("NID_EDIT_PASTE_REQ");
    EXPECT_STREQ(box->GetText().GetString(), "hellohello");

    box->SetReadOnly(true);
    request("NID_EDIT_DELETE_REQ");
    EXPECT_STREQ(box->GetText().GetString(), "hellohello");
}

TEST_F(RootWindowTest, AutoScrollMovesAtItsSpeedAtIdleTurnsUntilTheLimit)
{
    app->clock = 10.0;
    const RCPtr<NX::LControl> left = window->GetRootControl()->FindChild("left");
    EXPECT_EQ(left->StartAutoScroll(2, RCPtr<NX::LControl>(), 100.0, 25.0), NX::NX_E_OUT_OF_RANGE);
    EXPECT_EQ(left->StartAutoScroll(1, RCPtr<NX::LControl>(), 100.0, 25.0), 0);
    EXPECT_TRUE(left->IsAutoScrolling(1));
    const struct
    {
        double clock, offset;
    } steps[] = {{10.0, 0}, {10.1, 10}, {10.104, 10}, {10.15, 15}, {11.0, 25}, {12.0, 25}};
    for (const auto& step : steps) {
        app->clock = step.clock;
        window->ProcessIdle(true);
        EXPECT_EQ(left->GetScrollOffset().y, step.offset) << step.clock;
        EXPECT_EQ(left->GetScrollOffset().x, 0) << step.clock;
    }
    EXPECT_FALSE(left->IsAutoScrolling(1));
    EXPECT_EQ(left->GetIdleRequestCount(), 0);
    EXPECT_EQ(left->StopAutoScroll(1), 1);

    // Stopped early, the offset stays where it was.
    EXPECT_EQ(left->StartAutoScroll(1, RCPtr<NX::LControl>(), -100.0, 0.0), 0);
    app->clock = 12.05;
    window->ProcessIdle(true);
    EXPECT_EQ(left->StopAutoScroll(1), 0);
    app->clock = 13.0;
    window->ProcessIdle(true);
    EXPECT_EQ(left->GetScrollOffset().y, 20);
}

TEST_F(RootWindowTest, BusyCursorShowsTheWaitCursorAndItsTextUntilItEnds)
{
    RCPtr<NX::LStatusBar> bar(dynamic_cast<NX::LStatusBar*>(
        app->GetControlFactory()
            ->CreateControl(window->GetRootControl(),
                            nxtest::Describe("Framework.StatusBar", "status", 0, 280, 400, 20))
            .Get()));
    ASSERT_TRUE(bar);
    bar->SetDefaultText("Ready");
    app->statusBar = bar;
    const intptr_t wait = app->LoadCursor(NX::UI_CURSOR_WAIT);
    ASSERT_NE(wait, 0);
    host.cursor = 7;
    const int invalidationsBefore = host.invalidations;
    {
        NX::BusyCursor busy("Loading Skin...");
        EXPECT_EQ(host.cursor, wait);
        EXPECT_STREQ(bar->GetStatusText().GetString(), "Loading Skin...");
        EXPECT_GT(host.invalidations, invalidationsBefore);
    }
    EXPECT_EQ(host.cursor, 7);
    // The default text comes back through the bar's queue, at its next processing.
    EXPECT_STREQ(bar->GetStatusText().GetString(), "Loading Skin...");
    bar->ProcessQueue(false);
    EXPECT_STREQ(bar->GetStatusText().GetString(), "Ready");

    // Without any root window no cursor changes; the text still shows and is reset.
    app->RemoveRootWindow(window);
    host.cursor = 9;
    {
        NX::BusyCursor busy("Working");
        EXPECT_STREQ(bar->GetStatusText().GetString(), "Working");
    }
    bar->ProcessQueue(false);
    EXPECT_STREQ(bar->GetStatusText().GetString(), "Ready");
    EXPECT_EQ(host.cursor, 9);
    app->statusBar = nullptr;
    app->AddRootWindow(window);
}

TEST_F(RootWindowTest, TabMovesFocusAroundTheSiblingsAndAPressFocusesTheNearestFocusable)
{
    const RCPtr<NX::LControl> root = window->GetRootControl();
    const RCPtr<NX::LControl> left = root->FindChild("left");
    const RCPtr<NX::LControl> right = root->FindChild("right");
    root->SetNotFocusable(false);
    left->SetNotFocusable(false);
    right->SetNotFocusable(false);
    const auto tab = [](bool shift, bool ctrl) {
        return RCPtr<NX::LKeyParam>(
            new NX::LKeyParam(NX::KeyCode::FromVirtualKey(9, (shift ? NX::KeyCode::kShift : 0) |
                                                                 (ctrl ? NX::KeyCode::kCtrl : 0)),
                              0));
    };
    ASSERT_GE(left->SetFocus(), 0);
    EXPECT_TRUE(left->HasFocus());
    EXPECT_TRUE(root->ContainsFocus());

    left->KeyPressed(tab(false, false));
    EXPECT_TRUE(right->HasFocus());
    EXPECT_FALSE(left->HasFocus());
    // Tab on the last wraps to the first; Shift+Tab on the first goes to the last.
    right->KeyPressed(tab(false, false));
    EXPECT_TRUE(left->HasFocus());
    left->KeyPressed(tab(true, false));
    EXPECT_TRUE(right->HasFocus());
    // A control that wants Tab keeps it.
    right->SetWantsTab(true);
    right->KeyPressed(tab(false, false));
    EXPECT_TRUE(right->HasFocus());
    right->SetWantsTab(false);

    // A press on a control that cannot take focus gives it to its nearest focusable ancestor,
    // which hands it on to a focusable child of its own when it has one.
    right->SetNotFocusable(true);
    Click(200 + 10, 100 + 10);
    EXPECT_FALSE(right->HasFocus());
    EXPECT_TRUE(left->HasFocus());
    left->SetNotFocusable(true);
    Click(200 + 10, 100 + 10);
    EXPECT_TRUE(root->HasFocus());
    EXPECT_FALSE(left->HasFocus());
    EXPECT_FALSE(right->HasFocus());
}

// Records the names of the notifications a control sends it.
class NameLog : public NX::LNotificationClient
{
public:
    NX::NotificationHandlerResultCode
    HandleNotification(const RCPtr<NX::LNotificationDistributor>&,
                       const NX::ConstRCPtr<NX::LNotification>& notification) override
    {
        names.push_back(NX::GetNotificationName(notification->GetID()).GetString());
        return 1;
    }
    std::vector<std::string> names;
};

TEST_F(RootWindowTest, AOnePixelMoveMakesADragThatStillClicksAndConditionsAreNotified)
{
    const RCPtr<NX::LControl> left = window->GetRootControl()->FindChild("left");
    RCPtr<NameLog> log(new NameLog);
    const RCPtr<NX::LNotificationDistributor> sender(left.Get());
    for (const char* name : {"NID_MOUSE_DOWN", "NID_MOUSE_UP", "NID_LEFT_CLICK",
                             "NID_LEFT_DRAG_CONDITION_CHANGE", "NID_VISIBLITY_CONDITION_CHANGE"})
        ASSERT_NE(log->RegisterNotification(sender, name), nullptr);

    Click(50, 50);
    EXPECT_EQ(nxtest::ClickLog::Get().Clicks(), std::vector<std::string>{"left 30,30"});
    const auto has = [&log](const char* name) {
        return std::find(log->names.begin(), log->names.end(), name) != log->names.end();
    };
    EXPECT_TRUE(has("NID_MOUSE_DOWN"));
    EXPECT_TRUE(has("NID_MOUSE_UP"));
    EXPECT_TRUE(has("NID_LEFT_CLICK"));

    // One pixel of movement with the button held is a drag; released over the control it
    // still clicks.
    nxtest::ClickLog::Get().Clear();
    Press(50, 50);
    window->OnMouseMove(NX::PointI(51, 50), 0, 0);
    EXPECT_NE(left->GetConditionFlags() & NX::LControl::kLeftDragging, 0u);
    Release(51, 50);
    EXPECT_EQ(left->GetConditionFlags() & NX::LControl::kLeftDragging, 0u);
    EXPECT_EQ(nxtest::ClickLog::Get().Clicks(), std::vector<std::string>{"left 31,30"});
    EXPECT_TRUE(has("NID_LEFT_DRAG_CONDITION_CHANGE"));

    EXPECT_FALSE(has("NID_VISIBLITY_CONDITION_CHANGE"));
    left->SetVisible(false);
    EXPECT_TRUE(has("NID_VISIBLITY_CONDITION_CHANGE"));
    left->SetVisible(true);
    log->UnregisterAll();
}

TEST_F(RootWindowTest, KineticScrollStopsAtItsLimitAndIdleRequestsAreCounted)
{
    app->clock = 10.0;
    const RCPtr<NX::LControl> left = window->GetRootControl()->FindChild("left");
    ASSERT_EQ(left->StartKineticScroll(1, RCPtr<NX::LControl>(), 100.0, 25.0, 0.0), 0);
    EXPECT_EQ(left->GetIdleRequestCount(), 1);
    // A second animation on the same control: two requests, one registration.
    ASSERT_EQ(left->StartAutoScroll(0, RCPtr<NX::LControl>(), 50.0, 1000.0), 0);
    EXPECT_EQ(left->GetIdleRequestCount(), 2);

    const struct
    {
        double clock, offset;
    } steps[] = {{10.1, 10}, {10.2, 20}, {10.5, 25}, {11.0, 25}};
    for (const auto& step : steps) {
        app->clock = step.clock;
        window->ProcessIdle(true);
        EXPECT_EQ(left->GetScrollOffset().y, step.offset) << step.clock;
    }
    // The limit holds the offset, not the scrolling: it goes on until stopped.
    EXPECT_TRUE(left->IsKineticScrolling(1));
    EXPECT_GT(left->GetScrollOffset().x, 0);

    EXPECT_EQ(left->StopAutoScroll(0), 0);
    EXPECT_EQ(left->GetIdleRequestCount(), 1);
    app->clock = 11.5;
    window->ProcessIdle(true);
    EXPECT_EQ(left->GetScrollOffset().y, 25);
    EXPECT_EQ(left->StopKineticScroll(1), 0);
    EXPECT_EQ(left->GetIdleRequestCount(), 0);
    EXPECT_EQ(left->StopKineticScroll(1), 1);
}

} // namespace root_window_test
