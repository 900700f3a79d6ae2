// The framework application in a real JUCE host window under X: a control tree built in code
// takes a real click (xdotool) on the control under the pointer, a notification posted from a
// worker arrives on the message thread at the next idle turn, a close request sent as a window
// manager sends it ends the message loop through "NID_APP_EXIT_REQ", and the user settings file
// keeps the skin index. The scenario ends JUCE's dispatch loop for good, so it runs in a child
// process of its own.
#include "FrameworkFixtures.h"
#include "Notification/NotificationCenter.h"
#include "TestSupport/NXTestSupport.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace host_window_test {

using NX::ConstRCPtr;
using NX::LControl;
using NX::LNotification;
using NX::LNotificationDistributor;
using NX::RCPtr;
using NX::String;

// What the message thread saw, read by the driver thread.
struct Record
{
    std::mutex mutex;
    std::condition_variable changed;
    int pingTurn = -1; // the idle turn that delivered the worker's post
    bool pingOnMessageThread = false;
    bool exitRequested = false;
    std::atomic<int> idleTurns{0};

    template <class Predicate>
    bool WaitFor(Predicate ready, int seconds)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(seconds), ready);
    }
    template <class Change>
    void Update(Change change)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            change();
        }
        changed.notify_all();
    }
};

Record& Seen()
{
    static Record* record = new Record;
    return *record;
}

bool OnMessageThread()
{
    return juce::MessageManager::getInstance()->isThisTheMessageThread();
}

// The tests' application that also records the worker's notification, the exit request and the
// idle turns.
class HostTestApp : public nxtest::TestApp
{
public:
    NX::NXRESULT RegisterControlClasses() override
    {
        const NX::NXRESULT result = TestApp::RegisterControlClasses();
        RegisterNotification(RCPtr<LNotificationDistributor>(GetApplicationCenter()),
                             "NID_TEST_WORKER_PING", 0);
        return result;
    }

    NX::NotificationHandlerResultCode
    HandleNotification(const RCPtr<LNotificationDistributor>& distributor,
                       const ConstRCPtr<LNotification>& notification) override
    {
        if (notification &&
            notification->GetID() == NX::GetNotificationID("NID_TEST_WORKER_PING")) {
            const int turn = Seen().idleTurns.load();
            const bool onMessageThread = OnMessageThread();
            Seen().Update([&] {
                Seen().pingTurn = turn;
                Seen().pingOnMessageThread = onMessageThread;
            });
            return 1;
        }
        if (notification && notification->GetID() == NX::GetNotificationID("NID_APP_EXIT_REQ"))
            Seen().Update([] { Seen().exitRequested = true; });
        return TestApp::HandleNotification(distributor, notification);
    }

    bool ProcessIdle(bool sendIdle) override
    {
        ++Seen().idleTurns;
        return TestApp::ProcessIdle(sendIdle);
    }
};

// A connection to the X server of the driver thread's own, acting as a user and as a window
// manager would.
class XSession
{
public:
    XSession() : mDisplay(XOpenDisplay(nullptr)) {}
    ~XSession()
    {
        if (mDisplay)
            XCloseDisplay(mDisplay);
    }
    bool IsOpen() const { return mDisplay != nullptr; }

    // Waits until the window is mapped and viewable (MapNotify, or already so).
    bool WaitViewable(Window window, int seconds)
    {
        XSelectInput(mDisplay, window, StructureNotifyMask);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(mDisplay, window, &attributes) &&
                attributes.map_state == IsViewable)
                return true;
            while (XPending(mDisplay)) {
                XEvent event;
                XNextEvent(mDisplay, &event);
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd fd{ConnectionNumber(mDisplay), POLLIN, 0};
            poll(&fd, 1, static_cast<int>(left.count()));
        }
    }

    void InternWindowManagerAtoms()
    {
        for (const char* name :
             {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "WM_STATE", "WM_CHANGE_STATE"})
            XInternAtom(mDisplay, name, False);
        XSync(mDisplay, False);
    }

    // Gives the window the input focus, as a window manager does for the window it activates.
    void Focus(Window window)
    {
        XSetInputFocus(mDisplay, window, RevertToParent, CurrentTime);
        XSync(mDisplay, False);
    }

    // The screen position of a point of the window.
    bool ToScreen(Window window, int x, int y, int& screenX, int& screenY)
    {
        Window child = 0;
        return XTranslateCoordinates(mDisplay, window, DefaultRootWindow(mDisplay), x, y, &screenX,
                                     &screenY, &child) != 0;
    }

    // The close request of a window manager: WM_PROTOCOLS with WM_DELETE_WINDOW.
    void SendDeleteWindow(Window window)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(mDisplay, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(mDisplay, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(mDisplay, window, False, NoEventMask, &event);
        XFlush(mDisplay);
    }

private:
    Display* mDisplay;
};

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Collects what went wrong; the child process's exit code says whether anything did.
struct Failures
{
    std::vector<std::string> lines;
    void Check(bool ok, const std::string& what)
    {
        if (!ok)
            lines.push_back(what);
    }
};

// The driver: waits for the window, clicks, posts from this worker thread, closes.
void Drive(Window window, Failures& failures)
{
    auto stopLoop = [] { juce::MessageManager::getInstance()->stopDispatchLoop(); };
    XSession x;
    if (!x.IsOpen() || !x.WaitViewable(window, 20)) {
        failures.Check(false, "the host window never became viewable");
        stopLoop();
        return;
    }
    x.Focus(window);
    int screenX = 0;
    int screenY = 0;
    x.ToScreen(window, 200 + 30, 100 + 40, screenX, screenY);
    const std::string command = "xdotool mousemove --sync " + std::to_string(screenX) + " " +
                                std::to_string(screenY) + " click 1";
    failures.Check(std::system(command.c_str()) == 0, "xdotool failed: " + command);
    if (!nxtest::ClickLog::Get().WaitForClick(20)) {
        failures.Check(false, "the click never reached a control");
        stopLoop();
        return;
    }

    const int turnAtPost = Seen().idleTurns.load();
    failures.Check(NX::PostToCenter("NID_TEST_WORKER_PING", RCPtr<NX::LRefCountedObject>(),
                                    NX::LNotificationCenterManager::GetInstance()->GetCenter(
                                        "application")) >= 0,
                   "posting from the worker failed");
    if (!Seen().WaitFor([] { return Seen().pingTurn >= 0; }, 20)) {
        failures.Check(false, "the worker's notification never arrived");
        stopLoop();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(Seen().mutex);
        failures.Check(Seen().pingOnMessageThread, "the worker's notification arrived elsewhere");
        failures.Check(Seen().pingTurn == turnAtPost || Seen().pingTurn == turnAtPost + 1,
                       "posted during idle turn " + std::to_string(turnAtPost) +
                           ", delivered at turn " + std::to_string(Seen().pingTurn));
    }

    x.SendDeleteWindow(window);
    if (!Seen().WaitFor([] { return Seen().exitRequested; }, 20)) {
        failures.Check(false, "the close request never became NID_APP_EXIT_REQ");
        stopLoop();
    }
}

// The whole run in this process; its failures on stderr, the exit code 0 when there were none.
void RunScenario()
{
    nxtest::TempFolder home;
    setenv("HOME", home.Path().c_str(), 1);
    Failures failures;
    // A JUCE program installs an X error handler that ignores errors (JUCE asks for window-manager
    // properties that a bare X server does not have); a test is no JUCE program, so it does the
    // same itself.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    // JUCE takes the window-manager protocol atoms only when they exist when it connects; a
    // window manager has made them by then, on the bare test server the test makes them. The
    // connection stays open: a server without clients resets and forgets its atoms.
    XSession windowManager;
    windowManager.InternWindowManagerAtoms();

    RCPtr<HostTestApp> app(new HostTestApp);
    failures.Check(app->RegisterControlClasses() >= 0, "registering the control classes failed");
    failures.Check(app->CreateMainWindow(app->GetRendererType()) >= 0, "no main window");
    NX::OSWindow* window = app->GetMainWindow();
    failures.Check(window != nullptr && app->GetRootWindow(0) == window->GetRootWindow(),
                   "the main window's root window is not the application's first");
    if (!window) {
        for (const std::string& line : failures.lines)
            std::fprintf(stderr, "%s\n", line.c_str());
        std::_Exit(1);
    }
    failures.Check(app->GetRootWindow(0)->SetRootControlByName("mainControl") >= 0,
                   "the control tree was not built");
    window->Show(5);
    window->Activate();
    NX::IdleTimer<nxtest::TestApp> timer;
    timer.Start();
    const Window handle = reinterpret_cast<Window>(window->GetNativeHandle());

    std::thread driver(Drive, handle, std::ref(failures));
    app->Run();
    driver.join();
    timer.stopTimer();

    const std::vector<std::string> clicks = nxtest::ClickLog::Get().Clicks();
    failures.Check(clicks == std::vector<std::string>{"right 30,40"},
                   "clicks seen: " + std::to_string(clicks.size()) +
                       (clicks.empty() ? "" : " first " + clicks[0]));
    failures.Check(nxtest::ClickLog::Get().AllOnMessageThread(),
                   "a click arrived off the message thread");
    failures.Check(app->IsExitRequested(), "the application did not record the exit request");
    failures.Check(app->GetMainWindow() == nullptr && app->GetRootWindowCount() == 0,
                   "the main window outlived the close");

    const std::string settingsFolder = app->GetFolderPath(3).GetString();
    failures.Check(settingsFolder == home.File(".config"), "settings folder " + settingsFolder);
    app->ReleaseServices();
    failures.Check(app->GetRefCount() - app->GetContainedRefCount() == 1,
                   "the application is still held elsewhere");
    app = nullptr;
    const std::string settings = ReadWhole(home.File(".config/UserSettings.ini"));
    failures.Check(settings.find("\t<key>Application</key><string>FrameworkTest</string>\n"
                                 "\t<key>1_0_0</key><dict>\n"
                                 "\t\t<key>CurrentSkinIndex</key><integer>0</integer>\n"
                                 "\t</dict>\n") != std::string::npos,
                   "UserSettings.ini holds: " + settings);

    for (const std::string& line : failures.lines)
        std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    std::_Exit(failures.lines.empty() ? 0 : 1);
}

TEST(HostWindow, ClickWorkerPostAndWindowManagerCloseEndTheLoopAndKeepTheSkinIndex)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunScenario(), testing::ExitedWithCode(0), "");
}

} // namespace host_window_test
