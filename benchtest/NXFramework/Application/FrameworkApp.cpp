#include "Application/FrameworkApp.h"

#include "ControlBase/Control.h"
#include "ControlBase/ControlCreators.h"
#include "Controls/StatusBar.h"
#include "Include/Assert.h"
#include "Notification/NotificationCenterManager.h"
#include "ObjectBase/WrapperStringable.h"
#include "System/BusyCursor.h"
#include "System/ClipBoard.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace NX {

const char* const UI_CURSOR_APP_STARTING = "UI_CURSOR_APP_STARTING";
const char* const UI_CURSOR_ARROW = "UI_CURSOR_ARROW";
const char* const UI_CURSOR_IBEAM = "UI_CURSOR_IBEAM";
const char* const UI_CURSOR_WAIT = "UI_CURSOR_WAIT";
const char* const UI_CURSOR_CROSS = "UI_CURSOR_CROSS";
const char* const UI_CURSOR_UP_ARROW = "UI_CURSOR_UP_ARROW";
const char* const UI_CURSOR_SIZE_ALL = "UI_CURSOR_SIZE_ALL";
const char* const UI_CURSOR_SIZE_NWSE = "UI_CURSOR_SIZE_NWSE";
const char* const UI_CURSOR_SIZE_NESW = "UI_CURSOR_SIZE_NESW";
const char* const UI_CURSOR_SIZE_WE = "UI_CURSOR_SIZE_WE";
const char* const UI_CURSOR_SIZE_NS = "UI_CURSOR_SIZE_NS";
const char* const UI_CURSOR_HAND = "UI_CURSOR_HAND";
const char* const UI_CURSOR_HELP = "UI_CURSOR_HELP";
const char* const UI_CURSOR_NO_DROP = "UI_CURSOR_NO_DROP";
const char* const UI_CURSOR_DROP_MOVE = "UI_CURSOR_DROP_MOVE";
const char* const UI_CURSOR_DROP_COPY = "UI_CURSOR_DROP_COPY";
const char* const UI_CURSOR_SPLIT_V = "UI_CURSOR_SPLIT_V";
const char* const UI_CURSOR_SPLIT_H = "UI_CURSOR_SPLIT_H";
const char* const UI_CURSOR_ROTATE = "UI_CURSOR_ROTATE";
const char* const UI_CURSOR_MAG = "UI_CURSOR_MAG";
const char* const UI_CURSOR_MAG_PLUS = "UI_CURSOR_MAG_PLUS";
const char* const UI_CURSOR_MAG_MINUS = "UI_CURSOR_MAG_MINUS";
const char* const UI_CURSOR_DEFAULT = "UI_CURSOR_ARROW";

namespace framework_app {

const char* const kFrameworkAppUnit = "Application/FrameworkApp";

LFrameworkApp* gCurrent = nullptr;

} // namespace framework_app

using framework_app::kFrameworkAppUnit;

LFrameworkApp::LFrameworkApp(const RCPtr<LControlFactory>& factory,
                             const RCPtr<LStringTable>& frameworkTable, const String& commandLine)
    : mControlFactory(factory), mCommandLine(commandLine), mFrameworkStringTable(frameworkTable)
{
    framework_app::gCurrent = this;
    const RCPtr<LNotificationCenter> center = GetApplicationCenter();
    mHotKeyManager = new LGlobalHotKeyManager(center ? center->GetPostingReceiver()
                                                     : RCPtr<LNotificationReceiver>());
    mClipboard = new LClipboard;
    if (!mClipboard)
        ReportAssertion("System/ClipBoard", 21);
    if (mControlFactory)
        mAppStringTable = mControlFactory->GetStringTable(LControlFactory::ApplicationTableKey());
}

LFrameworkApp::~LFrameworkApp()
{
    UnregisterAll();
    if (LNotificationCenterManager::HasInstance())
        LNotificationCenterManager::ReleaseInstance();
    LNotification::SetPooling(false);
    if (framework_app::gCurrent == this)
        framework_app::gCurrent = nullptr;
    mClipboard = nullptr;
    mHotKeyManager = nullptr;
    mDefaultFont = nullptr;
    mAppStringTable = nullptr;
    mFrameworkStringTable = nullptr;
    mRootWindows.SetCount(0);
    mControlFactory = nullptr;
}

LFrameworkApp* LFrameworkApp::GetCurrent()
{
    return framework_app::gCurrent;
}

NotificationHandlerResultCode
LFrameworkApp::HandleNotification(const RCPtr<LNotificationDistributor>&,
                                  const ConstRCPtr<LNotification>& notification)
{
    if (!notification || notification->GetID() != GetNotificationID("NID_APP_EXIT_REQ"))
        return 0;
    mExitRequested = true;
    for (int i = mRootWindows.GetCount() - 1; i >= 1; --i) {
        ReportAssertion(kFrameworkAppUnit, 282);
        mRootWindows[i]->RequestClose(0);
    }
    return 0;
}

int LFrameworkApp::Run()
{
    OnBeforeShow();
    int result = 0;
    try {
        result = RunMessageLoop();
    } catch (const std::exception&) {
        String text("The application encountered problems during startup and will now close.");
        String caption("Error");
        if (mFrameworkStringTable) {
            if (!mFrameworkStringTable->Lookup("STARTUP_ERROR", text))
                ReportAssertion(kFrameworkAppUnit, 203);
            if (!mFrameworkStringTable->Lookup("STARTUP_ERROR_CAPTION", caption))
                ReportAssertion(kFrameworkAppUnit, 204);
        }
        MessageBox(text, caption, 16);
        PostToCenter("NID_APP_EXIT_REQ", RCPtr<LRefCountedObject>(), GetApplicationCenter());
    }
    ProcessIdle(true);
    return result;
}

RCPtr<LStatusBar> LFrameworkApp::GetStatusBar() const
{
    return RCPtr<LStatusBar>();
}

RCPtr<LMeasurementRenderer> LFrameworkApp::GetMeasurementRenderer() const
{
    if (mRootWindows.GetCount() == 0) {
        ReportAssertion("Application/FrameworkApp.h", 207);
        return RCPtr<LMeasurementRenderer>();
    }
    return mRootWindows[0]->GetRenderer();
}

int LFrameworkApp::GetCurrentSkinIndex()
{
    const IIniFileManager::Handle handle = GetSettingsFile(1);
    IIniFileManager* settings = GetSettings();
    if (!handle || !settings)
        return 0;
    int32_t value = 0;
    if (settings->GetInt(handle, "CurrentSkinIndex", 0, value) < 0)
        ReportAssertion(kFrameworkAppUnit, 220);
    return value;
}

NXRESULT LFrameworkApp::SetSkin(int index)
{
    String name;
    float size = 0.0f;
    int style = 0;
    const NXRESULT info = GetDefaultFontInfo(name, size, style);
    if (info < 0)
        ThrowException<FailedResultException>(FormatResultCode(info), kFrameworkAppUnit, 233);
    if (mControlFactory) {
        mControlFactory->SetCurrentSkinIndex(index);
        if (RCPtr<LSkinDescriptor> skin = mControlFactory->GetCurrentSkin()) {
            if (!skin->fontName.IsEmpty())
                name = skin->fontName;
            if (skin->fontSize >= 1.0f)
                size = skin->fontSize;
            if (skin->fontStyle != -1)
                style = skin->fontStyle;
        }
    }
    mDefaultFont = LFont::GetFont(name, style, size);
    for (int i = 0; i < mRootWindows.GetCount(); ++i) {
        RCPtr<LRootWindow> window = mRootWindows[i];
        BusyCursor busy("Loading Skin...");
        const bool active = window->IsOSWindowActive();
        if (active)
            window->SaveFocus();
        if (!mControlFactory || mControlFactory->ApplySkin(window->GetRootControl()) < 0)
            ReportAssertion(kFrameworkAppUnit, 250);
        window->InvalidateAll();
        if (active)
            window->RestoreFocus();
    }
    if (const IIniFileManager::Handle handle = GetSettingsFile(1))
        if (IIniFileManager* settings = GetSettings())
            if (settings->SetInt(handle, "CurrentSkinIndex", index) < 0)
                ReportAssertion(kFrameworkAppUnit, 262);
    return NX_OK;
}

int LFrameworkApp::AddRootWindow(const RCPtr<LRootWindow>& window)
{
    for (int i = 0; i < mRootWindows.GetCount(); ++i)
        if (mRootWindows[i] == window)
            return i;
    return mRootWindows.Add(window);
}

int LFrameworkApp::RemoveRootWindow(const RCPtr<LRootWindow>& window)
{
    for (int i = 0; i < mRootWindows.GetCount(); ++i)
        if (mRootWindows[i] == window)
            return mRootWindows.RemoveRange(i, 1);
    return -1;
}

RCPtr<LControl> LFrameworkApp::CreateControlByName(const String& name)
{
    return mControlFactory ? mControlFactory->CreateControlByName(name, RCPtr<LRootWindow>())
                           : RCPtr<LControl>();
}

PointI LFrameworkApp::GetDesktopMousePosition() const
{
    const juce::Point<float> p =
        juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
    return PointI(juce::roundToInt(p.x), juce::roundToInt(p.y));
}

PointI LFrameworkApp::GetMousePosition()
{
    if (RCPtr<LRootWindow> window = GetActiveRootWindow())
        return window->ClientToScreen(window->GetMousePosition());
    return GetDesktopMousePosition();
}

uint32_t LFrameworkApp::GetMouseButtonState()
{
    if (RCPtr<LRootWindow> window = GetActiveRootWindow())
        return window->GetMouseButtonState();
    uint32_t state = 0;
    bool down = false;
    if (IsKeyDown(1, down) >= 0 && down)
        state |= 1;
    if (IsKeyDown(4, down) >= 0 && down)
        state |= 2;
    if (IsKeyDown(2, down) >= 0 && down)
        state |= 4;
    return state;
}

bool LFrameworkApp::ProcessIdle(bool sendIdle)
{
    bool more = ProcessNotificationCenters(sendIdle);
    for (int i = mRootWindows.GetCount() - 1; i >= 0; --i) {
        RCPtr<LRootWindow> window = mRootWindows[i];
        more = window->ProcessIdle(sendIdle) || more;
    }
    return more;
}

NXRESULT LFrameworkApp::RegisterControlClasses()
{
    try {
        LNotification::SetPooling(true);
        int count = 0;
        const FrameworkControlClass* table = GetFrameworkControlClasses(count);
        for (int i = 0; i < count; ++i) {
            const NXRESULT result =
                mControlFactory
                    ? mControlFactory->RegisterControlClass(table[i].name, table[i].create)
                    : NX_E_FAIL;
            if (result < 0)
                ThrowException<FailedResultException>(FormatResultCode(result), kFrameworkAppUnit,
                                                      table[i].line);
        }
        mHotKeyManager->LoadHotKeys(mAppStringTable, "GHK");
        mClipboard->Initialize();
        const int last = mControlFactory ? mControlFactory->GetSkinCount() - 1 : 0;
        SetSkin(std::min(last, GetCurrentSkinIndex()));
    } catch (const std::exception&) {
        return NX_E_FAIL;
    }
    return NX_OK;
}

NXRESULT LFrameworkApp::ReleaseServices()
{
    mControlFactory = nullptr;
    mHotKeyManager = nullptr;
    mClipboard = nullptr;
    return NX_OK;
}

RCPtr<LRootWindow> LFrameworkApp::GetRootWindow(unsigned index) const
{
    if (index >= static_cast<unsigned>(mRootWindows.GetCount()))
        return RCPtr<LRootWindow>();
    return mRootWindows[static_cast<int>(index)];
}

RCPtr<LRootWindow> LFrameworkApp::GetActiveRootWindow() const
{
    for (int i = mRootWindows.GetCount() - 1; i >= 0; --i)
        if (mRootWindows[i]->IsOSWindowActive())
            return mRootWindows[i];
    return RCPtr<LRootWindow>();
}

RCPtr<LNotificationCenter> LFrameworkApp::GetNotificationCenter(const String& name)
{
    return LNotificationCenterManager::GetInstance()->GetCenter(name);
}

RCPtr<LNotificationCenter> LFrameworkApp::GetApplicationCenter()
{
    return GetNotificationCenter("application");
}

RCPtr<LNotificationCenter> LFrameworkApp::FindNotificationCenter(const String& name)
{
    if (!LNotificationCenterManager::HasInstance())
        return RCPtr<LNotificationCenter>();
    return LNotificationCenterManager::GetInstance()->FindCenter(name);
}

bool LFrameworkApp::ProcessNotificationCenters(bool sendIdle)
{
    if (!LNotificationCenterManager::HasInstance())
        return false;
    return LNotificationCenterManager::GetInstance()->ProcessAllQueues(sendIdle);
}

NXRESULT LFrameworkApp::SetStatusText(const String& text, int mode)
{
    const RCPtr<LStatusBar> bar = GetStatusBar();
    if (mRootWindows.GetCount() == 0 || !bar)
        return NX_E_FAIL;
    if (mode == 0)
        return bar->PostText(text);
    if (mode != 1)
        ReportAssertion(kFrameworkAppUnit, 430);
    return bar->SetTextImmediate(text);
}

NXRESULT LFrameworkApp::ResetStatusText(int mode)
{
    const RCPtr<LStatusBar> bar = GetStatusBar();
    if (mRootWindows.GetCount() == 0 || !bar)
        return NX_E_FAIL;
    if (mode == 0)
        return bar->PostText(bar->GetDefaultText());
    if (mode != 1)
        ReportAssertion(kFrameworkAppUnit, 455);
    return bar->SetTextImmediate(bar->GetDefaultText());
}

String LFrameworkApp::GetStatusBarDefaultText() const
{
    const RCPtr<LStatusBar> bar = GetStatusBar();
    return mRootWindows.GetCount() > 0 && bar ? bar->GetDefaultText() : String();
}

} // namespace NX
