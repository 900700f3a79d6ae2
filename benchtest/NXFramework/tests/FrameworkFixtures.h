// What the control and window tests share: a control that records its clicks, a skin built in
// code (a 400 x 300 main panel with two click targets), a host window double that records the
// root window's requests, and the application object of the tests (the JUCE driver of the
// framework with that skin). Message thread, except the click record (read from any thread).
#pragma once

#include "Application/ApplicationBaseJuce.h"
#include "ControlBase/ControlCreators.h"
#include "Controls/StatusBar.h"
#include "TestSupport/NXTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace nxtest {

// Clicks seen by ClickTarget controls: "<control> <x>,<y>" in the control's coordinates.
class ClickLog
{
public:
    static ClickLog& Get()
    {
        static ClickLog* log = new ClickLog;
        return *log;
    }
    void Add(const std::string& click, bool onMessageThread)
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mClicks.push_back(click);
            mAllOnMessageThread = mAllOnMessageThread && onMessageThread;
        }
        mChanged.notify_all();
    }
    std::vector<std::string> Clicks() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mClicks;
    }
    bool AllOnMessageThread() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mAllOnMessageThread;
    }
    bool WaitForClick(int seconds)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::seconds(seconds),
                                 [this] { return !mClicks.empty(); });
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mClicks.clear();
        mAllOnMessageThread = true;
    }

private:
    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<std::string> mClicks;
    bool mAllOnMessageThread = true;
};

// A control without looks that still catches the pointer over its whole rectangle (a control
// whose looks are all transparent at a point is not hit there).
class ClickTarget : public NX::LControl
{
public:
    ClickTarget(const NX::RCPtr<NX::LControl>& parent, const NX::String& name)
        : LControl(parent, name)
    {}
    bool IsTransparentAt(const NX::PointD&) override { return false; }
    void OnLeftClick(const NX::RCPtr<NX::LMouseButtonParam>& button) override
    {
        ClickLog::Get().Add(std::string(GetName().GetString()) + " " + std::to_string(button->x) +
                                "," + std::to_string(button->y),
                            juce::MessageManager::getInstance()->isThisTheMessageThread());
    }
};

// Counts the notifications of one name a sender sends.
class Counter : public NX::LNotificationClient
{
public:
    NX::NotificationHandlerResultCode
    HandleNotification(const NX::RCPtr<NX::LNotificationDistributor>&,
                       const NX::ConstRCPtr<NX::LNotification>&) override
    {
        ++count;
        return 1;
    }
    int count = 0;
};

// A control description at a fixed place and size in its parent.
inline NX::RCPtr<NX::LControlDescriptor> Describe(const char* className, const char* name, double x,
                                                  double y, double width, double height)
{
    NX::RCPtr<NX::LControlDescriptor> descriptor(new NX::LControlDescriptor(className, name));
    descriptor->layout = new NX::LLayoutDescriptor;
    descriptor->layout->XPosition.abs = x;
    descriptor->layout->YPosition.abs = y;
    descriptor->layout->XSize.abs = width;
    descriptor->layout->YSize.abs = height;
    return descriptor;
}

// A description whose looks are each one opaque colour, so that the pointer hits it.
inline NX::RCPtr<NX::LControlDescriptor> Solid(const char* className, const char* name, double x,
                                               double y, double width, double height, int looks)
{
    NX::RCPtr<NX::LControlDescriptor> d = Describe(className, name, x, y, width, height);
    NX::RCPtr<NX::LVisualPartDescriptor> face(new NX::LVisualPartDescriptor);
    face->name = "face";
    face->fill = new NX::LFillDescription(NX::LFillDescription::kSolid,
                                          NX::ColorT(0.5f, 0.5f, 0.5f, 1.0f));
    face->width = static_cast<int>(width);
    face->height = static_cast<int>(height);
    for (int i = 0; i < looks; ++i) {
        NX::RCPtr<NX::LLookDescriptor> look(new NX::LLookDescriptor);
        look->visualParts.Add(face);
        d->lookSet.looks.Add(look);
    }
    return d;
}

// A scroll bar at (x, y), 200 long and 20 thick: "dec" at its start, "inc" at its end, the
// channel (160 long) between them with a 20 x 20 thumb at its start.
inline NX::RCPtr<NX::LControlDescriptor> DescribeScrollbar(const char* name, double x, double y,
                                                           bool vertical)
{
    auto place = [vertical](double along, double length) {
        return vertical ? NX::RectD(0, along, 20, length) : NX::RectD(along, 0, length, 20);
    };
    NX::RCPtr<NX::LControlDescriptor> bar = Describe("Framework.ScrollBar", name, x, y,
                                                     vertical ? 20 : 200, vertical ? 200 : 20);
    auto add = [&place](const NX::RCPtr<NX::LControlDescriptor>& parent, const char* className,
                        const char* child, double along, double length, int looks) {
        const NX::RectD r = place(along, length);
        NX::RCPtr<NX::LControlDescriptor> c =
            Solid(className, child, r.x, r.y, r.width, r.height, looks);
        parent->AddChild(c);
        return c;
    };
    add(bar, "Framework.Button", "dec", 0, 20, 14);
    add(bar, "Framework.Button", "inc", 180, 20, 14);
    const NX::RCPtr<NX::LControlDescriptor> channel =
        add(bar, "Framework.ScrollChannel", "channel", 20, 160, 2);
    add(channel, "Framework.Button", "thumb", 0, 20, 14);
    return bar;
}

// The factory with the tests' skin: "mainControl" (a panel, 400 x 300) holding "left" at
// (20, 20, 100 x 80) and "right" at (200, 100, 120 x 90), both "Test.ClickTarget".
inline NX::RCPtr<NX::LControlFactory> MakeTestSkinFactory()
{
    NX::RCPtr<NX::LSkinDescriptor> skin(new NX::LSkinDescriptor("test"));
    NX::RCPtr<NX::LControlDescriptor> main =
        Describe("Framework.Panel", "mainControl", 0, 0, 400, 300);
    main->AddChild(Describe("Test.ClickTarget", "left", 20, 20, 100, 80));
    main->AddChild(Describe("Test.ClickTarget", "right", 200, 100, 120, 90));
    skin->AddControlDescriptor(main);
    NX::RCPtr<NX::LControlFactory> factory(new NX::LControlFactory);
    factory->AddSkin(skin);
    return factory;
}

// The application of the tests: the JUCE driver with the test skin, its settings in the folders
// JUCE gives (the user's is $HOME/.config: tests point HOME at a temporary folder).
class TestApp : public NX::LApplicationBase<TestApp>
{
public:
    explicit TestApp(const NX::RCPtr<NX::LControlFactory>& factory = MakeTestSkinFactory())
        : LApplicationBase(factory, NX::RCPtr<NX::LStringTable>(), NX::String())
    {}
    NX::String GetMainControlName() const override { return "mainControl"; }
    NX::String GetVersionText() const override { return "1_0_0"; }
    NX::String GetApplicationName() const override { return "FrameworkTest"; }
    // The application clock: the test's when it is set (not negative), else the real one.
    double GetTimeSeconds() override
    {
        return clock >= 0 ? clock : LApplicationBase::GetTimeSeconds();
    }
    uint32_t GetTickCount() override
    {
        return clock >= 0 ? static_cast<uint32_t>(std::llround(clock * 1000.0))
                          : LApplicationBase::GetTickCount();
    }
    double clock = -1.0;
    // Counts the power key presses that reach the application; 3 is the answer.
    int OnPowerButtonPressed() override
    {
        ++powerPresses;
        return 3;
    }
    int powerPresses = 0;
    // The status bar a test gives the application (none by default).
    NX::RCPtr<NX::LStatusBar> GetStatusBar() const override { return statusBar; }
    NX::RCPtr<NX::LStatusBar> statusBar;
    NX::NXRESULT RegisterControlClasses() override
    {
        const NX::NXRESULT result = LApplicationBase::RegisterControlClasses();
        GetControlFactory()->RegisterControlClass("Test.ClickTarget",
                                                  NX::CreateControlOfClass<ClickTarget>);
        return result;
    }
};

// A host window without a windowing system: a 400 x 300 client area at (100, 50) on the screen,
// active and focused; it records repaints and the close it was asked for.
class FakeHostWindow : public NX::IWindowOSServices
{
public:
    NX::NXRESULT SetTitle(const NX::String& text) override
    {
        title = text;
        return NX::NX_OK;
    }
    void ResizeToClientArea() override {}
    NX::NXRESULT SetWindowRect(const NX::RectI& rect) override
    {
        client = NX::RectI(0, 0, rect.width, rect.height);
        return NX::NX_OK;
    }
    NX::NXRESULT GetClientRect(NX::RectI& rect) override
    {
        rect = client;
        return NX::NX_OK;
    }
    NX::PointI ScreenToClient(const NX::PointI& p) override
    {
        return NX::PointI(p.x - 100, p.y - 50);
    }
    NX::PointI ClientToScreen(const NX::PointI& p) override
    {
        return NX::PointI(p.x + 100, p.y + 50);
    }
    NX::NXRESULT MoveWindow(const NX::RectI&) override { return NX::NX_OK; }
    NX::NXRESULT Show(int) override { return NX::NX_OK; }
    NX::NXRESULT Invalidate() override
    {
        ++invalidations;
        return NX::NX_OK;
    }
    NX::NXRESULT Activate() override { return NX::NX_OK; }
    NX::NXRESULT ToFront(bool) override { return NX::NX_OK; }
    NX::NXRESULT Close(int result) override
    {
        closedWith = result;
        return NX::NX_OK;
    }
    int RunModal() override { return 0; }
    bool IsModal() override { return false; }
    bool IsActive() override { return active; }
    bool HasFocus() override { return active; }
    NX::NXRESULT SetFocus() override { return NX::NX_OK; }
    // Takes the cursor and gives back the one before.
    intptr_t SetCursor(intptr_t newCursor) override
    {
        const intptr_t previous = cursor;
        cursor = newCursor;
        return previous;
    }
    NX::PointI GetMousePosition() override { return mouse; }
    uint32_t GetMouseButtonState() override { return buttons; }
    void* GetNativeHandle() override { return nullptr; }

    NX::RectI client{0, 0, 400, 300};
    NX::String title;
    NX::PointI mouse;
    uint32_t buttons = 0;
    bool active = true;
    int invalidations = 0;
    int closedWith = -1;
    intptr_t cursor = 0;
};

// A test with the application of the tests and one root window over a host window double, its
// tree built from "mainControl" of the factory's skin, with the application clock at clock (the
// real one when negative); HOME points at a temporary folder. Closed after each test.
class WindowTest : public testing::Test
{
protected:
    void OpenWindow(const NX::RCPtr<NX::LRenderer>& renderer,
                    const NX::RCPtr<NX::LControlFactory>& factory = MakeTestSkinFactory(),
                    double clock = -1.0)
    {
        setenv("HOME", home.Path().c_str(), 1);
        app = new TestApp(factory);
        app->clock = clock;
        ASSERT_EQ(app->RegisterControlClasses(), 0);
        window = new NX::LRootWindow(renderer, &host);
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

    // Pointer input through the root window, as the host window delivers it.
    void MoveTo(int x, int y)
    {
        host.mouse = NX::PointI(x, y);
        window->OnMouseMove(host.mouse, 0, 0);
    }
    void Press(int x, int y)
    {
        MoveTo(x, y);
        host.buttons = 1;
        window->OnMouseButton(0, 1, 0, host.mouse, 0);
    }
    void Release()
    {
        host.buttons = 0;
        window->OnMouseButton(1, 1, 0, host.mouse, 0);
    }
    void Click(int x, int y)
    {
        Press(x, y);
        Release();
    }
    // One idle pass with the application clock at clock seconds.
    void Idle(double clock)
    {
        app->clock = clock;
        window->ProcessIdle(true);
    }

    TempFolder home;
    FakeHostWindow host;
    NX::RCPtr<TestApp> app;
    NX::RCPtr<NX::LRootWindow> window;
};

} // namespace nxtest
