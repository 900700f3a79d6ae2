// The root window over a host window double: the control tree built from the test skin, input
// routed to the control under the pointer, the window's queue worked off at the idle turn, and
// a requested close carried out there.
#include "Controls/TextBox.h"
#include "FrameworkFixtures.h"
#include "Notification/NotificationCenter.h"
#include "ObjectBase/WrapperStringable.h"
#include "System/ClipBoard.h"
#include "TestSupport/NXTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace root_window_test {

using NX::RCPtr;

class RootWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        setenv("HOME", home.Path().c_str(), 1);
        nxtest::ClickLog::Get().Clear();
        app = new nxtest::TestApp;
        ASSERT_EQ(app->RegisterControlClasses(), 0);
        window = new NX::LRootWindow(RCPtr<NX::LRenderer>(), &host);
        app->AddRootWindow(window);
        ASSERT_EQ(window->AttachQueueToSelf(), 0);
        ASSERT_EQ(window->SetRootControlByName("mainControl"), 0);
    }
    void TearDown() override
    {
        if (window) {
            app->RemoveRootWindow(window);
            window = nullptr;
        }
        if (app) {
            app->ReleaseServices();
            app = nullptr;
        }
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

    nxtest::TempFolder home;
    nxtest::FakeHostWindow host;
    RCPtr<nxtest::TestApp> app;
    RCPtr<NX::LRootWindow> window;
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

} // namespace root_window_test
