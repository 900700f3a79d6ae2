// The JUCE host window in this process (under Xvfb): the power key reaches the application only
// from the window that shows the main root window, the close button of the main window becomes
// the application's exit request while a second window's asks its own root window to close, the
// cursor stays the arrow, showing follows its command, and a key with Ctrl reaches the focused
// control twice: as its virtual key and as its character.
#include "Application/OSWindowJuce.h"
#include "FrameworkFixtures.h"
#include "Notification/NotificationCenter.h"
#include "Renderer/JUCE/JUCERenderContextInfo.h"
#include "TestSupport/NXTestSupport.h"
#include "WindowManagerAtoms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

// Xlib names an event type KeyPress; the JUCE class is meant here.
#undef KeyPress

namespace os_window_test {

using NX::RCPtr;

// Records the exit requests the application center delivers.
class ExitListener : public NX::LNotificationClient
{
public:
    NX::NotificationHandlerResultCode
    HandleNotification(const RCPtr<NX::LNotificationDistributor>&,
                       const NX::ConstRCPtr<NX::LNotification>& notification) override
    {
        if (notification && notification->GetID() == NX::GetNotificationID("NID_APP_EXIT_REQ"))
            ++exitRequests;
        return 1;
    }
    int exitRequests = 0;
};

class OSWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        setenv("HOME", home.Path().c_str(), 1);
        ASSERT_TRUE(nxtest::InternWindowManagerAtoms());
        app = new nxtest::TestApp;
        main = new NX::OSWindow;
        ASSERT_EQ(main->Create(3), NX::NX_OK);
        second = new NX::OSWindow;
        ASSERT_EQ(second->Create(3), NX::NX_OK);
    }
    void TearDown() override
    {
        if (second)
            second->Close(0);
        if (main)
            main->Close(0);
        app->ReleaseServices();
        app = nullptr;
    }

    nxtest::TempFolder home;
    nxtest::AssertionCapture assertions;
    RCPtr<nxtest::TestApp> app;
    NX::OSWindow* main = nullptr;
    NX::OSWindow* second = nullptr;
};

TEST_F(OSWindowTest, TheSecondWindowIsReportedAsNotTheMainOne)
{
    EXPECT_EQ(app->GetRootWindowCount(), 2);
    EXPECT_EQ(app->GetRootWindow(0), main->GetRootWindow());
    EXPECT_EQ(assertions.Count("OSWindowJuce", 125), 1);
}

TEST_F(OSWindowTest, PowerKeyReachesTheApplicationOnlyFromTheMainWindow)
{
    nxtest::TraceCapture trace;
    EXPECT_EQ(main->systemPowerKeyPressed(), 3);
    EXPECT_EQ(second->systemPowerKeyPressed(), 0);
    EXPECT_EQ(app->powerPresses, 1);
    const std::vector<std::string> lines = trace.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "OSWindow::systemPowerKeyPressed"), 2);
}

TEST_F(OSWindowTest, CloseButtonOfTheMainWindowAsksTheApplicationToExit)
{
    RCPtr<ExitListener> listener(new ExitListener);
    listener->RegisterNotification(RCPtr<NX::LNotificationDistributor>(app->GetApplicationCenter()),
                                   "NID_APP_EXIT_REQ");
    second->closeButtonPressed();
    EXPECT_TRUE(second->GetRootWindow()->IsCloseRequested());
    app->ProcessNotificationCenters(false);
    EXPECT_EQ(listener->exitRequests, 0);

    main->closeButtonPressed();
    EXPECT_FALSE(main->GetRootWindow()->IsCloseRequested());
    EXPECT_EQ(listener->exitRequests, 0);
    app->ProcessNotificationCenters(false);
    EXPECT_EQ(listener->exitRequests, 1);
    listener->UnregisterAll();
}

TEST_F(OSWindowTest, CursorStaysTheArrowAndShowFollowsItsCommand)
{
    const intptr_t first = main->SetCursor(app->LoadCursor(NX::UI_CURSOR_WAIT));
    EXPECT_NE(first, 0);
    EXPECT_TRUE(main->getMouseCursor() == juce::MouseCursor(juce::MouseCursor::NormalCursor));
    EXPECT_EQ(main->SetCursor(0), first);

    EXPECT_EQ(main->Show(5), NX::NX_OK);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->Show(6), NX::NX_OK);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->Show(0), NX::NX_OK);
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(main->Show(6), NX::NX_OK);
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(main->Show(9), NX::NX_OK);
    EXPECT_TRUE(main->isVisible());
}

// Records the code words of the keys that reach it.
class KeyLog : public NX::LControl
{
public:
    using LControl::LControl;
    NX::NXRESULT OnKeyPressed(const RCPtr<NX::LKeyParam>& key) override
    {
        codes.push_back(static_cast<uint32_t>(key->GetKeyCode().code));
        return 0;
    }
    std::vector<uint32_t> codes;
};

TEST_F(OSWindowTest, AKeyWithCtrlIsDispatchedAsItsVirtualKeyAndThenAsItsCharacter)
{
    ASSERT_EQ(app->RegisterControlClasses(), 0);
    app->GetControlFactory()->RegisterControlClass("Test.KeyLog",
                                                   NX::CreateControlOfClass<KeyLog>);
    const RCPtr<KeyLog> log(app->GetControlFactory()->CreateControl(
        RCPtr<NX::LControl>(), nxtest::Describe("Test.KeyLog", "keys", 0, 0, 100, 100)));
    ASSERT_TRUE(log);
    ASSERT_EQ(main->GetRootWindow()->SetRootControl(RCPtr<NX::LControl>(log)), NX::NX_OK);
    log->SetNotFocusable(false);
    ASSERT_GE(log->SetFocus(), 0);

    main->keyPressed(juce::KeyPress('S', juce::ModifierKeys::ctrlModifier, 's'));
    const uint32_t ctrl = 0x01000000u | 0x08000000u;
    EXPECT_EQ(log->codes,
              (std::vector<uint32_t>{0x20000000u | ctrl | ('S' << 16), ctrl | 's'}));
    log->codes.clear();
    main->keyPressed(juce::KeyPress(juce::KeyPress::F5Key, juce::ModifierKeys::shiftModifier, 0));
    ASSERT_EQ(log->codes.size(), 2u);
    EXPECT_EQ(log->codes[0], 0x20000000u | 0x02000000u | ((juce::KeyPress::F5Key & 0xFF) << 16));
    EXPECT_EQ(log->codes[1], 0x02000000u);
    main->GetRootWindow()->SetRootControl(RCPtr<NX::LControl>());
}

// A mouse event of the main mouse source at (x, y) holding the given buttons.
juce::MouseEvent MouseAt(NX::OSWindow& window, int x, int y, juce::ModifierKeys mods, int clicks = 1)
{
    const juce::Point<float> at(static_cast<float>(x), static_cast<float>(y));
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f,
                            0.0f, 0.0f, 0.0f, 0.0f, &window, &window, now, at, now, clicks,
                            false);
}

// JUCE sends one press for the first button and one release when the last button goes up,
// carrying the buttons held at that moment; presses of further buttons are not delivered.
TEST_F(OSWindowTest, PressedButtonsFollowWhatJuceDeliversAndDoubleClicksChangeNothing)
{
    using M = juce::ModifierKeys;
    struct Step
    {
        const char* what;
        int kind; // 0 press, 1 release, 2 double click
        int mods;
        uint32_t pressed;
    };
    const Step steps[] = {
        {"left down", 0, M::leftButtonModifier, 1},
        {"double click", 2, M::leftButtonModifier, 1},
        // Right pressed, then left released: no events; right's release names right only.
        {"right up after left went up unseen", 1, M::rightButtonModifier, 0},
        {"right down", 0, M::rightButtonModifier, 4},
        {"right up", 1, M::rightButtonModifier, 0},
        {"middle down", 0, M::middleButtonModifier, 2},
        {"middle up with left held", 1, M::middleButtonModifier | M::leftButtonModifier, 0},
    };
    int x = 10;
    for (const Step& step : steps) {
        const juce::MouseEvent e = MouseAt(*main, x, 20, M(step.mods), step.kind == 2 ? 2 : 1);
        if (step.kind == 0)
            main->mouseDown(e);
        else if (step.kind == 1)
            main->mouseUp(e);
        else
            main->mouseDoubleClick(e);
        EXPECT_EQ(main->GetMouseButtonState(), step.pressed) << step.what;
        x += 5;
    }
}

TEST_F(OSWindowTest, AResizeTheRootWindowLimitsSizesTheRenderContext)
{
    ASSERT_EQ(app->RegisterControlClasses(), 0);
    RCPtr<NX::LControlDescriptor> d = nxtest::Describe("Framework.Panel", "main", 0, 0, 0, 0);
    d->layout->XSize.reference = NX::kSizeSelf;
    d->layout->YSize.reference = NX::kSizeSelf;
    d->layout->XMaxSize.abs = 300;
    d->layout->YMaxSize.abs = 200;
    const RCPtr<NX::LControl> root(app->GetControlFactory()->CreateControl(RCPtr<NX::LControl>(), d));
    ASSERT_TRUE(root);
    ASSERT_EQ(main->GetRootWindow()->SetRootControl(root), NX::NX_OK);

    int width = 640, height = 480;
    EXPECT_EQ(main->GetRootWindow()->ConstrainClientSize(width, height), 1);
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 200);
    width = 250;
    height = 150;
    EXPECT_EQ(main->GetRootWindow()->ConstrainClientSize(width, height), 0);

    main->setSize(640, 480);
    const RCPtr<NX::LJUCERenderContextInfo> context(main->GetRenderContext());
    ASSERT_TRUE(context);
    EXPECT_EQ(context->GetFullRect().width, 300);
    EXPECT_EQ(context->GetFullRect().height, 200);
    main->GetRootWindow()->SetRootControl(RCPtr<NX::LControl>());
}

} // namespace os_window_test
