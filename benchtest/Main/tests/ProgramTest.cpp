// benchtest as its user meets it: the product skin read from "Resources" without a failed check
// and shown in a root window, its version panel showing what the built player prints for "-v";
// and the program itself under the test display: its start-up trace, a second instance that
// ends at once with 0, the error box without "Resources" (closed by a key) and 0, F12 reaching the
// power-key handler, and a window manager's close request ending it with its settings written.
#include "ControlBase/RootWindow.h"
#include "Didiro/WM55Common/ExternalCommand.h"
#include "Main/Application.h"
#include "Main/ControlRegistration.h"
#include "NXFramework/tests/WindowManagerAtoms.h"
#include "TestSupport/NXTestSupport.h"
#include "Controls/Button.h"
#include "Controls/Label.h"
#include "Controls/Scrollbar.h"
#include "UI/TestAppCommon/MultiLookLabel.h"
#include "UI/TestAppCommon/VersionInfoPanel.h"
#include "tests/FrameworkFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace program_test {

using NX::RCPtr;

const std::string kProgram = BENCHTEST_PROGRAM;

std::string FolderOf(const std::string& path)
{
    return path.substr(0, path.rfind('/'));
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits up to the bound for a condition, looking again every 20 ms.
template <class Condition>
bool WaitFor(Condition condition, int seconds = 30)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The first line a command prints, without its line end.
std::string FirstLineOf(const std::string& command)
{
    NX::ExternalCommand run{NX::String(command.c_str())};
    run.Execute();
    const std::string out = run.GetOutput().GetString();
    return out.substr(0, out.find('\n'));
}

// A unit root for one test: BENCHTEST_ROOT, HOME and XDG_CONFIG_HOME under it, and the built
// player at its unit path.
class UnitRoot
{
public:
    UnitRoot()
    {
        for (const char* dir : {"home", "home/.config", "usr", "usr/Korvel"})
            mkdir(folder.File(dir).c_str(), 0755);
#ifdef QB24_PROGRAM
        symlink(QB24_PROGRAM, folder.File("usr/Korvel/QB24").c_str());
#endif
    }
    std::string Path() const { return folder.Path(); }
    std::string File(const char* name) const { return folder.File(name); }

private:
    nxtest::TempFolder folder;
};

// The unit root of this whole test process: the version bindings read their paths once per
// process, so BENCHTEST_ROOT is set before the first test and kept.
class ProcessUnitRoot : public testing::Environment
{
public:
    void SetUp() override
    {
        root.reset(new UnitRoot);
        setenv("BENCHTEST_ROOT", root->Path().c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("BENCHTEST_ROOT");
        root.reset();
    }
    std::unique_ptr<UnitRoot> root;
};

testing::Environment* const processRoot = testing::AddGlobalTestEnvironment(new ProcessUnitRoot);

// One run of a program with the unit root's environment, its output in a file of the root.
class ProgramRun
{
public:
    ProgramRun(const UnitRoot& root, const std::string& program, const char* outputName)
        : mOutput(root.File(outputName))
    {
        // Under the sanitizers the program is checked for what it does, not for leaks: the X
        // libraries JUCE loads and unloads leave blocks LeakSanitizer cannot name, which would
        // turn its exit code into 1 (the tests in this process check our code for leaks).
        std::vector<std::string> env;
        std::string asan = "ASAN_OPTIONS=detect_leaks=0";
        for (char** e = environ; *e; ++e) {
            const std::string entry(*e);
            if (entry.rfind("ASAN_OPTIONS=", 0) == 0)
                asan = entry + ":detect_leaks=0";
            else if (entry.rfind("BENCHTEST_ROOT=", 0) != 0 && entry.rfind("HOME=", 0) != 0 &&
                     entry.rfind("XDG_CONFIG_HOME=", 0) != 0)
                env.push_back(entry);
        }
        env.push_back(asan);
        env.push_back("BENCHTEST_ROOT=" + root.Path());
        env.push_back("HOME=" + root.File("home"));
        env.push_back("XDG_CONFIG_HOME=" + root.File("home/.config"));
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(&e[0]);
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, mOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::string path = program;
        char* argv[] = {&path[0], nullptr};
        if (posix_spawn(&mPid, path.c_str(), &actions, nullptr, argv, envp.data()) != 0)
            mPid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ProgramRun()
    {
        if (mPid > 0 && !mExited) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
    }
    pid_t Pid() const { return mPid; }
    std::string Output() const { return ReadFile(mOutput); }
    bool WaitForOutput(const std::string& text)
    {
        return WaitFor([&] { return Output().find(text) != std::string::npos; });
    }
    // Whether the program has ended; its exit code then (-1 for a signal).
    bool Exited(int& code)
    {
        if (!mExited) {
            int status = 0;
            if (waitpid(mPid, &status, WNOHANG) != mPid)
                return false;
            mExited = true;
            mCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        code = mCode;
        return true;
    }
    // The exit code once the program ended within the bound; -1 otherwise.
    int WaitForExit(int seconds = 30)
    {
        int code = -1;
        return WaitFor([&] { return Exited(code); }, seconds) ? code : -1;
    }
    // A shown X window of the program now (xdotool finds it by its process id); 0 when none.
    unsigned long Window() const
    {
        const std::string command =
            "xdotool search --onlyvisible --pid " + std::to_string(mPid) + " 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            return 0;
        unsigned long id = 0;
        if (fscanf(pipe, "%lu", &id) != 1)
            id = 0;
        pclose(pipe);
        return id;
    }

private:
    std::string mOutput;
    pid_t mPid = -1;
    bool mExited = false;
    int mCode = -1;
};

// The X windows there are, for a failure message.
std::string Windows()
{
    FILE* pipe = popen("xwininfo -root -tree 2>&1 | grep -v 'has no name' | head -40", "r");
    if (!pipe)
        return std::string();
    std::string text;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe))
        text += buffer;
    pclose(pipe);
    return text;
}

// Sends a key to the program's window once; false when it has none or the key did not go.
bool SendKey(const ProgramRun& run, const char* key)
{
    const unsigned long window = run.Window();
    const std::string command =
        "xdotool key --window " + std::to_string(window) + " " + key + " 2>/dev/null";
    return window != 0 && std::system(command.c_str()) == 0;
}

// What a window manager sends when the user closes a window.
void SendCloseRequest(unsigned long window)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XCloseDisplay(display);
}

const char* const kStartedLine = "System command: connmanctl scan wifi";

class Program : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(nxtest::InternWindowManagerAtoms()); }
    UnitRoot root;
};

TEST_F(Program, StartsTracesItsStepsTakesTheMainWindowsKeysAndEndsOnACloseRequest)
{
    ProgramRun first(root, kProgram, "first.txt");
    ASSERT_GT(first.Pid(), 0);
    ASSERT_TRUE(first.WaitForOutput(kStartedLine)) << first.Output();
    // The version panel reads its first versions once the main window holds the main control.
    ASSERT_TRUE(first.WaitForOutput("Starting command: uname -r")) << first.Output();
    const std::string trace = first.Output();
    size_t at = 0;
    for (const char* line : {"Audio device found: 0", "Disabling soft rfkill states:",
                             "System command: hciconfig hci0 up",
                             "System command: systemctl restart bluetooth",
                             "System command: connmanctl enable wifi", kStartedLine}) {
        const size_t found = trace.find(line, at);
        EXPECT_NE(found, std::string::npos) << line;
        at = found == std::string::npos ? at : found;
    }
    ASSERT_TRUE(WaitFor([&] { return first.Window() != 0; }));

    // A second instance ends at once with 0, showing nothing.
    ProgramRun second(root, kProgram, "second.txt");
    EXPECT_EQ(second.WaitForExit(), 0);

    // F12 until the program has it: JUCE may still replace a window it has just shown (a new
    // native peer), and a key that comes before the window has the focus is lost.
    EXPECT_TRUE(WaitFor([&] {
        SendKey(first, "F12");
        return first.Output().find("LApplication::OnPowerButtonPressed") != std::string::npos;
    })) << first.Output();
    EXPECT_NE(first.Output().find("OSWindow::systemPowerKeyPressed"), std::string::npos);

    SendCloseRequest(first.Window());
    EXPECT_EQ(first.WaitForExit(), 0) << first.Output();
    const std::string settings = ReadFile(root.File("home/.config/UserSettings.ini"));
    EXPECT_NE(settings.find("CurrentSkinIndex"), std::string::npos) << settings;
}

TEST_F(Program, WithoutResourcesTheErrorBoxIsShownAndClosedByAKey)
{
    // The program copied into a folder of its own, with no "Resources" beside it.
    const std::string bare = root.File("bare");
    mkdir(bare.c_str(), 0755);
    const std::string copy = bare + "/benchtest";
    {
        std::ifstream in(kProgram, std::ios::binary);
        std::ofstream out(copy, std::ios::binary);
        out << in.rdbuf();
    }
    chmod(copy.c_str(), 0755);
    ProgramRun run(root, copy, "bare.txt");
    // Return until the box takes it (a key that comes before the box has its focus is lost).
    int code = -1;
    EXPECT_TRUE(WaitFor(
        [&] {
            if (run.Exited(code))
                return true;
            SendKey(run, "Return");
            return false;
        },
        60))
        << run.Output() << Windows();
    EXPECT_EQ(code, 0) << run.Output();
    EXPECT_EQ(run.Output().find(kStartedLine), std::string::npos);
}

// The control of a name anywhere below a control.
RCPtr<NX::LControl> Find(const RCPtr<NX::LControl>& control, const char* name)
{
    if (!control)
        return RCPtr<NX::LControl>();
    if (const RCPtr<NX::LControl> child = control->FindChild(name))
        return child;
    for (int i = 0; i < control->GetChildCount(); ++i)
        if (const RCPtr<NX::LControl> found = Find(control->GetChild(i), name))
            return found;
    return RCPtr<NX::LControl>();
}

// The product skin in a root window over a host window double.
class ProductSkin : public nxtest::WindowTest
{
protected:
    void SetUp() override
    {
        // The player asked for its version refuses to run while another player holds the
        // instance key (tests of the player run beside this one): a key of this test's own.
        const std::string key = "benchtest-product-skin-" + std::to_string(getpid());
        setenv("QB24_INSTANCE_KEY", key.c_str(), 1);
        factory = new NX::LControlFactory;
        ASSERT_EQ(factory->LoadSkins((FolderOf(kProgram) + "/Resources").c_str(), 9), 0);
        ASSERT_EQ(NX::RegisterTestAppControlClasses(*factory), 0);
    }
    nxtest::AssertionCapture assertions;
    RCPtr<NX::LControlFactory> factory;
};

TEST_F(ProductSkin, ReadsCleanlyAndTheVersionPanelShowsWhatThePlayerPrints)
{
    EXPECT_TRUE(assertions.Lines().empty()) << assertions.Lines().front();
    const RCPtr<NX::LStringTable> framework = factory->GetStringTable("Framework");
    ASSERT_TRUE(framework);
    NX::String text;
    EXPECT_TRUE(framework->Lookup("STARTUP_ERROR", text));
    EXPECT_TRUE(framework->Lookup("STARTUP_ERROR_CAPTION", text));

    OpenWindow(RCPtr<NX::LRenderer>(), factory, 10.0);
    const RCPtr<NX::LControl> main = window->GetRootControl();
    ASSERT_TRUE(main);
    const RCPtr<NX::LControlDescriptor> described = factory->FindControlDescriptor("mainControl");
    ASSERT_TRUE(described && described->layout);
    EXPECT_STREQ(described->className.GetString(), "TestApp.MainControl");
    EXPECT_EQ(described->layout->XSize.abs, 1280);
    EXPECT_EQ(described->layout->YSize.abs, 800);
    // A control of each class the page shows, found by name.
    const struct
    {
        const char* name;
        bool isClass;
    } controls[] = {
        {"startButton", bool(RCPtr<NX::LButton>(Find(main, "startButton")))},
        {"statusLabel", bool(RCPtr<NX::LLabel>(Find(main, "statusLabel")))},
        {"horizontalBar", bool(RCPtr<NX::LScrollbar>(Find(main, "horizontalBar")))},
        {"verticalBar", bool(RCPtr<NX::LScrollbar>(Find(main, "verticalBar")))},
        {"innerPanel", bool(RCPtr<NX::LPanel>(Find(main, "innerPanel")))},
        {"versionInfoPanel", bool(RCPtr<NX::LVersionInfoPanel>(Find(main, "versionInfoPanel")))},
    };
    for (const auto& c : controls)
        EXPECT_TRUE(c.isClass) << c.name;
    ASSERT_TRUE(Find(main, "startButton"));
    EXPECT_STREQ(Find(main, "startButton")->GetText().GetString(), "Start");

    const RCPtr<NX::LTestStatusMultiLookLabel> player(Find(main, "deviceSoftwareVersionLabel"));
    const RCPtr<NX::LTestStatusMultiLookLabel> kernel(Find(main, "linuxKernelVersionLabel"));
    ASSERT_TRUE(player && kernel);
    EXPECT_EQ(std::string(kernel->GetText().GetString()), "Kernel: " + FirstLineOf("uname -r"));
#ifdef QB24_PROGRAM
    const std::string printed = FirstLineOf(std::string(QB24_PROGRAM) + " -v");
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(std::string(player->GetText().GetString()), "Player: " + printed);
    EXPECT_EQ(player->GetActiveLookIndex(), 0);
#else
    EXPECT_STREQ(player->GetText().GetString(), "Player: UNKNOWN");
#endif
}

} // namespace program_test
