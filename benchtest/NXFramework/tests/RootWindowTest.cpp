// The root window over a host window double: the control tree built from the test skin, input
// routed to the control under the pointer (capture, flicks, hover, intercepted presses), the
// window's queue worked off at the idle turn, idle requests, hot keys of siblings before the
// global ones, context menus, and a requested close carried out at the idle turn.
#include "ControlBase/KeyParam.h"
#include "Controls/PopupMenu.h"
#include "Controls/TextBox.h"
#include "FrameworkFixtures.h"
#include "Notification/NotificationCenter.h"
#include "ObjectBase/WrapperStringable.h"
#include "System/BusyCursor.h"
#include "System/ClipBoard.h"
#include "System/KeyUtils.h"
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
    // A pointer move as the host window reports it: the pointer is then there.
    void MoveTo(int x, int y)
    {
        host.mouse = NX::PointI(x, y);
        window->OnMouseMove(host.mouse, 0, 0);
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

TEST_F(RootWindowTest, CaptureOutlivesAReleaseWhileAnotherButtonIsHeld)
{
    const RCPtr<NX::LControl> left = window->GetRootControl()->FindChild("left");
    host.buttons = NX::LMouseButtonParam::kLeft;
    window->OnMouseButton(0, NX::LMouseButtonParam::kLeft, 0, NX::PointI(50, 50), 0);
    host.buttons |= NX::LMouseButtonParam::kRight;
    window->OnMouseButton(0, NX::LMouseButtonParam::kRight, 0, NX::PointI(50, 50), 0);
    EXPECT_TRUE(left->IsCaptured());

    host.buttons = NX::LMouseButtonParam::kRight;
    window->OnMouseButton(1, NX::LMouseButtonParam::kLeft, 0, NX::PointI(250, 250), 0);
    EXPECT_TRUE(left->IsCaptured());
    EXPECT_EQ(window->GetCaptureControl(), left);
    // The right release, far away, still reaches the control that holds the capture.
    host.buttons = 0;
    window->OnMouseButton(1, NX::LMouseButtonParam::kRight, 0, NX::PointI(250, 250), 0);
    EXPECT_FALSE(left->IsCaptured());
    EXPECT_FALSE(window->GetCaptureControl());
    EXPECT_TRUE(nxtest::ClickLog::Get().Clicks().empty());
}

// Scrolls its own content by touch once a left press becomes a drag.
class FlickTarget : public nxtest::ClickTarget
{
public:
    using ClickTarget::ClickTarget;
    void OnConditionsChanged(const RCPtr<NX::LConditionsParam>&) override
    {
        if ((GetConditionFlags() & kLeftDragging) && GetDragMode() == kDragNone)
            SetDragMode(kDragTouchScroll, 2);
    }
};

TEST_F(RootWindowTest, OnlyAFastFlickReleasedWithin99msScrollsOn)
{
    app->GetControlFactory()->RegisterControlClass("Test.FlickTarget",
                                                   NX::CreateControlOfClass<FlickTarget>);
    const RCPtr<NX::LControl> left = app->GetControlFactory()->CreateControl(
        window->GetRootControl(), nxtest::Describe("Test.FlickTarget", "flick", 20, 20, 100, 200));
    ASSERT_TRUE(left);
    const struct
    {
        int pixels;       // moved up in the last 10 ms
        int releaseAfter; // ms after the last move
        bool kinetic;
    } cases[] = {{11, 99, true}, {11, 100, false}, {9, 0, false}, {30, 50, true}};
    for (const auto& c : cases) {
        left->SetScrollOffset(NX::PointD(0, 0));
        app->clock = 10.0;
        Press(50, 100);
        app->clock = 10.010;
        MoveTo(50, 95);
        app->clock = 10.020;
        MoveTo(50, 95 - c.pixels);
        app->clock = 10.020 + c.releaseAfter / 1000.0;
        Release(50, 95 - c.pixels);
        EXPECT_EQ(left->IsKineticScrolling(1), c.kinetic) << c.pixels << " " << c.releaseAfter;
        EXPECT_FALSE(left->IsKineticScrolling(0));
        left->StopKineticScroll(1);
    }
}

TEST_F(RootWindowTest, HidingTheControlUnderAStillPointerEntersTheOneBelow)
{
    const RCPtr<NX::LControl> root = window->GetRootControl();
    const RCPtr<NX::LControl> left = root->FindChild("left");
    const RCPtr<NX::LControl> cover = app->GetControlFactory()->CreateControl(
        root, nxtest::Describe("Test.ClickTarget", "cover", 30, 30, 40, 40));
    ASSERT_TRUE(cover);
    MoveTo(50, 50);
    EXPECT_EQ(window->GetMouseOverControl(), cover);
    EXPECT_TRUE(cover->IsMouseOver());

    cover->SetVisible(false);
    EXPECT_EQ(window->GetMouseOverControl(), left);
    EXPECT_TRUE(left->IsMouseOver());
    EXPECT_FALSE(cover->IsMouseOver());
    cover->Close();
}

// Counts its idle passes.
class IdleCounter : public NX::LControl
{
public:
    using LControl::LControl;
    void OnIdle() override { ++passes; }
    int passes = 0;
};

TEST_F(RootWindowTest, IdleRequestsOfADetachedTreeAreRegisteredWhenItIsAttached)
{
    nxtest::FakeHostWindow otherHost;
    RCPtr<NX::LRootWindow> other(new NX::LRootWindow(RCPtr<NX::LRenderer>(), &otherHost));
    app->AddRootWindow(other);
    ASSERT_EQ(other->AttachQueueToSelf(), 0);
    const RCPtr<NX::LControlFactory> factory = app->GetControlFactory();
    factory->RegisterControlClass("Test.IdleCounter", NX::CreateControlOfClass<IdleCounter>);
    const RCPtr<IdleCounter> top(
        factory->CreateControl(RCPtr<NX::LControl>(),
                               nxtest::Describe("Test.IdleCounter", "top", 0, 0, 100, 100)));
    const RCPtr<IdleCounter> child(factory->CreateControl(
        RCPtr<NX::LControl>(top), nxtest::Describe("Test.IdleCounter", "child", 0, 0, 10, 10)));
    ASSERT_TRUE(top && child);
    EXPECT_EQ(child->RegisterForIdle(), NX::NX_OK);
    EXPECT_EQ(child->RegisterForIdle(), NX::NX_OK);
    EXPECT_EQ(child->GetIdleRequestCount(), 2);
    other->ProcessIdle(true);
    EXPECT_EQ(child->passes, 0);

    ASSERT_EQ(other->SetRootControl(RCPtr<NX::LControl>(top)), NX::NX_OK);
    other->ProcessIdle(true);
    EXPECT_EQ(child->passes, 1);
    EXPECT_EQ(top->passes, 0);
    // Both requests must end before the registration does.
    child->UnregisterFromIdle();
    other->ProcessIdle(true);
    EXPECT_EQ(child->passes, 2);
    child->UnregisterFromIdle();
    other->ProcessIdle(true);
    EXPECT_EQ(child->passes, 2);
    app->RemoveRootWindow(other);
}

TEST_F(RootWindowTest, AnInterceptingContainerHandsOnlyAPressHeldOver100msToTheChild)
{
    const RCPtr<NX::LControl> left = window->GetRootControl()->FindChild("left");
    left->SetInterceptsPresses(true);
    const RCPtr<NX::LControl> inner = app->GetControlFactory()->CreateControl(
        left, nxtest::Describe("Test.ClickTarget", "inner", 10, 10, 50, 40));
    ASSERT_TRUE(inner);
    const struct
    {
        int heldMs;
        const char* click;
    } cases[] = {{100, "left 15,15"}, {101, "inner 5,5"}, {50, "left 15,15"}};
    for (const auto& c : cases) {
        nxtest::ClickLog::Get().Clear();
        app->clock = 20.0;
        MoveTo(35, 35);
        Press(35, 35);
        app->clock = 20.0 + c.heldMs / 1000.0;
        window->ProcessIdle(true);
        Release(35, 35);
        EXPECT_EQ(nxtest::ClickLog::Get().Clicks(), std::vector<std::string>{c.click}) << c.heldMs;
        EXPECT_FALSE(window->GetCaptureControl()) << c.heldMs;
    }
}

// Records the notifications delivered to it, the bound local hot keys among them.
class KeyTarget : public nxtest::ClickTarget
{
public:
    using ClickTarget::ClickTarget;
    NX::NotificationHandlerResultCode
    HandleNotification(const RCPtr<NX::LNotificationDistributor>& distributor,
                       const NX::ConstRCPtr<NX::LNotification>& notification) override
    {
        const std::string name = NX::GetNotificationName(notification->GetID()).GetString();
        if (name != "NID_SIBLING_KEY")
            seen.push_back(name);
        return ClickTarget::HandleNotification(distributor, notification);
    }
    std::vector<std::string> seen;
};

TEST_F(RootWindowTest, SiblingHotKeysComeBeforeTheGlobalOnesAndTheNearestSiblingBeforeWins)
{
    // Tab order left, right, a, c, b; a and b bind Ctrl+S locally, the window binds it globally.
    const RCPtr<NX::LControlFactory> factory = app->GetControlFactory();
    factory->RegisterControlClass("Test.KeyTarget", NX::CreateControlOfClass<KeyTarget>);
    RCPtr<NX::LStringTable> table(new NX::LStringTable);
    table->SetString("LHK.NID_SAVE", "Ctrl+VKEY_S");
    factory->GetCurrentSkin()->SetStringTable("a", table);
    factory->GetCurrentSkin()->SetStringTable("b", table);
    const RCPtr<NX::LControl> root = window->GetRootControl();
    const RCPtr<NX::LControl> left = root->FindChild("left");
    const RCPtr<NX::LControl> right = root->FindChild("right");
    const RCPtr<KeyTarget> a(
        factory->CreateControl(root, nxtest::Describe("Test.KeyTarget", "a", 0, 200, 10, 10)));
    const RCPtr<NX::LControl> c =
        factory->CreateControl(root, nxtest::Describe("Test.KeyTarget", "c", 0, 210, 10, 10));
    const RCPtr<KeyTarget> b(
        factory->CreateControl(root, nxtest::Describe("Test.KeyTarget", "b", 0, 220, 10, 10)));
    ASSERT_TRUE(a && b && c);
    const NX::KeyCode ctrlS = NX::KeyCodeFromString("Ctrl+VKEY_S");
    ASSERT_EQ(window->GetHotKeyManager()->AddHotKey(ctrlS, "NID_SAVE"), 0);
    ASSERT_EQ(window->GetHotKeyManager()->AddHotKey(NX::KeyCodeFromString("Ctrl+VKEY_Q"),
                                                    "NID_QUIT"),
              0);
    RCPtr<NameLog> global(new NameLog);
    ASSERT_NE(global->RegisterNotification(RCPtr<NX::LNotificationDistributor>(window), "NID_SAVE"),
              nullptr);
    ASSERT_NE(global->RegisterNotification(RCPtr<NX::LNotificationDistributor>(window), "NID_QUIT"),
              nullptr);
    for (const RCPtr<NX::LControl>& each : {left, right, c, RCPtr<NX::LControl>(a)})
        each->SetNotFocusable(false);

    const struct
    {
        RCPtr<NX::LControl> focus;
        const char* key;
        int toA, toB;
        std::vector<std::string> global;
    } cases[] = {
        {c, "Ctrl+VKEY_S", 1, 0, {}},
        {right, "Ctrl+VKEY_S", 0, 1, {}}, // nothing before it: the last one, wrapping round
        {RCPtr<NX::LControl>(a), "Ctrl+VKEY_S", 1, 0, {}}, // its own binding first
        {left, "Ctrl+VKEY_Q", 0, 0, {"NID_QUIT"}},
    };
    for (const auto& step : cases) {
        a->seen.clear();
        b->seen.clear();
        global->names.clear();
        ASSERT_GE(step.focus->SetFocus(), 0);
        window->DispatchKey(
            RCPtr<NX::LKeyParam>(new NX::LKeyParam(NX::KeyCodeFromString(step.key), 1)));
        window->ProcessIdle(false);
        const std::string where = std::string(step.focus->GetName().GetString()) + " " + step.key;
        EXPECT_EQ(static_cast<int>(a->seen.size()), step.toA) << where;
        EXPECT_EQ(static_cast<int>(b->seen.size()), step.toB) << where;
        EXPECT_EQ(global->names, step.global) << where;
    }
    global->UnregisterAll();
}

TEST_F(RootWindowTest, ARightClickOpensOneContextMenuFromTheSkin)
{
    app->GetControlFactory()->GetCurrentSkin()->AddControlDescriptor(
        nxtest::Describe("Framework.PopupMenu", "contextMenu", 0, 0, 120, 60));
    const RCPtr<NX::LControl> left = window->GetRootControl()->FindChild("left");
    RCPtr<NX::LMenuDescriptor> menu(new NX::LMenuDescriptor);
    menu->AddItem(RCPtr<NX::LMenuItemDescriptor>(new NX::LMenuItemDescriptor("Copy", "NID_COPY")));
    ASSERT_EQ(left->SetContextMenu(menu), 0);
    const auto rightClick = [this] {
        host.buttons = NX::LMouseButtonParam::kRight;
        window->OnMouseButton(0, NX::LMouseButtonParam::kRight, 0, NX::PointI(50, 50), 0);
        host.buttons = 0;
        window->OnMouseButton(1, NX::LMouseButtonParam::kRight, 0, NX::PointI(50, 50), 0);
    };
    rightClick();
    const RCPtr<NX::LPopupMenu> popup(left->FindChild("contextMenu"));
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->IsVisible(false));
    EXPECT_EQ(popup->GetMenu(), menu);

    nxtest::AssertionCapture assertions;
    rightClick();
    EXPECT_TRUE(assertions.Contains("Control", 1340));
    int menus = 0;
    for (int i = 0; i < left->GetChildCount(); ++i)
        menus += left->GetChild(i, 0)->GetName() == "contextMenu";
    EXPECT_EQ(menus, 1);
}

} // namespace root_window_test
