#include "ControlBase/RootWindow.h"

#include "Application/FrameworkApp.h"
#include "ControlBase/Control.h"
#include "Controls/Dialog.h"
#include "Diagnostics/DebugTracer.h"
#include "Include/Assert.h"
#include "Utilities/Computation/MathUtils.h"

#include <algorithm>

namespace NX {

namespace root_window {

const char* const kRootWindowUnit = "ControlBase/RootWindow";

} // namespace root_window

using root_window::kRootWindowUnit;

LRootWindow::LRootWindow(const RCPtr<LRenderer>& renderer, IWindowOSServices* osServices)
    : mRendererRCPtr(renderer), mOSServices(osServices), mClientRect(0, 0, 1024, 768)
{
    mKeyQueue.SetGuard(&mKeyQueueMutex);
    mHotKeyManagerRCPtr = new LGlobalHotKeyManager(GetPostingReceiver());
    if (!mHotKeyManagerRCPtr)
        ReportAssertion(kRootWindowUnit, 80);
}

LRootWindow::~LRootWindow()
{
    mHotKeyManagerRCPtr = nullptr;
    mCurFocusedControlRCPtr = nullptr;
    mMouseOverControlRCPtr = nullptr;
    mCaptureControlRCPtr = nullptr;
    mRootControlRCPtr = nullptr;
    mRendererRCPtr = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Tree

NXRESULT LRootWindow::SetRootControl(const RCPtr<LControl>& control)
{
    RCPtr<LRootWindow> self(this);
    mCurFocusedControlRCPtr = nullptr;
    mPrevFocusedControlRCPtr = nullptr;
    mMouseOverControlRCPtr = nullptr;
    mCaptureControlRCPtr = nullptr;
    if (RCPtr<LControl> old = mRootControlRCPtr) {
        AdjustContainedRefCount(-1);
        old->Close();
        mRootControlRCPtr = nullptr;
        mHotKeyManagerRCPtr->RemoveAllHotKeys();
    }
    if (!control)
        return NX_OK;
    mRootControlRCPtr = control;
    if (RCPtr<LStringTable> table = control->GetStringTable())
        mHotKeyManagerRCPtr->LoadHotKeys(table, "GHK");
    if (!control->GetRootWindow())
        control->SetRootWindow(self);
    for (int axis = 0; axis < 2; ++axis) {
        LayoutPositionEntry position;
        LayoutSizeEntry size;
        if (control->GetAxisLayout(axis, position, size) < 0)
            continue;
        position.anchor = 0.0f;
        position.reference = kPositionClient;
        position.rel = 0.0f;
        position.abs = 0.0;
        size.reference = kSizeClient;
        size.rel = 1.0f;
        size.abs = 0.0;
        control->GetLayout()->SetAxisLayout(axis, position, size);
    }
    control->Relayout();
    if (!mCurFocusedControlRCPtr) {
        if (!mOSServices)
            ReportAssertion(kRootWindowUnit, 262);
        else if (mOSServices->HasFocus())
            control->SetFocus(true);
        else
            mOSServices->SetFocus();
    }
    AdjustContainedRefCount(1);
    InvalidateAll();
    return NX_OK;
}

NXRESULT LRootWindow::AttachQueueToSelf()
{
    if (mQueueAttached)
        return 1;
    const NXRESULT result = AttachDistributor(RCPtr<LNotificationDistributor>(this));
    if (result < 0)
        return result;
    mQueueAttached = true;
    AdjustContainedRefCount(1);
    return NX_OK;
}

NXRESULT LRootWindow::SetRootControlByName(const String& name)
{
    if (name.IsEmpty())
        return SetRootControl(RCPtr<LControl>());
    LFrameworkApp* app = LFrameworkApp::GetCurrent();
    if (!app || !app->GetControlFactory())
        return NX_E_FAIL;
    RCPtr<LControl> control =
        app->GetControlFactory()->CreateControlByName(name, RCPtr<LRootWindow>(this));
    if (!control)
        return NX_E_FAIL;
    return SetRootControl(control);
}

NXRESULT LRootWindow::RemoveContainedReferences()
{
    UnregisterAllClients();
    mOSServices = nullptr;
    SetRootControlByName(String());
    LNotificationQueue::Detach();
    if (mQueueAttached) {
        mQueueAttached = false;
        AdjustContainedRefCount(-1);
    }
    return LRefCountedObject::RemoveContainedReferences();
}

// ---------------------------------------------------------------------------------------------
// Hit testing and mouse

RCPtr<LControl> LRootWindow::ControlFromPoint(const PointI& point, PointI& outPoint, bool update)
{
    outPoint = PointI();
    const RCPtr<LControl> root = mRootControlRCPtr;
    if (!root)
        return RCPtr<LControl>();
    PointD found;
    int depth = 0;
    RCPtr<LControl> control = root->ControlAtPoint(ToPointD(point), true, found, depth);
    if (update)
        SetMouseOverControl(control);
    outPoint = ToPointI(found);
    return control;
}

PointI LRootWindow::RelativeTo(const RCPtr<LControl>& control, const PointI& point) const
{
    const PointD origin = control->GetRectInRootWindow();
    return PointI(point.x - MathUtils::RoundToInt(origin.x),
                  point.y - MathUtils::RoundToInt(origin.y));
}

void LRootWindow::SetMouseOverControl(const RCPtr<LControl>& wanted)
{
    RCPtr<LRootWindow> self(this);
    RCPtr<LControl> control = wanted;
    if (mCaptureControlRCPtr && control != mCaptureControlRCPtr)
        control = nullptr;
    if (control == mMouseOverControlRCPtr)
        return;
    RCPtr<LControl> owner;
    if (control && control != mCaptureControlRCPtr) {
        owner = LControl::GetToolTipOwner(control);
        if (owner && owner->GetToolTipText().IsEmpty())
            owner = nullptr;
    }
    if (owner != mToolTipControlRCPtr) {
        if (mToolTipControlRCPtr)
            mToolTipControlRCPtr->ShowToolTip(false);
        mToolTipControlRCPtr = owner;
        if (owner)
            owner->ShowToolTip(true);
    }
    RCPtr<LControl> old = mMouseOverControlRCPtr;
    mMouseOverControlRCPtr = control;
    if (old && (old->GetParent() || old->GetRootWindow()))
        old->MouseLeave();
    if (control)
        control->MouseEnter();
}

void LRootWindow::OnMouseMove(const PointI& point, uint32_t modifiers, int pointerIndex)
{
    if (!IsOSWindowActive())
        return;
    RCPtr<LRootWindow> self(this);
    mModifiers = modifiers;
    DebugTracer::GetInstance().Trace(6, "location - %d, %d - ", point.x, point.y);
    PointI local;
    if (RCPtr<LControl> capture = mCaptureControlRCPtr) {
        ControlFromPoint(point, local, true);
        const PointI relative = RelativeTo(capture, point);
        capture->MouseMove(
            RCPtr<LPointParam>(CreatePointWithModifiersParam(relative, modifiers, pointerIndex)));
        return;
    }
    RCPtr<LControl> target = ControlFromPoint(point, local, true);
    if (target)
        target->MouseMove(
            RCPtr<LPointParam>(CreatePointWithModifiersParam(local, modifiers, pointerIndex)));
}

void LRootWindow::OnMouseButton(int kind, int button, uint32_t modifiers, const PointI& point,
                                int pointerIndex)
{
    if (!IsOSWindowActive())
        return;
    RCPtr<LRootWindow> self(this);
    mModifiers = modifiers;
    if (!(point == GetMousePosition()))
        OnMouseMove(point, modifiers, pointerIndex);
    if (mToolTipControlRCPtr)
        mToolTipControlRCPtr->ShowToolTip(false);
    const bool validButton = button == 1 || button == 2 || button == 4;
    if (kind == 1) {
        if (pointerIndex >= 0 && pointerIndex <= 9)
            mPressedButtons[pointerIndex] &= ~static_cast<uint32_t>(button);
        else
            ReportAssertion(kRootWindowUnit, 430);
        RCPtr<LControl> capture = mCaptureControlRCPtr;
        if (!capture || !validButton)
            return;
        const uint8_t doubleClick = (mDoubleClickButtons & static_cast<uint32_t>(button)) ? 1 : 0;
        mDoubleClickButtons &= ~static_cast<uint32_t>(button);
        RCPtr<LMouseButtonParam> param(new LMouseButtonParam(button, 0, 0, modifiers, doubleClick,
                                                             GetMouseButtonState(), pointerIndex));
        const PointI relative = RelativeTo(capture, point);
        param->x = relative.x;
        param->y = relative.y;
        capture->MouseUp(param);
        return;
    }
    if (kind != 0 && kind != 2)
        ReportAssertion(kRootWindowUnit, 460);
    if (pointerIndex >= 0 && pointerIndex <= 9)
        mPressedButtons[pointerIndex] |= static_cast<uint32_t>(button);
    else
        ReportAssertion(kRootWindowUnit, 410);
    PointI local;
    RCPtr<LControl> target = mCaptureControlRCPtr;
    if (target)
        local = RelativeTo(target, point);
    else
        target = ControlFromPoint(point, local, true);
    if (!target || !validButton)
        return;
    const bool doubleClick = kind != 0;
    RCPtr<LMouseButtonParam> param(new LMouseButtonParam(button, local.x, local.y, modifiers,
                                                         doubleClick ? 1 : 0, GetMouseButtonState(),
                                                         pointerIndex));
    if (doubleClick)
        mDoubleClickButtons |= static_cast<uint32_t>(button);
    else
        mDoubleClickButtons &= ~static_cast<uint32_t>(button);
    target->MouseDown(param);
}

void LRootWindow::OnMouseWheel(const PointI& point, uint32_t modifiers, int direction)
{
    if (!IsOSWindowActive())
        return;
    RCPtr<LRootWindow> self(this);
    if (mToolTipControlRCPtr)
        mToolTipControlRCPtr->ShowToolTip(false);
    PointI local;
    RCPtr<LControl> target = mCaptureControlRCPtr;
    if (!target)
        target = ControlFromPoint(point, local, true);
    if (!target)
        return;
    RCPtr<LMouseWheelParam> wheel(new LMouseWheelParam(point.x, point.y, modifiers, direction));
    if (direction > 3)
        ReportAssertion(kRootWindowUnit, 520);
    const bool vertical = direction == 0 || direction == 1;
    NXRESULT result = vertical ? target->MouseWheel(wheel) : target->MouseWheelHorizontal(wheel);
    if (result == 1 && mCurFocusedControlRCPtr)
        vertical ? mCurFocusedControlRCPtr->MouseWheel(wheel)
                 : mCurFocusedControlRCPtr->MouseWheelHorizontal(wheel);
}

void LRootWindow::OnCloseRequested()
{
    if (RCPtr<LDialog> dialog = RCPtr<LDialog>(mRootControlRCPtr)) {
        dialog->End(2);
        return;
    }
    RequestClose(0);
}

int LRootWindow::ConstrainClientSize(int& width, int& height)
{
    const RCPtr<LControl> root = mRootControlRCPtr;
    if (!root)
        return 0;
    LFrameworkApp* app = LFrameworkApp::GetCurrent();
    RectI desktop = app ? app->GetDesktopArea() : RectI(0, 0, width, height);
    const PointI clientOrigin = mOSServices ? mOSServices->ClientToScreen(PointI()) : PointI();
    desktop.x = -clientOrigin.x;
    desktop.y = -clientOrigin.y;
    const PointI mouse = app ? app->GetMousePosition() : PointI();
    RectD rect;
    if (CalcRectangle(root->GetLayout(), RCPtr<LControl>(), ToRectD(desktop),
                      PointD(MathUtils::SafeCastToDouble(static_cast<double>(width)),
                             MathUtils::SafeCastToDouble(static_cast<double>(height))),
                      ToPointD(mouse), rect) < 0)
        ReportAssertion(kRootWindowUnit, 700);
    rect.Normalize();
    PointD position = rect.GetOrigin();
    PointD size = rect.GetSize();
    if (root->ApplyMinSize(position, size) < 0)
        ReportAssertion(kRootWindowUnit, 705);
    if (root->ApplyMaxSize(position, size) < 0)
        ReportAssertion(kRootWindowUnit, 706);
    RectD limited(position, size);
    limited.Normalize();
    const int newWidth = std::max(1, MathUtils::RoundToInt(limited.width));
    const int newHeight = std::max(1, MathUtils::RoundToInt(limited.height));
    const int changed = (newWidth != width || newHeight != height) ? 1 : 0;
    width = newWidth;
    height = newHeight;
    return changed;
}

void LRootWindow::OnHostWindowResized()
{
    if (RCPtr<LControl> root = mRootControlRCPtr)
        root->Relayout();
    InvalidateAll();
}

// ---------------------------------------------------------------------------------------------
// Painting

void LRootWindow::TakeDirtyRegion(RgnLight& out)
{
    MutexLocker lock(&mDirtyRegionMutex);
    out = mDirtyRegion;
    mDirtyRegion.Clear();
}

void LRootWindow::InvalidateRect(int x, int y, int width, int height)
{
    RectI rect(x, y, width, height);
    const RectI client(0, 0, mClientRect.width, mClientRect.height);
    if (!rect.Intersect(client))
        return;
    {
        MutexLocker lock(&mDirtyRegionMutex);
        mDirtyRegion.AddRect(rect.x, rect.y, rect.x + rect.width, rect.y + rect.height);
    }
    if (IWindowOSServices* os = mOSServices)
        os->InvalidateRect(rect);
}

void LRootWindow::InvalidateRegion(const RgnLight& region)
{
    for (const EdgeRect& r : region.GetRects())
        InvalidateRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void LRootWindow::InvalidateAll()
{
    const PointI size = GetClientSize();
    InvalidateRect(0, 0, size.x, size.y);
}

void LRootWindow::Paint(const RgnLight& region)
{
    const RCPtr<LControl> root = mRootControlRCPtr;
    if (!root || region.IsEmpty() || !mRendererRCPtr)
        return;
    RCPtr<LRootWindow> self(this);
    if (mRendererRCPtr->HasSavedStates() || mPainting) {
        if (mOSServices)
            mOSServices->Invalidate();
        return;
    }
    RectD clip = root->GetRect();
    EdgeRect box;
    if (region.GetBoundingBox(box))
        clip.Intersect(box.ToRect());
    const RectD current = mRendererRCPtr->GetClipRect();
    if (!(current.width > kGeometryEpsilon && current.height > kGeometryEpsilon))
        ReportAssertion(kRootWindowUnit, 760);
    const PointI size = GetClientSize();
    // A drawing error leaves through here: the states pushed below are taken off and painting
    // ends all the same, so that the next paint starts clean.
    struct PaintScope
    {
        LRootWindow& window;
        RCPtr<LRenderContextInfo> context;
        int depth;
        ~PaintScope()
        {
            while (context && context->GetStateCount() > depth)
                context->PopState();
            window.mPainting = false;
        }
    };
    const RCPtr<LRenderContextInfo> context = mRendererRCPtr->GetCurrentContext();
    PaintScope scope{*this, context, context ? context->GetStateCount() : 0};
    mPainting = true;
    mRendererRCPtr->PushState(PointD(), RectD(0, 0, size.x, size.y));
    mRendererRCPtr->PushState(PointD(), clip);
    PaintControl(root, region);
}

void LRootWindow::PaintControl(const RCPtr<LControl>& control, const RgnLight& region)
{
    mPaintList.SetCount(0);
    const NXRESULT drawn =
        control->Paint(mRendererRCPtr, region, mPaintList, control->IsClipped() ? 0 : 1);
    if (drawn < 0)
        ReportAssertion(kRootWindowUnit, 800);
    RCPtrArray<LControl, 1, 0> children;
    if (mPaintList.GetCount() == 1) {
        children.Add(mPaintList[0]);
    } else if (mPaintList.GetCount() > 1) {
        std::vector<SortControl> order;
        for (int i = 0; i < mPaintList.GetCount(); ++i) {
            const RCPtr<LLayoutDescriptor>& layout = mPaintList[i]->GetLayout();
            order.push_back(SortControl{i, layout ? layout->Z_Order : 0});
        }
        std::stable_sort(
            order.begin(), order.end(),
            [](const SortControl& a, const SortControl& b) { return a.zOrder < b.zOrder; });
        for (const SortControl& entry : order)
            children.Add(mPaintList[entry.index]);
    }
    mPaintList.SetCount(0);
    for (int i = 0; i < children.GetCount(); ++i) {
        const RCPtr<LControl>& child = children[i];
        const RCPtr<LControl> parent = child->GetParent();
        PointD origin;
        if (parent) {
            const PointD parentOrigin = parent->GetRectInRootWindow();
            const RectD look = parent->GetLookRect(-1);
            origin = PointD(MathUtils::RoundToInt(parentOrigin.x) + MathUtils::RoundToInt(look.x) -
                                parent->GetScrollOffset().x,
                            MathUtils::RoundToInt(parentOrigin.y) + MathUtils::RoundToInt(look.y) -
                                parent->GetScrollOffset().y);
        }
        if (RCPtr<LRenderContextInfo> context = mRendererRCPtr->GetCurrentContext()) {
            context->opacity = child->GetOpacity();
            context->stencilApplied = 0;
        }
        mRendererRCPtr->PushState(origin, child->GetRect());
        PaintControl(child, region);
        mRendererRCPtr->PopState();
    }
}

// ---------------------------------------------------------------------------------------------
// Keys and idle work

void LRootWindow::DispatchKey(const RCPtr<LKeyParam>& key)
{
    RCPtr<LRootWindow> self(this);
    if (mToolTipControlRCPtr)
        mToolTipControlRCPtr->ShowToolTip(false);
    if (RCPtr<LControl> focused = mCurFocusedControlRCPtr)
        focused->KeyPressed(key);
}

NXRESULT LRootWindow::PostKey(const RCPtr<LKeyParam>& key)
{
    mKeyQueue.Enqueue(key);
    return NX_OK;
}

bool LRootWindow::ProcessIdle(bool sendIdle)
{
    RCPtr<LRootWindow> self(this);
    while (mKeyQueue.GetCount() > 0) {
        RCPtr<LKeyParam> key;
        key = mKeyQueue.Dequeue();
        DispatchKey(key);
    }
    const bool more = ProcessQueue(sendIdle);
    if (mCloseRequested && mOSServices) {
        mCloseRequested = false;
        mOSServices->Close(mCloseResult);
    }
    return more;
}

NXRESULT LRootWindow::RequestClose(int result)
{
    if (!mOSServices)
        return NX_E_FAIL;
    mCloseRequested = true;
    mCloseResult = result;
    return NX_OK;
}

// ---------------------------------------------------------------------------------------------
// Host window services

intptr_t LRootWindow::SetCursor(intptr_t cursor)
{
    if (!mRootControlRCPtr || !mOSServices)
        return 0;
    if (cursor == 0)
        if (LFrameworkApp* app = LFrameworkApp::GetCurrent())
            cursor = app->LoadCursor(UI_CURSOR_DEFAULT);
    return mOSServices->SetCursor(cursor);
}

PointI LRootWindow::GetMousePosition()
{
    if (!mOSServices)
        return PointI();
    if (mOSServices->IsActive())
        return mOSServices->GetMousePosition();
    LFrameworkApp* app = LFrameworkApp::GetCurrent();
    return mOSServices->ScreenToClient(app ? app->GetMousePosition() : PointI());
}

uint32_t LRootWindow::GetMouseButtonState()
{
    if (!mOSServices)
        return 0;
    if (mOSServices->IsActive())
        return mOSServices->GetMouseButtonState();
    LFrameworkApp* app = LFrameworkApp::GetCurrent();
    return app ? app->GetMouseButtonState() : 0;
}

int LRootWindow::CountPressedPointers() const
{
    int count = 0;
    for (uint32_t buttons : mPressedButtons)
        if (buttons != 0)
            ++count;
    return count;
}

NXRESULT LRootWindow::ActivateWindow()
{
    if (!mOSServices)
        return NX_E_FAIL;
    if (mOSServices->IsActive())
        return 1;
    mOSServices->SetFocus();
    return NX_OK;
}

bool LRootWindow::IsOSWindowActive() const
{
    return mOSServices && mOSServices->IsActive();
}

PointI LRootWindow::GetClientSize()
{
    if (mOSServices) {
        RectI client;
        mOSServices->GetClientRect(client);
        const PointI origin = mOSServices->ClientToScreen(PointI());
        mClientRect = RectI(origin.x, origin.y, client.width, client.height);
    }
    return PointI(mClientRect.width, mClientRect.height);
}

RectI LRootWindow::GetClientRect()
{
    GetClientSize();
    return mClientRect;
}

PointI LRootWindow::ClientToScreen(const PointI& point)
{
    return mOSServices ? mOSServices->ClientToScreen(point) : point;
}

NXRESULT LRootWindow::SetBounds(const RectI& rect)
{
    if (!mOSServices)
        return NX_E_FAIL;
    const PointI size = GetClientSize();
    if (size.x == rect.width && size.y == rect.height)
        return 1;
    const PointI origin = mOSServices->ClientToScreen(PointI(rect.x, rect.y));
    return mOSServices->SetWindowRect(RectI(origin.x, origin.y, rect.width, rect.height));
}

NXRESULT LRootWindow::SetTitle(const String& title)
{
    return mOSServices ? mOSServices->SetTitle(title) : NX_E_FAIL;
}

// ---------------------------------------------------------------------------------------------
// Focus and capture

void LRootWindow::SetFocusedControl(const RCPtr<LControl>& control)
{
    if (!control)
        ReportAssertion(kRootWindowUnit, 1010);
    mCurFocusedControlRCPtr = control;
}

void LRootWindow::OnControlUnfocused(const RCPtr<LControl>& control)
{
    if (control != mCurFocusedControlRCPtr)
        DebugTracer::GetInstance().TraceLine(
            1, "LRootWindow::OnControlUnfocused: passed control: %s  mCurFocusedControlRCPtr: %s",
            control ? control->GetName().GetString() : "Null",
            mCurFocusedControlRCPtr ? mCurFocusedControlRCPtr->GetName().GetString() : "Null");
    mPrevFocusedControlRCPtr = mCurFocusedControlRCPtr;
    mCurFocusedControlRCPtr = nullptr;
}

NXRESULT LRootWindow::SetCaptureControl(const RCPtr<LControl>& control)
{
    if (!control) {
        ReportAssertion(kRootWindowUnit, 1060);
        return NX_E_INVALIDARG;
    }
    if (RCPtr<LControl> old = mCaptureControlRCPtr) {
        mCaptureControlRCPtr = nullptr;
        if (old != control && old->IsCaptured())
            old->ReleaseMouseCapture();
    }
    mCaptureControlRCPtr = control;
    return NX_OK;
}

NXRESULT LRootWindow::ReleaseCaptureControl(const RCPtr<LControl>& control)
{
    if (control != mCaptureControlRCPtr && mCaptureControlRCPtr)
        ReportAssertion(kRootWindowUnit, 1080);
    mCaptureControlRCPtr = nullptr;
    return NX_OK;
}

void LRootWindow::CancelCapture()
{
    if (RCPtr<LControl> capture = mCaptureControlRCPtr)
        if (capture->IsCaptured())
            capture->ReleaseMouseCapture();
    mCaptureControlRCPtr = nullptr;
    for (uint32_t& buttons : mPressedButtons)
        buttons = 0;
}

void LRootWindow::SaveFocus()
{
    SetMouseOverControl(RCPtr<LControl>());
    if (RCPtr<LControl> root = mRootControlRCPtr) {
        root->SetFocus(true);
        root->KillFocus();
    }
}

void LRootWindow::RestoreFocus()
{
    if (!mCurFocusedControlRCPtr && mPrevFocusedControlRCPtr &&
        mPrevFocusedControlRCPtr->GetRootWindow().Get() == this) {
        RCPtr<LControl> previous = mPrevFocusedControlRCPtr;
        previous->SetFocus(true);
    } else if (RCPtr<LControl> root = mRootControlRCPtr) {
        root->SetFocus(true);
    }
}

void LRootWindow::FocusNextWindow(const RCPtr<LKeyParam>& key)
{
    if (!IsOSWindowActive()) {
        ReportAssertion(kRootWindowUnit, 1150);
        return;
    }
    if (mOSServices->IsModal())
        return;
    LFrameworkApp* app = LFrameworkApp::GetCurrent();
    const bool backward = key && key->HasShift();
    if (!app || app->GetRootWindowCount() < 2) {
        if (RCPtr<LControl> root = mRootControlRCPtr) {
            root->KillFocus();
            root->SetFocus(!backward);
        }
        return;
    }
    const int count = app->GetRootWindowCount();
    int index = -1;
    for (int i = count - 1; i >= 0; --i)
        if (app->GetRootWindow(static_cast<unsigned>(i)).Get() == this) {
            index = i;
            break;
        }
    if (index < 0)
        return;
    const int next = backward ? (index - 1 + count) % count : (index + 1) % count;
    app->GetRootWindow(static_cast<unsigned>(next))->ActivateWindow();
}

} // namespace NX
