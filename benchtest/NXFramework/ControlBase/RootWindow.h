// LRootWindow: the root of one tree of controls shown in one host window. It routes the host
// window's input to the control under the pointer, the capture control or the focused control,
// keeps the interaction state (focus, previous focus, mouse over, tool tip owner, capture),
// paints the tree back to front through the renderer, and is the window's notification
// distributor and queue: notifications posted to it, keys posted from any thread and a requested
// close are worked off at the application's idle turn. It owns the window's global hot keys.
// Message thread, except PostKey and InvalidateRect (any thread).
#pragma once

#include "ControlBase/IWindowOSServices.h"
#include "ControlBase/KeyParam.h"
#include "Notification/NotificationDistributor.h"
#include "Notification/NotificationQueue.h"
#include "Renderer/Renderer.h"
#include "System/HotKeyManager.h"
#include "Utilities/Graphics/RgnLight.h"
#include "Utilities/Storage/RCPtrQueue.h"

namespace NX {

class LControl;

class LRootWindow : public LNotificationDistributor, public LNotificationQueue
{
public:
    // One entry of the paint order: a child's index in its parent's list and its z-order.
    struct SortControl
    {
        int32_t index;
        int32_t zOrder;
    };

    LRootWindow(const RCPtr<LRenderer>& renderer, IWindowOSServices* osServices);
    ~LRootWindow() override;

    NXRESULT SetRootControl(const RCPtr<LControl>& control);
    NXRESULT SetRootControlByName(const String& name);
    const RCPtr<LControl>& GetRootControl() const { return mRootControlRCPtr; }
    NXRESULT RemoveContainedReferences() override;
    virtual RCPtr<LControl> ControlFromPoint(const PointI& point, PointI& outPoint, bool update);

    // Input from the host window.
    void OnMouseMove(const PointI& point, uint32_t modifiers, int pointerIndex);
    void OnMouseButton(int kind, int button, uint32_t modifiers, const PointI& point,
                       int pointerIndex);
    void OnMouseWheel(const PointI& point, uint32_t modifiers, int direction);
    void OnCloseRequested();
    int ConstrainClientSize(int& width, int& height);
    void Paint(const RgnLight& region);
    // The host window reports a new client size: the tree is laid out again.
    void OnHostWindowResized();

    // Dirty region (any thread).
    void TakeDirtyRegion(RgnLight& out);
    void InvalidateRect(int x, int y, int width, int height);
    void InvalidateRegion(const RgnLight& region);
    void InvalidateAll();

    void DispatchKey(const RCPtr<LKeyParam>& key);
    NXRESULT PostKey(const RCPtr<LKeyParam>& key);
    bool ProcessIdle(bool sendIdle);
    NXRESULT RequestClose(int result);
    bool IsCloseRequested() const { return mCloseRequested; }

    intptr_t SetCursor(intptr_t cursor);
    PointI GetMousePosition();
    uint32_t GetMouseButtonState();
    // The number of input sources that hold a button.
    int CountPressedPointers() const;
    NXRESULT ActivateWindow();
    bool IsOSWindowActive() const;
    PointI GetClientSize();
    RectI GetClientRect();
    PointI ClientToScreen(const PointI& point);
    // Sets the window rectangle (top-level control resized in code).
    NXRESULT SetBounds(const RectI& rect);
    NXRESULT SetTitle(const String& title);

    // Focus and capture.
    void SetFocusedControl(const RCPtr<LControl>& control);
    void OnControlUnfocused(const RCPtr<LControl>& control);
    NXRESULT SetCaptureControl(const RCPtr<LControl>& control);
    NXRESULT ReleaseCaptureControl(const RCPtr<LControl>& control);
    // Ends any capture without a release (the window lost the pointer).
    void CancelCapture();
    void SetMouseOverControl(const RCPtr<LControl>& control);
    void SaveFocus();
    void RestoreFocus();
    void FocusNextWindow(const RCPtr<LKeyParam>& key);
    const RCPtr<LControl>& GetFocusedControl() const { return mCurFocusedControlRCPtr; }
    const RCPtr<LControl>& GetPreviousFocusedControl() const { return mPrevFocusedControlRCPtr; }
    const RCPtr<LControl>& GetMouseOverControl() const { return mMouseOverControlRCPtr; }
    const RCPtr<LControl>& GetCaptureControl() const { return mCaptureControlRCPtr; }
    const RCPtr<LControl>& GetToolTipControl() const { return mToolTipControlRCPtr; }
    // The modifier bits of the last input event.
    uint32_t GetModifierKeys() const { return mModifiers; }
    // Text input follows the focused text control (no on-screen keyboard on this system).
    void SetTextInput(bool active) { mTextInput = active; }
    bool IsTextInputActive() const { return mTextInput; }

    // Attaches the window's queue to the window itself as its distributor (a reference the window
    // holds on itself, counted as contained).
    NXRESULT AttachQueueToSelf();
    // The host window is going away: nothing may reach it any more.
    void DetachOSServices() { mOSServices = nullptr; }

    const RCPtr<LRenderer>& GetRenderer() const { return mRendererRCPtr; }
    IWindowOSServices* GetOSServices() const { return mOSServices; }
    const RCPtr<LGlobalHotKeyManager>& GetHotKeyManager() const { return mHotKeyManagerRCPtr; }
    int GetQueuedKeyCount() const { return mKeyQueue.GetCount(); }

private:
    void PaintControl(const RCPtr<LControl>& control, const RgnLight& region);
    PointI RelativeTo(const RCPtr<LControl>& control, const PointI& point) const;

    RCPtr<LRenderer> mRendererRCPtr;
    IWindowOSServices* mOSServices;
    RectI mClientRect;
    RCPtr<LControl> mRootControlRCPtr;
    RgnLight mDirtyRegion;
    Mutex mDirtyRegionMutex;
    uint32_t mDoubleClickButtons = 0;
    RCPtr<LGlobalHotKeyManager> mHotKeyManagerRCPtr;
    RCPtr<LControl> mCurFocusedControlRCPtr;
    RCPtr<LControl> mPrevFocusedControlRCPtr;
    RCPtr<LControl> mMouseOverControlRCPtr;
    RCPtr<LControl> mToolTipControlRCPtr;
    RCPtr<LControl> mCaptureControlRCPtr;
    bool mCloseRequested = false;
    int32_t mCloseResult = 0;
    Mutex mKeyQueueMutex;
    RCPtrQueue<LKeyParam, 256, 256> mKeyQueue;
    uint32_t mPressedButtons[10] = {};
    uint32_t mModifiers = 0;
    bool mTextInput = false;
    bool mPainting = false;
    bool mQueueAttached = false;
    RCPtrArray<LControl, 1, 0> mPaintList;
};

} // namespace NX
