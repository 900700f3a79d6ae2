#include "System/BusyCursor.h"

#include "Application/FrameworkApp.h"
#include "ControlBase/RootWindow.h"
#include "Controls/StatusBar.h"

namespace NX {

intptr_t LoadCursor(const String& name)
{
    LFrameworkApp* app = LFrameworkApp::GetCurrent();
    return app ? app->LoadCursor(name) : 0;
}

BusyCursor::BusyCursor(const String& text)
{
    LFrameworkApp* app = LFrameworkApp::GetCurrent();
    if (!app)
        return;
    mWindow = app->GetActiveRootWindow();
    if (!mWindow)
        mWindow = app->GetRootWindow(0);
    if (mWindow)
        mSavedCursor = mWindow->SetCursor(LoadCursor(UI_CURSOR_WAIT));
    // The bar shows the text even when no window is there to take a cursor.
    if (RCPtr<LStatusBar> bar = app->GetStatusBar())
        bar->SetTextImmediate(text);
    app->ProcessIdle(true);
}

BusyCursor::~BusyCursor()
{
    LFrameworkApp* app = LFrameworkApp::GetCurrent();
    if (mWindow)
        mWindow->SetCursor(mSavedCursor);
    if (app)
        if (RCPtr<LStatusBar> bar = app->GetStatusBar())
            bar->PostText(bar->GetDefaultText());
    mWindow = nullptr;
}

} // namespace NX
