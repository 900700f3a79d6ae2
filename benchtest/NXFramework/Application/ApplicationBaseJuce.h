// The platform driver that runs a framework application on JUCE: IdleTimer<T> gives the
// application its idle turn (every 10 ms, every 1 ms while notifications stay queued),
// LApplicationBase<T> supplies the operating-system services of LFrameworkApp over JUCE (fonts,
// clock, folders, settings files, cursors, windows, the message loop) and handles the exit
// request, and JuceFrameworkApp<T> is the JUCE application that builds and runs it. T is the
// program's application class (derived from LApplicationBase<T>). Message thread.
#pragma once

#include "Application/FrameworkApp.h"
#include "Application/OSWindowJuce.h"
#include "ControlBase/Control.h"
#include "Include/Assert.h"
#include "Include/Exception.h"
#include "Settings/IniFileManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <string>

namespace NX {

template <class T>
class IdleTimer : public juce::Timer
{
public:
    void Start()
    {
        mInterval = 10;
        startTimer(mInterval);
    }
    int GetInterval() const { return mInterval; }

    void timerCallback() override
    {
        T* app = dynamic_cast<T*>(LFrameworkApp::GetCurrent());
        int next = 10;
        if (app && !app->IsExitRequested()) {
            RCPtr<LFrameworkApp> keep(app);
            const bool more = app->ProcessIdle(mInterval == 10);
            next = more ? 1 : 10;
        }
        if (next != mInterval) {
            mInterval = next;
            startTimer(mInterval);
        }
    }

private:
    int mInterval = 10;
};

template <class T>
class LApplicationBase : public LFrameworkApp
{
public:
    LApplicationBase(const RCPtr<LControlFactory>& factory, const RCPtr<LStringTable>& table,
                     const String& commandLine)
        : LFrameworkApp(factory, table, commandLine), mIniFileManager(new LIniFileManager)
    {
        mIniFileManager->Initialize(String());
        mStart = juce::Time::getMillisecondCounterHiRes();
    }
    ~LApplicationBase() override
    {
        if (mIniFileManager)
            mIniFileManager->CloseAll();
        mIniFileManager = nullptr;
    }

    // Whether the application may end now.
    virtual bool MayExit() { return true; }
    // Ends the message loop: the JUCE application's quit, or the loop itself without one.
    virtual void RequestQuit()
    {
        if (juce::JUCEApplicationBase* application = juce::JUCEApplicationBase::getInstance())
            application->systemRequestedQuit();
        else
            juce::MessageManager::getInstance()->stopDispatchLoop();
    }

    NotificationHandlerResultCode
    HandleNotification(const RCPtr<LNotificationDistributor>& distributor,
                       const ConstRCPtr<LNotification>& notification) override
    {
        if (notification && notification->GetID() == GetNotificationID("NID_APP_EXIT_REQ")) {
            if (!MayExit())
                return 0;
            LFrameworkApp::HandleNotification(distributor, notification);
            if (RCPtr<LRootWindow> main = GetRootWindow(0)) {
                main->RequestClose(0);
                main->ProcessIdle(true);
            }
            RequestQuit();
            return 0;
        }
        ReportAssertion("Application/ApplicationBaseJuce", 1383);
        return LFrameworkApp::HandleNotification(distributor, notification);
    }

    NXRESULT RegisterControlClasses() override
    {
        const NXRESULT result = LFrameworkApp::RegisterControlClasses();
        if (result >= 0)
            RegisterNotification(RCPtr<LNotificationDistributor>(GetApplicationCenter()),
                                 "NID_APP_EXIT_REQ", 0);
        return result;
    }

    NXRESULT CreateMainWindow(int rendererType) override
    {
        OSWindow* window = new OSWindow;
        mMainWindow = window;
        const RCPtr<LControlDescriptor> descriptor =
            GetControlFactory() ? GetControlFactory()->FindControlDescriptor(GetMainControlName())
                                : RCPtr<LControlDescriptor>();
        if (!descriptor)
            ThrowException<std::runtime_error>("Invalid Control Name",
                                               "Application/ApplicationBaseJuce", 1245);
        const RCPtr<LLayoutDescriptor>& layout = descriptor->layout;
        const bool fixed = layout && layout->XSize.reference == kSizeSelf &&
                           layout->YSize.reference == kSizeSelf &&
                           layout->XMinSize.abs == layout->XMaxSize.abs &&
                           layout->XMaxSize.abs != 0;
        window->setResizable(!fixed, false);
        if (!fixed)
            window->setTitleBarButtonsRequired(juce::DocumentWindow::allButtons, false);
        if (layout) {
            const juce::Rectangle<int> area =
                juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()
                    ? juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea
                    : juce::Rectangle<int>(0, 0, 1024, 768);
            const int width =
                std::max(1, std::min(area.getWidth(), static_cast<int>(layout->XSize.abs)));
            const int height =
                std::max(1, std::min(area.getHeight(), static_cast<int>(layout->YSize.abs)));
            window->setBounds(area.getX() + static_cast<int>(layout->XPosition.abs),
                              area.getY() + static_cast<int>(layout->YPosition.abs), width, height);
        }
        window->setUsingNativeTitleBar(true);
        window->setBackgroundColour(juce::Colour(10, 10, 200));
        return window->Create(rendererType);
    }

    OSWindow* GetMainWindow() const { return mMainWindow; }

    int RemoveRootWindow(const RCPtr<LRootWindow>& window) override
    {
        if (mMainWindow && mMainWindow->GetRootWindow() == window)
            mMainWindow = nullptr;
        return LFrameworkApp::RemoveRootWindow(window);
    }

    NXRESULT ReleaseServices() override
    {
        if (OSWindow* window = mMainWindow) {
            mMainWindow = nullptr;
            delete window;
        }
        return LFrameworkApp::ReleaseServices();
    }

    int GetLanguageID() const override { return 9; }

    NXRESULT GetDefaultFontInfo(String& name, float& size, int& style) const override
    {
        const juce::Font font;
        name = font.getTypefaceName().toRawUTF8();
        size = font.getHeight();
        style = (font.isBold() ? 1 : 0) | (font.isItalic() ? 2 : 0) | (font.isUnderlined() ? 4 : 0);
        return NX_OK;
    }

    RectI GetDesktopArea() const override
    {
        const juce::Displays::Display* display =
            juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        if (!display)
            return RectI(0, 0, 1024, 768);
        const juce::Rectangle<int> area = display->userArea;
        return RectI(area.getX(), area.getY(), area.getWidth(), area.getHeight());
    }

    String GetFolderPath(int kind) const override
    {
        juce::File folder;
        switch (kind) {
        case 0: folder = juce::File("/proc/self/exe").getLinkedTarget().getParentDirectory(); break;
        case 1:
            folder = juce::File("/proc/self/exe")
                         .getLinkedTarget()
                         .getParentDirectory()
                         .getChildFile("Resources");
            break;
        case 2:
            folder = juce::File::getSpecialLocation(juce::File::commonApplicationDataDirectory);
            break;
        default: folder = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory);
        }
        folder.createDirectory();
        return String(folder.getFullPathName().toRawUTF8());
    }

    double GetTimeSeconds() override
    {
        return (juce::Time::getMillisecondCounterHiRes() - mStart) / 1000.0;
    }
    uint32_t GetTickCount() override { return juce::Time::getMillisecondCounter(); }

    NXRESULT GetLocalTime(int32_t fields[8]) const override
    {
        const juce::Time now = juce::Time::getCurrentTime();
        fields[0] = now.getYear();
        fields[1] = now.getMonth() + 1;
        fields[2] = now.getDayOfWeek();
        fields[3] = now.getDayOfMonth();
        fields[4] = now.getHours();
        fields[5] = now.getMinutes();
        fields[6] = now.getSeconds();
        fields[7] = now.getMilliseconds();
        return NX_OK;
    }

    NXRESULT IsKeyDown(int key, bool& down) const override
    {
        const juce::ModifierKeys mods = juce::ModifierKeys::getCurrentModifiersRealtime();
        switch (key) {
        case 1: down = mods.isLeftButtonDown(); break;
        case 2: down = mods.isRightButtonDown(); break;
        case 4: down = mods.isMiddleButtonDown(); break;
        default: down = juce::KeyPress::isKeyCurrentlyDown(key);
        }
        return NX_OK;
    }

    int MessageBox(const String& text, const String& caption, int style) override
    {
        const auto icon = (style & 0x30) == 0x30 ? juce::MessageBoxIconType::QuestionIcon
                                                 : juce::MessageBoxIconType::InfoIcon;
        if (style & 1)
            return juce::AlertWindow::showOkCancelBox(icon, caption.GetString(), text.GetString(),
                                                      {}, {}, nullptr, nullptr)
                       ? 1
                       : 2;
        juce::AlertWindow::showMessageBox(icon, caption.GetString(), text.GetString());
        return 1;
    }

    intptr_t LoadCursor(const String& name) override
    {
        static std::map<std::string, juce::MouseCursor>* cursors =
            new std::map<std::string, juce::MouseCursor>;
        static const std::map<std::string, juce::MouseCursor::StandardCursorType> types = {
            {"UI_CURSOR_ARROW", juce::MouseCursor::NormalCursor},
            {"UI_CURSOR_IBEAM", juce::MouseCursor::IBeamCursor},
            {"UI_CURSOR_WAIT", juce::MouseCursor::WaitCursor},
            {"UI_CURSOR_CROSS", juce::MouseCursor::CrosshairCursor},
            {"UI_CURSOR_UP_ARROW", juce::MouseCursor::TopEdgeResizeCursor},
            {"UI_CURSOR_SIZE_ALL", juce::MouseCursor::UpDownLeftRightResizeCursor},
            {"UI_CURSOR_SIZE_NWSE", juce::MouseCursor::TopLeftCornerResizeCursor},
            {"UI_CURSOR_SIZE_NESW", juce::MouseCursor::TopRightCornerResizeCursor},
            {"UI_CURSOR_SIZE_WE", juce::MouseCursor::LeftRightResizeCursor},
            {"UI_CURSOR_SIZE_NS", juce::MouseCursor::UpDownResizeCursor},
            {"UI_CURSOR_NO_DROP", juce::MouseCursor::DraggingHandCursor},
            {"UI_CURSOR_HAND", juce::MouseCursor::PointingHandCursor}};
        const std::string key = name.GetString();
        auto type = types.find(key);
        if (type == types.end())
            ReportAssertion("Application/ApplicationBaseJuce", 863);
        auto it = cursors->find(key);
        if (it == cursors->end())
            it = cursors
                     ->emplace(key, juce::MouseCursor(type == types.end()
                                                          ? juce::MouseCursor::NormalCursor
                                                          : type->second))
                     .first;
        return reinterpret_cast<intptr_t>(&it->second);
    }

    IIniFileManager* GetIniFileManager() override { return mIniFileManager.Get(); }

    IIniFileManager::Handle GetSettingsFile(int kind) override
    {
        IIniFileManager::Handle& handle = kind == 0 ? mAppSettings : mUserSettings;
        if (handle || !mIniFileManager)
            return handle;
        const String path = GetFolderPath(kind == 0 ? 2 : 3) + String("/") +
                            String(kind == 0 ? "AppSettings.ini" : "UserSettings.ini");
        if (mIniFileManager->Open(path, GetVersionText(), GetApplicationName(), handle) < 0)
            ReportAssertion("Main/Application", 546);
        return handle;
    }

    RCPtr<LControl> CreateControlByName(const String& name) override
    {
        return LFrameworkApp::CreateControlByName(name);
    }

    int RunModalWindow(const RCPtr<LControl>& control) override
    {
        OSWindow* window = new OSWindow;
        window->Create(GetRendererType());
        window->GetRootWindow()->SetRootControl(control);
        window->Show(5);
        return window->RunModal();
    }

    int CreateWindow(const RCPtr<LControl>& control) override
    {
        OSWindow* window = new OSWindow;
        window->Create(GetRendererType());
        window->GetRootWindow()->SetRootControl(control);
        window->Show(5);
        return GetRootWindowCount() - 1;
    }

    NXRESULT HideMouseCursor(bool hide) override
    {
        juce::Desktop::getInstance().getMainMouseSource().hideCursor();
        if (!hide)
            juce::Desktop::getInstance().getMainMouseSource().showMouseCursor(
                juce::MouseCursor::NormalCursor);
        return NX_OK;
    }

    NXRESULT SetMousePosition(const PointI& point) override
    {
        juce::Desktop::getInstance().getMainMouseSource().setScreenPosition(
            juce::Point<float>(static_cast<float>(point.x), static_cast<float>(point.y)));
        return NX_OK;
    }

    int RunMessageLoop() override
    {
        juce::MessageManager::getInstance()->runDispatchLoop();
        return 0;
    }

    int GetRendererType() const override { return 3; }

protected:
    RCPtr<LIniFileManager> mIniFileManager;
    IIniFileManager::Handle mAppSettings = nullptr;
    IIniFileManager::Handle mUserSettings = nullptr;
    OSWindow* mMainWindow = nullptr;
    double mStart = 0.0;
};

// The JUCE application of a framework program: it loads the skins, builds the application
// object, registers the control classes, makes and shows the main window, runs the idle timer and
// releases everything at shutdown. Only one instance runs.
template <class T>
class JuceFrameworkApp : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "benchtest"; }
    const juce::String getApplicationVersion() override { return "1.0.0"; }
    bool moreThanOneInstanceAllowed() override { return false; }

    void initialise(const juce::String& commandLine) override
    {
        try {
            mFactory = new LControlFactory;
            const NXRESULT loaded = mFactory->LoadSkins(String(juce::File("/proc/self/exe")
                                                                   .getLinkedTarget()
                                                                   .getParentDirectory()
                                                                   .getChildFile("Resources")
                                                                   .getFullPathName()
                                                                   .toRawUTF8()),
                                                        9);
            if (loaded < 0)
                Fail(loaded, 205);
            mTable = mFactory->GetStringTable("Framework");
            mApplication = new T(mFactory, mTable, String(commandLine.toRawUTF8()));
            mApplication->PreInitialize(String(commandLine.toRawUTF8()));
            NXRESULT result = mApplication->RegisterControlClasses();
            if (result < 0)
                Fail(result, 241);
            mApplication->PostInitialize(String(commandLine.toRawUTF8()));
            result = mApplication->CreateMainWindow(mApplication->GetRendererType());
            if (result < 0)
                Fail(result, 224);
            result = mApplication->GetRootWindow(0)->SetRootControlByName(
                mApplication->GetMainControlName());
            if (result < 0)
                Fail(result, 228);
            mApplication->OnBeforeShow();
            mApplication->GetMainWindow()->Show(5);
            mTimer.Start();
        } catch (const std::exception&) {
            String text("The application encountered problems during startup and will now close.");
            String caption("Error");
            if (mTable) {
                mTable->Lookup("STARTUP_ERROR", text);
                mTable->Lookup("STARTUP_ERROR_CAPTION", caption);
            }
            juce::AlertWindow::showMessageBox(juce::MessageBoxIconType::WarningIcon,
                                              caption.GetString(), text.GetString());
            quit();
        }
    }

    void shutdown() override
    {
        mTimer.stopTimer();
        if (mApplication) {
            mApplication->ReleaseServices();
            // Only this reference may remain besides the application's own registrations
            // (contained references, undone when it goes).
            if (mApplication->GetRefCount() - mApplication->GetContainedRefCount() != 1)
                ReportAssertion("Application/ApplicationBaseJuce", 267);
            mApplication = nullptr;
        }
        mFactory = nullptr;
        mTable = nullptr;
    }

    void systemRequestedQuit() override { quit(); }
    void anotherInstanceStarted(const juce::String&) override {}

private:
    [[noreturn]] static void Fail(NXRESULT result, int line)
    {
        ThrowException<FailedResultException>(FormatResultCode(result),
                                              "Application/ApplicationBaseJuce", line);
    }

    RCPtr<LControlFactory> mFactory;
    RCPtr<LStringTable> mTable;
    RCPtr<T> mApplication;
    IdleTimer<T> mTimer;
};

} // namespace NX
