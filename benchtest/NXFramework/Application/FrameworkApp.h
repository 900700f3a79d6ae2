// LFrameworkApp: the one application object of a framework program. It owns the control factory
// and its skins, the string tables, the list of root windows (index 0 the main one), the default
// font, the global hot keys and the clipboard; it registers the framework's control classes,
// selects the skin (kept as "CurrentSkinIndex" in the user settings), gives every notification
// center and root window its idle turn and reacts to "NID_APP_EXIT_REQ". What needs the
// windowing system is left to the platform driver (the pure operations). One process-wide
// current application. Message thread.
#pragma once

#include "ControlBase/ControlFactory.h"
#include "ControlBase/RootWindow.h"
#include "Notification/NotificationCenterManager.h"
#include "Notification/NotificationClient.h"
#include "Settings/IIniFileManager.h"
#include "System/HotKeyManager.h"
#include "Utilities/Graphics/Font.h"

namespace NX {

class LClipboard;
class LStatusBar;

// The cursor names the driver maps to its cursors.
extern const char* const UI_CURSOR_APP_STARTING;
extern const char* const UI_CURSOR_ARROW;
extern const char* const UI_CURSOR_IBEAM;
extern const char* const UI_CURSOR_WAIT;
extern const char* const UI_CURSOR_CROSS;
extern const char* const UI_CURSOR_UP_ARROW;
extern const char* const UI_CURSOR_SIZE_ALL;
extern const char* const UI_CURSOR_SIZE_NWSE;
extern const char* const UI_CURSOR_SIZE_NESW;
extern const char* const UI_CURSOR_SIZE_WE;
extern const char* const UI_CURSOR_SIZE_NS;
extern const char* const UI_CURSOR_HAND;
extern const char* const UI_CURSOR_HELP;
extern const char* const UI_CURSOR_NO_DROP;
extern const char* const UI_CURSOR_DROP_MOVE;
extern const char* const UI_CURSOR_DROP_COPY;
extern const char* const UI_CURSOR_SPLIT_V;
extern const char* const UI_CURSOR_SPLIT_H;
extern const char* const UI_CURSOR_ROTATE;
extern const char* const UI_CURSOR_MAG;
extern const char* const UI_CURSOR_MAG_PLUS;
extern const char* const UI_CURSOR_MAG_MINUS;
extern const char* const UI_CURSOR_DEFAULT;

class LFrameworkApp : public LNotificationClient
{
public:
    LFrameworkApp(const RCPtr<LControlFactory>& factory, const RCPtr<LStringTable>& frameworkTable,
                  const String& commandLine);
    ~LFrameworkApp() override;

    // The current application, or null.
    static LFrameworkApp* GetCurrent();

    NotificationHandlerResultCode
    HandleNotification(const RCPtr<LNotificationDistributor>& distributor,
                       const ConstRCPtr<LNotification>& notification) override;

    virtual NXRESULT PreInitialize(const String&) { return NX_OK; }
    virtual NXRESULT PostInitialize(const String&) { return NX_OK; }
    virtual NXRESULT OnInitialized() { return NX_OK; }
    virtual int Run();
    virtual bool IsExitRequested() const { return mExitRequested; }
    virtual String GetApplicationTitle() const { return String(); }
    virtual String GetApplicationName() const { return String(); }
    virtual String GetCompanyName() const { return String(); }
    virtual String GetVersionText() const { return String(); }
    virtual String GetCopyright() const { return String(); }
    virtual String GetMainControlName() const = 0;
    virtual intptr_t LoadCursor(const String& name) = 0;
    virtual RCPtr<LStatusBar> GetStatusBar() const;
    virtual int GetLanguageID() const = 0;
    virtual NXRESULT GetDefaultFontInfo(String& name, float& size, int& style) const = 0;
    virtual RectI GetDesktopArea() const = 0;
    virtual String GetFolderPath(int kind) const = 0;
    virtual RCPtr<LMeasurementRenderer> GetMeasurementRenderer() const;
    virtual int GetCurrentSkinIndex();
    virtual NXRESULT SetSkin(int index);
    virtual double GetTimeSeconds() = 0;
    virtual uint32_t GetTickCount() = 0;
    virtual NXRESULT GetLocalTime(int32_t fields[8]) const = 0;
    virtual NXRESULT IsKeyDown(int key, bool& down) const = 0;
    virtual int MessageBox(const String& text, const String& caption, int style) = 0;
    virtual int AddRootWindow(const RCPtr<LRootWindow>& window);
    virtual int RemoveRootWindow(const RCPtr<LRootWindow>& window);
    virtual IIniFileManager* GetIniFileManager() = 0;
    IIniFileManager* GetSettings() { return GetIniFileManager(); }
    virtual IIniFileManager::Handle GetSettingsFile(int kind) = 0;
    virtual RCPtr<LControl> CreateControlByName(const String& name);
    virtual int RunModalWindow(const RCPtr<LControl>& control) = 0;
    virtual int CreateWindow(const RCPtr<LControl>& control) = 0;
    virtual NXRESULT HideMouseCursor(bool hide) = 0;
    virtual NXRESULT SetMousePosition(const PointI& point) = 0;
    virtual PointI GetMousePosition();
    virtual uint32_t GetMouseButtonState();
    virtual bool ProcessIdle(bool sendIdle);
    virtual int GetRendererType() const = 0;
    virtual int OnPowerButtonPressed() { return 0; }
    virtual NXRESULT CreateMainWindow(int rendererType) = 0;
    virtual NXRESULT RegisterControlClasses();
    virtual void OnBeforeShow() {}
    virtual int RunMessageLoop() = 0;
    virtual NXRESULT ReleaseServices();
    // The JUCE desktop's mouse position, for when no window is active.
    virtual PointI GetDesktopMousePosition() const;

    RCPtr<LRootWindow> GetRootWindow(unsigned index) const;
    int GetRootWindowCount() const { return mRootWindows.GetCount(); }
    RCPtr<LRootWindow> GetActiveRootWindow() const;
    RCPtr<LNotificationCenter> GetNotificationCenter(const String& name);
    RCPtr<LNotificationCenter> GetApplicationCenter();
    RCPtr<LNotificationCenter> FindNotificationCenter(const String& name);
    bool ProcessNotificationCenters(bool sendIdle);
    NXRESULT SetStatusText(const String& text, int mode);
    NXRESULT ResetStatusText(int mode);
    String GetStatusBarDefaultText() const;

    const RCPtr<LControlFactory>& GetControlFactory() const { return mControlFactory; }
    const RCPtr<LStringTable>& GetFrameworkStringTable() const { return mFrameworkStringTable; }
    const RCPtr<LStringTable>& GetApplicationStringTable() const { return mAppStringTable; }
    const RCPtr<LFont>& GetDefaultFont() const { return mDefaultFont; }
    const RCPtr<LGlobalHotKeyManager>& GetHotKeyManager() const { return mHotKeyManager; }
    const RCPtr<LClipboard>& GetClipboard() const { return mClipboard; }
    const String& GetCommandLine() const { return mCommandLine; }

protected:
    RCPtr<LControlFactory> mControlFactory;
    String mCommandLine;
    RCPtrArray<LRootWindow, 1, 0> mRootWindows;
    RCPtr<LStringTable> mFrameworkStringTable;
    RCPtr<LStringTable> mAppStringTable;
    bool mExitRequested = false;
    RCPtr<LFont> mDefaultFont;
    RCPtr<LGlobalHotKeyManager> mHotKeyManager;
    RCPtr<LClipboard> mClipboard;
};

} // namespace NX
