// LControl: condition bits and their notifications, mouse input with capture, drag threshold and
// clicks, wheel routing, keyboard focus with tab navigation, dragging controls, and the cursor.
#include "Application/FrameworkApp.h"
#include "ControlBase/Control.h"
#include "ControlBase/RootWindow.h"
#include "Include/Assert.h"
#include "Utilities/Computation/MathUtils.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace NX {

namespace control_input {

int ButtonSlot(int button)
{
    switch (button) {
    case LMouseButtonParam::kLeft: return 0;
    case LMouseButtonParam::kMiddle: return 1;
    case LMouseButtonParam::kRight: return 2;
    default: return -1;
    }
}

// The notification of each condition group, in sending order.
struct ConditionGroup
{
    uint32_t bits;
    const char* name;
};

const ConditionGroup kGroups[] = {
    {LControl::kHasFocus, "NID_HAS_FOCUS_CONDITION_CHANGE"},
    {LControl::kContainsFocus, "NID_CONTAINS_FOCUS_CONDITION_CHANGE"},
    {LControl::kHover, "NID_HOVER_CONDITION_CHANGE"},
    {LControl::kCaptured, "NID_CAPTURE_CONDITION_CHANGE"},
    {LControl::kLeftPressed | LControl::kLeftDragging, "NID_LEFT_DRAG_CONDITION_CHANGE"},
    {LControl::kMiddlePressed | LControl::kMiddleDragging, "NID_MIDDLE_DRAG_CONDITION_CHANGE"},
    {LControl::kRightPressed | LControl::kRightDragging, "NID_RIGHT_DRAG_CONDITION_CHANGE"},
    {LControl::kEnabled, "NID_ENABLED_CONDITION_CHANGE"},
    {LControl::kVisible, "NID_VISIBLITY_CONDITION_CHANGE"},
};

} // namespace control_input

// ---------------------------------------------------------------------------------------------
// Conditions

uint32_t LControl::GetConditionFlags() const
{
    uint32_t flags = 0;
    if (mHasFocus)
        flags |= kHasFocus;
    if (mContainsFocus)
        flags |= kContainsFocus;
    if (mMouseOver)
        flags |= kMouseOver;
    if (mCaptured)
        flags |= kCaptured;
    if (mPressed[0])
        flags |= kLeftPressed;
    if (mPressed[1])
        flags |= kMiddlePressed;
    if (mPressed[2])
        flags |= kRightPressed;
    if (mDragging[0])
        flags |= kLeftDragging;
    if (mDragging[1])
        flags |= kMiddleDragging;
    if (mDragging[2])
        flags |= kRightDragging;
    if (IsEnabled(true))
        flags |= kEnabled;
    if (IsVisible(true))
        flags |= kVisible;
    if (mMouseOver || mForcedHover)
        flags |= kHover;
    return flags;
}

void LControl::UpdateConditions()
{
    const uint32_t now = GetConditionFlags();
    const uint32_t old = mConditions->conditions;
    if (now == old)
        return;
    RCPtr<LControl> self = Self();
    RCPtr<LConditionsParam> param = mConditions;
    param->previousConditions = old;
    param->conditions = now;
    param->position = mPressPosition;
    RCPtr<LRootWindow> window = GetRootWindow();

    if (mCursor != 0 && window) {
        const bool gotOver = (now & kMouseOver) && !(old & kMouseOver) && !(now & kCaptured);
        const bool lostOver = !(now & kMouseOver) && (old & kMouseOver) && !(now & kCaptured);
        const bool lostCapture = !(now & kCaptured) && (old & kCaptured) && !(now & kMouseOver);
        if (gotOver)
            mAppliedCursor = static_cast<int32_t>(window->SetCursor(mCursor));
        else if (lostOver || lostCapture)
            window->SetCursor(mAppliedCursor);
    }
    if (mDragMode != kDragNone && (old & kLeftDragging) && !(now & kLeftDragging))
        EndDrag();
    OnConditionsChanged(param);
    const RCPtr<LRefCountedObject> payload(param);
    Send("NID_CONDITION_CHANGE", payload);
    for (const control_input::ConditionGroup& group : control_input::kGroups)
        if ((old ^ now) & group.bits)
            Send(group.name, payload);
    if (mDragMode != kDragNone && !(old & kLeftDragging) && (now & kLeftDragging))
        BeginDrag();

    if (window) {
        const bool hiddenUnderPointer =
            (old & kMouseOver) && (old & kVisible) && !(now & kVisible) && !(now & kCaptured);
        const bool captureLostAway = (old & kCaptured) && !(now & kCaptured) && !(now & kMouseOver);
        if ((hiddenUnderPointer || captureLostAway) && window->IsOSWindowActive()) {
            PointI out;
            window->ControlFromPoint(window->GetMousePosition(), out, true);
        }
    }
    if ((old ^ now) & (kEnabled | kVisible))
        for (int i = mChildren.GetCount() - 1; i >= 0; --i)
            mChildren.GetAt(i)->UpdateConditions();
}

NXRESULT LControl::SetHover(bool hover)
{
    if (mForcedHover == hover)
        return 1;
    mForcedHover = hover;
    UpdateConditions();
    return NX_OK;
}

// ---------------------------------------------------------------------------------------------
// Mouse

NXRESULT LControl::MouseEnter()
{
    if (mMouseOver)
        ReportAssertion(kControlUnit, 1044);
    mMouseOver = true;
    UpdateConditions();
    return NX_OK;
}

NXRESULT LControl::MouseLeave()
{
    if (!mMouseOver)
        ReportAssertion(kControlUnit, 1053);
    mMouseOver = false;
    UpdateConditions();
    return NX_OK;
}

NXRESULT LControl::MouseMove(const RCPtr<LPointParam>& point)
{
    mEventTime = Now();
    if (!point) {
        ReportAssertion(kControlUnit, 1094);
        return NX_E_INVALIDARG;
    }
    RCPtr<LControl> self = Self();
    const bool pressed = mPressed[0] || mPressed[1] || mPressed[2];
    if (pressed) {
        const PointD at(mRect.x + point->x, mRect.y + point->y);
        const double distance =
            std::max(std::fabs(at.x - mPressPosition.x), std::fabs(at.y - mPressPosition.y));
        if (static_cast<int>(distance) >= mDragStartDistance) {
            const LPointWithModifiersParam* withModifiers =
                dynamic_cast<const LPointWithModifiersParam*>(point.Get());
            RCPtr<LPointParam> start(CreatePointWithModifiersParam(
                PointI(MathUtils::RoundToInt(mPressPosition.x - mRect.x),
                       MathUtils::RoundToInt(mPressPosition.y - mRect.y)),
                withModifiers ? withModifiers->modifiers : 0, 0));
            // The move to the press position itself comes first.
            MouseMove(start);
            for (int i = 0; i < 3; ++i)
                if (mPressed[i]) {
                    mDragging[i] = true;
                    break;
                }
            mPressed[0] = mPressed[1] = mPressed[2] = false;
            UpdateConditions();
        }
    }
    OnMouseMove(point);
    Send("NID_MOUSE_MOVE", RCPtr<LRefCountedObject>(point));
    if (mDragging[0] && mDragMode != kDragNone)
        DragMove(point);
    mPreviousMoveTime = mEventTime;
    return NX_OK;
}

NXRESULT LControl::MouseDown(const RCPtr<LMouseButtonParam>& button)
{
    if (!button) {
        ReportAssertion(kControlUnit, 915);
        return NX_E_INVALIDARG;
    }
    const int slot = control_input::ButtonSlot(button->button);
    if (slot < 0) {
        ReportAssertion(kControlUnit, 920);
        return NX_E_INVALIDARG;
    }
    if (!mCaptured && !IsVisibleAndEnabled())
        return 1;
    RCPtr<LControl> self = Self();
    if (!mCaptured) {
        if (IsNotFocusable(true)) {
            if (mParent)
                mParent->ChildWantsFocus(self);
            else
                ReportAssertion(kControlUnit, 936);
        } else {
            SetFocus(true);
        }
    }
    switch (slot) {
    case 0:
        mLastLeftPress = button;
        OnLeftButtonDown(button);
        break;
    case 1: OnMiddleButtonDown(button); break;
    default: OnRightButtonDown(button);
    }
    Send("NID_MOUSE_DOWN", RCPtr<LRefCountedObject>(button));
    if (mCaptured)
        return NX_OK;
    StartMouseCapture(button->button, button->GetPoint());
    return NX_OK;
}

NXRESULT LControl::ChildWantsFocus(const RCPtr<LControl>&)
{
    if (IsNotFocusable(true)) {
        if (mParent)
            return mParent->ChildWantsFocus(Self());
        return 1;
    }
    return SetFocus(true);
}

NXRESULT LControl::StartMouseCapture(int button, const PointI& point)
{
    if (!IsVisibleAndEnabled() || mCaptured)
        return 1;
    RCPtr<LRootWindow> window = GetRootWindow();
    if (button != 0 &&
        (!window || !(window->GetMouseButtonState() & static_cast<uint32_t>(button))))
        return 1;
    for (int i = 0; i < 3; ++i) {
        if (mPressed[i])
            ReportAssertion(kControlUnit, 2031 + i);
        if (mDragging[i])
            ReportAssertion(kControlUnit, 2034 + i);
    }
    if (button != 0) {
        mPressPosition = PointD(mRect.x + point.x, mRect.y + point.y);
        mDragOffset = PointD();
    }
    for (int axis = 0; axis < 2; ++axis)
        if (mKinetic[axis].decelerating)
            StopKineticScroll(axis);
    const bool wasDecelerating = false;
    mCaptured = true;
    mPressTime = mPreviousMoveTime = Now();
    mPointerVelocity = PointD();
    RCPtr<LControl> self = Self();
    if (window)
        window->SetCaptureControl(self);
    switch (button) {
    case 0: break;
    case LMouseButtonParam::kLeft:
        mPressed[0] = true;
        mDragMode = kDragNone;
        if (mInterceptsPresses)
            RegisterForIdle();
        break;
    case LMouseButtonParam::kMiddle: mPressed[1] = true; break;
    case LMouseButtonParam::kRight: mPressed[2] = true; break;
    default: ReportAssertion(kControlUnit, 2082);
    }
    UpdateConditions();
    const int slot = control_input::ButtonSlot(button);
    if (slot >= 0 && (mDragStartDistance == 0 || (slot == 0 && wasDecelerating))) {
        mPressed[slot] = false;
        mDragging[slot] = true;
        UpdateConditions();
        if (slot == 0 && mDragMode != kDragNone)
            DragMove(RCPtr<LPointParam>(new LPointParam(point.x, point.y)));
    }
    return NX_OK;
}

void LControl::ClearPressFlags()
{
    for (int i = 0; i < 3; ++i)
        mPressed[i] = mDragging[i] = false;
}

NXRESULT LControl::ReleaseMouseCapture()
{
    if (!mCaptured) {
        ReportAssertion(kControlUnit, 2131);
        return 1;
    }
    RCPtr<LControl> self = Self();
    mCaptured = false;
    ClearPressFlags();
    RCPtr<LRootWindow> window = GetRootWindow();
    const NXRESULT result = window ? window->ReleaseCaptureControl(self) : NX_OK;
    UpdateConditions();
    mLastLeftPress = nullptr;
    return result;
}

NXRESULT LControl::MouseUp(const RCPtr<LMouseButtonParam>& button)
{
    if (!button) {
        ReportAssertion(kControlUnit, 972);
        return NX_E_INVALIDARG;
    }
    const int slot = control_input::ButtonSlot(button->button);
    if (slot < 0) {
        ReportAssertion(kControlUnit, 977);
        return NX_E_INVALIDARG;
    }
    if (!IsVisibleAndEnabled() && !mCaptured)
        return 1;
    RCPtr<LControl> self = Self();
    const bool clicks =
        mMouseOver && (mPressed[slot] || (mDragging[slot] && mDragMode == kDragNone));
    switch (slot) {
    case 1: OnMiddleButtonUp(button); break;
    case 2: OnRightButtonUp(button); break;
    default:
        OnLeftButtonUp(button);
        if (mDragging[0] && mDragMode == kDragTouchScroll) {
            mReleaseTime = Now();
            if (mReleaseTime - mPreviousMoveTime <= 99) {
                const RectD range = mParent ? mParent->GetScrollRange(self) : GetScrollRange(self);
                for (int axis = 0; axis < 2; ++axis) {
                    const bool allowed = (mDragFlags & (axis == 0 ? 1 : 2)) != 0;
                    const double velocity = axis == 0 ? mPointerVelocity.x : mPointerVelocity.y;
                    if (allowed && std::fabs(velocity) >= 1000.0) {
                        StartKineticScroll(axis, RCPtr<LControl>(), velocity,
                                           axis == 0 ? range.width : range.height, 0.0);
                        mKinetic[axis].decelerating = true;
                    }
                }
            }
        }
    }
    Send("NID_MOUSE_UP", RCPtr<LRefCountedObject>(button));
    const uint32_t otherHeld = button->buttonState & ~static_cast<uint32_t>(button->button);
    if (mCaptured && otherHeld == 0)
        ReleaseMouseCapture();
    if (clicks && IsEnabled(true))
        Click(button);
    return NX_OK;
}

NXRESULT LControl::Click(const RCPtr<LMouseButtonParam>& button)
{
    if (!button) {
        ReportAssertion(kControlUnit, 1192);
        return NX_E_INVALIDARG;
    }
    switch (button->button) {
    case LMouseButtonParam::kLeft: return LeftClick(button);
    case LMouseButtonParam::kMiddle: return MiddleClick(button);
    case LMouseButtonParam::kRight: return RightClick(button);
    default: ReportAssertion(kControlUnit, 1208); return NX_E_INVALIDARG;
    }
}

NXRESULT LControl::LeftClick(const RCPtr<LMouseButtonParam>& button)
{
    if (!button) {
        ReportAssertion(kControlUnit, 1215);
        return NX_E_INVALIDARG;
    }
    OnLeftClick(button);
    Send("NID_LEFT_CLICK", RCPtr<LRefCountedObject>(button));
    return NX_OK;
}

NXRESULT LControl::MiddleClick(const RCPtr<LMouseButtonParam>& button)
{
    if (!button) {
        ReportAssertion(kControlUnit, 1229);
        return NX_E_INVALIDARG;
    }
    OnMiddleClick(button);
    Send("NID_MIDDLE_CLICK", RCPtr<LRefCountedObject>(button));
    return NX_OK;
}

// ---------------------------------------------------------------------------------------------
// Wheel

NXRESULT LControl::MouseWheel(const RCPtr<LMouseWheelParam>& wheel)
{
    return RouteMouseWheel(wheel);
}

NXRESULT LControl::MouseWheelHorizontal(const RCPtr<LMouseWheelParam>& wheel)
{
    return RouteMouseWheel(wheel);
}

NXRESULT LControl::RouteMouseWheel(const RCPtr<LMouseWheelParam>& wheel)
{
    if (!wheel) {
        ReportAssertion(kControlUnit, 1149);
        return -1;
    }
    std::vector<RCPtr<LControl>> tried;
    RCPtr<LControl> current = Self();
    while (current) {
        const NXRESULT answer = wheel->IsVertical() ? current->OnMouseWheel(wheel)
                                                    : current->OnMouseWheelHorizontal(wheel);
        if (answer != 1)
            return answer;
        bool floating = false;
        for (const LControl* c = current.Get(); c; c = c->mParent.Get())
            if (!c->IsClipped()) {
                floating = true;
                break;
            }
        if (!floating) {
            current = current->mParent;
            continue;
        }
        // A floating control passes the wheel to what lies below it.
        tried.push_back(current);
        RCPtr<LRootWindow> window = current->GetRootWindow();
        if (!window)
            return 1;
        for (const RCPtr<LControl>& c : tried)
            c->SetHitTestExcluded(true);
        PointI out;
        RCPtr<LControl> below = window->ControlFromPoint(wheel->GetPoint(), out, false);
        for (const RCPtr<LControl>& c : tried)
            c->SetHitTestExcluded(false);
        if (std::find(tried.begin(), tried.end(), below) != tried.end())
            return 1;
        current = below;
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Focus

bool LControl::IsNotFocusable(bool inherit) const
{
    if (mNotFocusable)
        return true;
    if (!inherit)
        return false;
    for (const LControl* c = this; c && !c->mStopNotFocusableInheritance; c = c->mParent.Get()) {
        const LControl* parent = c->mParent.Get();
        if (parent && parent->mNotFocusable)
            return true;
    }
    return false;
}

bool LControl::CanFocusItself() const
{
    return IsVisibleAndEnabled() && !HasFocusableChild() && !IsNotFocusable(true);
}

bool LControl::CanTakeFocus() const
{
    return CanFocusItself() || HasFocusableChild();
}

bool LControl::HasFocusableChild() const
{
    if (!IsVisibleAndEnabled() || IsNotFocusable(false))
        return false;
    LControl* self = const_cast<LControl*>(this);
    for (int i = self->mChildren.GetCount() - 1; i >= 0; --i)
        if (self->mChildren.GetAt(i)->CanTakeFocus())
            return true;
    return false;
}

NXRESULT LControl::SetNotFocusable(bool notFocusable)
{
    const bool tabNegative = mLayout && mLayout->TabStop < 0;
    if (mNotFocusable == notFocusable && (!mLayout || tabNegative == notFocusable))
        return 1;
    RCPtr<LControl> self = Self();
    mNotFocusable = notFocusable;
    if (mLayout && tabNegative != notFocusable)
        mLayout->TabStop = mLayout->TabStop == 0 ? -1 : -mLayout->TabStop;
    if (mParent)
        mParent->mChildren.Touch();
    if (CanTakeFocus() && mParent && mParent->HasFocus())
        SetFocus(true);
    else if (notFocusable && mHasFocus && mParent)
        mParent->SetFocus(true);
    return NX_OK;
}

RCPtr<LControl> LControl::GetFocusChild()
{
    for (int i = mChildren.GetCount() - 1; i >= 0; --i) {
        const RCPtr<LControl>& child = mChildren.GetAt(i);
        if (child->mHasFocus || child->mContainsFocus)
            return child;
    }
    return RCPtr<LControl>();
}

RCPtr<LControl> LControl::FirstFocusableChild()
{
    if (mChildren.GetCount() == 0)
        return RCPtr<LControl>();
    const RCPtr<LControl> first = mChildren.GetAt(0, kTabOrder);
    if (first->CanTakeFocus())
        return first;
    for (RCPtr<LControl> c = NextInTabOrder(first, false); c && c != first;
         c = NextInTabOrder(c, false))
        if (c->CanTakeFocus())
            return c;
    return RCPtr<LControl>();
}

RCPtr<LControl> LControl::LastFocusableChild()
{
    const int n = mChildren.GetCount();
    if (n == 0)
        return RCPtr<LControl>();
    const RCPtr<LControl> last = mChildren.GetAt(n - 1, kTabOrder);
    if (last->CanTakeFocus())
        return last;
    for (RCPtr<LControl> c = NextInTabOrder(last, true); c && c != last;
         c = NextInTabOrder(c, true))
        if (c->CanTakeFocus())
            return c;
    return RCPtr<LControl>();
}

RCPtr<LControl> LControl::NextInTabOrder(const RCPtr<LControl>& child, bool backward)
{
    const int start = child ? mChildren.IndexOf(child.Get(), kTabOrder) : -1;
    if (start < 0) {
        ReportAssertion(kControlUnit, 2647);
        return RCPtr<LControl>();
    }
    const int n = mChildren.GetCount();
    if (n == 1)
        return child->IsVisibleAndEnabled() ? child : RCPtr<LControl>();
    for (int step = 1; step < n; ++step) {
        const int i = backward ? (start - step + n) % n : (start + step) % n;
        const RCPtr<LControl> c = mChildren.GetAt(i, kTabOrder);
        if (c->IsVisibleAndEnabled())
            return c;
    }
    return RCPtr<LControl>();
}

NXRESULT LControl::SetFocus(bool forward)
{
    RCPtr<LControl> self = Self();
    if (mHasFocus && CanFocusItself())
        return NX_OK;
    RCPtr<LRootWindow> window = GetRootWindow();
    if (window) {
        const RCPtr<LControl> focused = window->GetFocusedControl();
        if (focused && focused != self && focused->ValidateInput() == 0)
            return NX_E_FAIL;
        if (mHasFocus && CanFocusItself())
            return NX_OK;
    } else {
        ReportAssertion(kControlUnit, 2854);
    }
    if (HasFocusableChild()) {
        RCPtr<LControl> target;
        if (mContainsFocus) {
            RCPtr<LControl> holder = GetFocusChild();
            if (!holder) {
                ReportAssertion(kControlUnit, 2872);
                return NX_E_FAIL;
            }
            target = holder->CanTakeFocus()
                         ? holder
                         : (forward ? FirstFocusableChild() : LastFocusableChild());
            if (!target) {
                ReportAssertion(kControlUnit, 2894);
                return NX_E_FAIL;
            }
        } else {
            target = forward ? FirstFocusableChild() : LastFocusableChild();
            if (!target) {
                ReportAssertion(kControlUnit, 2921);
                return NX_E_FAIL;
            }
        }
        return target->SetFocus(forward);
    }
    if (CanFocusItself()) {
        NXRESULT result = NX_OK;
        mHasFocus = true;
        if (mContainsFocus) {
            mContainsFocus = false;
            RCPtr<LControl> holder = GetFocusChild();
            if (!holder) {
                ReportAssertion(kControlUnit, 2938);
                result = NX_E_FAIL;
            } else {
                result = holder->KillFocus();
            }
        } else if (mParent) {
            result = mParent->ChildGotFocus(self);
        }
        if (window)
            window->SetFocusedControl(self);
        UpdateConditions();
        return result;
    }
    if (!mHasFocus) {
        RCPtr<LControl> root = GetRootControl();
        if (root != self && (root->mHasFocus || root->mContainsFocus))
            return root->SetFocus(forward);
        return 1;
    }
    ReportAssertion(kControlUnit, 2978);
    return NX_E_FAIL;
}

NXRESULT LControl::ChildGotFocus(const RCPtr<LControl>& child)
{
    RCPtr<LControl> self = Self();
    NXRESULT result = 1;
    if (mContainsFocus) {
        RCPtr<LControl> other;
        for (int i = mChildren.GetCount() - 1; i >= 0; --i) {
            const RCPtr<LControl>& c = mChildren.GetAt(i);
            if (c != child && (c->mHasFocus || c->mContainsFocus)) {
                other = c;
                break;
            }
        }
        if (!other) {
            ReportAssertion(kControlUnit, 3045);
            return 0;
        }
        result = other->KillFocus();
    } else {
        mContainsFocus = true;
        if (mHasFocus)
            mHasFocus = false;
        else if (mParent)
            result = mParent->ChildGotFocus(self);
        UpdateConditions();
    }
    if (result < 0) {
        ReportAssertion(kControlUnit, 3045);
        return 0;
    }
    return 1;
}

NXRESULT LControl::KillFocus()
{
    RCPtr<LControl> self = Self();
    if (mHasFocus) {
        mHasFocus = false;
        UpdateConditions();
        if (RCPtr<LRootWindow> window = GetRootWindow())
            window->OnControlUnfocused(self);
        return 1;
    }
    if (!mContainsFocus)
        ReportAssertion(kControlUnit, 3064);
    mContainsFocus = false;
    RCPtr<LControl> holder = GetFocusChild();
    NXRESULT result = 1;
    if (!holder)
        ReportAssertion(kControlUnit, 3069);
    else
        result = holder->KillFocus();
    UpdateConditions();
    if (result < 0) {
        ReportAssertion(kControlUnit, 3084);
        return 0;
    }
    return 1;
}

NXRESULT LControl::NavigateTab(const RCPtr<LKeyParam>& key)
{
    if (!key)
        return NX_E_INVALIDARG;
    RCPtr<LControl> self = Self();
    const bool backward = key->HasShift();
    auto handOn = [&](const RCPtr<LKeyParam>& passed) -> NXRESULT {
        passed->controls.Add(self);
        if (mParent)
            return mParent->NavigateTab(passed);
        if (RCPtr<LRootWindow> window = mRootWindow)
            window->FocusNextWindow(passed);
        return NX_OK;
    };
    if (key->HasCtrl()) {
        RCPtr<LKeyParam> tab(
            new LKeyParam(KeyCode::FromVirtualKey(9, backward ? KeyCode::kShift : 0), key->value));
        return handOn(tab);
    }
    RCPtr<LControl> start = key->GetLastControl();
    if (!start || start->GetParent().Get() != this)
        start = GetFocusChild();
    if (!start)
        return handOn(key);
    if (!start->IsVisibleAndEnabled())
        ReportAssertion(kControlUnit, 2452);
    const int startPosition = mChildren.IndexOf(start.Get(), kTabOrder);
    RCPtr<LControl> current = start;
    for (;;) {
        RCPtr<LControl> next = NextInTabOrder(current, backward);
        if (!next || next == start) {
            if (key->value != 0)
                return NX_OK;
            return handOn(key);
        }
        const int position = mChildren.IndexOf(next.Get(), kTabOrder);
        const bool wrapped = backward ? position >= startPosition : position <= startPosition;
        if (wrapped && key->value == 0)
            return handOn(key);
        if (next->CanTakeFocus()) {
            next->SetFocus(!backward);
            return NX_OK;
        }
        current = next;
    }
}

// ---------------------------------------------------------------------------------------------
// Dragging controls

NXRESULT LControl::SetDragStartMode(int pixels)
{
    if (pixels < 0)
        return NX_E_INVALIDARG;
    mDragStartDistance = pixels;
    return NX_OK;
}

NXRESULT LControl::BeginDrag()
{
    if (!mDragging[0])
        ReportAssertion(kControlUnit, 1457);
    mParentScrollAtDrag = mParent ? mParent->GetScrollOffset() : PointD();
    mSizeAtDrag = mRect.GetSize();
    if (mLayout) {
        mLayoutAtDrag[0] = mLayout->XPosition.abs;
        mLayoutAtDrag[1] = mLayout->YPosition.abs;
        mLayoutAtDrag[2] = mLayout->XSize.abs;
        mLayoutAtDrag[3] = mLayout->YSize.abs;
    }
    if (mDragMode == kDragMove && mLayout) {
        mDropTarget = nullptr;
        mClippedBeforeDrag = IsClipped();
        SetClipped(false);
        for (int axis = 0; axis < 2; ++axis) {
            mDockedByDrag[axis] = false;
            if (!mLayout->IsDocked(axis)) {
                LayoutPositionEntry position;
                LayoutSizeEntry size;
                mLayout->GetAxisLayout(axis, position, size);
                position.docked = true;
                position.reference = kPositionClient;
                position.rel = 0.0f;
                position.abs = (axis == 0 ? mRect.x : mRect.y) -
                               (axis == 0 ? mParentScrollAtDrag.x : mParentScrollAtDrag.y) +
                               position.anchor * (axis == 0 ? mRect.width : mRect.height);
                mLayout->SetAxisLayout(axis, position, size);
                mLayoutAtDrag[axis] = position.abs;
                mDockedByDrag[axis] = true;
            }
        }
    }
    return NX_OK;
}

NXRESULT LControl::DragMove(const RCPtr<LPointParam>& point)
{
    if (!mDragging[0] || mDragMode == kDragNone || !point) {
        ReportAssertion(kControlUnit, 1526);
        return NX_E_FAIL;
    }
    if (mInDragMove || !mLayout)
        return 1;
    RCPtr<LControl> self = Self();
    mInDragMove = true;
    const PointD pointer(mRect.x + point->x, mRect.y + point->y);
    PointD offset(pointer.x - mPressPosition.x, pointer.y - mPressPosition.y);
    const PointD previousOffset = mDragOffset;

    if (mDragMode >= kDragInParent && mDragMode <= kDragResizeScroll && mParent) {
        RectD bounds = mParent->GetContentRect();
        bounds.Offset(mParent->GetScrollOffset());
        mParent->AdjustDragBounds(bounds, mDragMode);
        const bool resizing = mDragMode >= kDragResize;
        for (int axis = 0; axis < 2; ++axis) {
            double& o = axis == 0 ? offset.x : offset.y;
            const double origin = (axis == 0 ? mRect.x - mDragOffset.x : mRect.y - mDragOffset.y);
            const double length = axis == 0 ? mSizeAtDrag.x : mSizeAtDrag.y;
            const double low = axis == 0 ? bounds.x : bounds.y;
            const double high = low + (axis == 0 ? bounds.width : bounds.height);
            if (!resizing) {
                o = std::max(low - origin, std::min(high - (origin + length), o));
            } else {
                o = std::max(low - origin - length, std::min(high - origin - length, o));
            }
        }
    }
    if (mDragMode >= kDragMove && mDragMode <= kDragInParentScroll) {
        for (int axis = 0; axis < 2; ++axis) {
            if (!(mDragFlags & (axis == 0 ? 0x1 : 0x2)))
                continue;
            LayoutPositionEntry position;
            LayoutSizeEntry size;
            mLayout->GetAxisLayout(axis, position, size);
            position.abs = mLayoutAtDrag[axis] + (axis == 0 ? offset.x : offset.y);
            if (position.docked && mParent)
                position.abs -= (axis == 0 ? mParent->GetScrollOffset().x - mParentScrollAtDrag.x
                                           : mParent->GetScrollOffset().y - mParentScrollAtDrag.y);
            ApplyLayoutAxis(axis, position, size);
        }
    } else if (mDragMode == kDragResize || mDragMode == kDragResizeScroll) {
        for (int axis = 0; axis < 2; ++axis) {
            const int farEdge = axis == 0 ? 0x4 : 0x20;
            const int nearEdge = axis == 0 ? 0x8 : 0x10;
            if (!(mDragFlags & (farEdge | nearEdge)))
                continue;
            LayoutPositionEntry position;
            LayoutSizeEntry size;
            mLayout->GetAxisLayout(axis, position, size);
            const double o = axis == 0 ? offset.x : offset.y;
            if (mDragFlags & farEdge) {
                size.abs = mLayoutAtDrag[2 + axis] + o;
            } else {
                position.abs = mLayoutAtDrag[axis] + o;
                size.abs = mLayoutAtDrag[2 + axis] - o;
            }
            if (size.abs <= 0)
                ReportAssertion(kControlUnit, axis == 0 ? ((mDragFlags & farEdge) ? 1712 : 1720)
                                                        : ((mDragFlags & farEdge) ? 1730 : 1738));
            ApplyLayoutAxis(axis, position, size);
        }
    } else if (mDragMode == kDragTouchScroll) {
        const double seconds = (mEventTime - mPreviousMoveTime) / 1000.0;
        const RectD range = mParent ? mParent->GetScrollRange(self) : GetScrollRange(self);
        for (int axis = 0; axis < 2; ++axis) {
            if (!(mDragFlags & (axis == 0 ? 1 : 2)))
                continue;
            const double change =
                (axis == 0 ? offset.x - previousOffset.x : offset.y - previousOffset.y);
            const double origin = axis == 0 ? range.x : range.y;
            const double extent = axis == 0 ? range.width : range.height;
            const double current = axis == 0 ? mScrollOffset.x : mScrollOffset.y;
            SetScrollOffsetOnAxis(axis,
                                  std::max(origin, std::min(origin + extent, current - change)));
            if (seconds > 0) {
                double& velocity = axis == 0 ? mPointerVelocity.x : mPointerVelocity.y;
                const double fresh = -change / seconds;
                velocity = (velocity != 0 && seconds < 0.2) ? (fresh + velocity) / 2 : fresh;
            }
        }
    }
    if (mDragMode == kDragMove) {
        RCPtr<LRootWindow> window = GetRootWindow();
        const PointD inRoot = GetRectInRootWindow() + PointD(point->x, point->y);
        RCPtr<LControl> target;
        {
            HitTestExclusionGuard guard(self);
            target = FindDropTarget(inRoot);
        }
        if (target != mDropTarget) {
            if (target)
                target->DragEnter(self);
            if (mDropTarget) {
                mDropTarget->StopKineticScroll(0);
                mDropTarget->StopKineticScroll(1);
                mDropTarget->DragLeave(self);
            }
            mDropTarget = target;
        }
        if (window)
            if (LFrameworkApp* app = LFrameworkApp::GetCurrent())
                window->SetCursor(
                    app->LoadCursor(target ? UI_CURSOR_DROP_MOVE : UI_CURSOR_NO_DROP));
        if (target)
            target->DragOver(self, target->MapPointTo(nullptr, PointD()) + inRoot);
    }
    mDragOffset = offset;
    OnDragMoved();
    mInDragMove = false;
    return NX_OK;
}

NXRESULT LControl::EndDrag()
{
    RCPtr<LControl> self = Self();
    if (mDragMode == kDragMove) {
        RCPtr<LRootWindow> window = GetRootWindow();
        if (window)
            if (LFrameworkApp* app = LFrameworkApp::GetCurrent())
                window->SetCursor(app->LoadCursor(UI_CURSOR_DEFAULT));
        if (mClippedBeforeDrag)
            SetClipped(true);
        for (int axis = 0; axis < 2 && mLayout; ++axis) {
            if (!mDockedByDrag[axis])
                continue;
            LayoutPositionEntry position;
            LayoutSizeEntry size;
            mLayout->GetAxisLayout(axis, position, size);
            position.docked = false;
            if (mParent)
                position.abs +=
                    axis == 0 ? mParent->GetScrollOffset().x : mParent->GetScrollOffset().y;
            ApplyLayoutAxis(axis, position, size);
            mDockedByDrag[axis] = false;
        }
        if (RCPtr<LControl> target = mDropTarget) {
            target->StopKineticScroll(0);
            target->StopKineticScroll(1);
            target->Drop(self);
            target->DragLeave(self);
            mDropTarget = nullptr;
        }
    } else if (mParent) {
        mParent->StopKineticScroll(0);
        mParent->StopKineticScroll(1);
    }
    return NX_OK;
}

RCPtr<LControl> LControl::FindDropTarget(const PointD& pointInRoot)
{
    std::vector<LControl*> tried;
    return NeighbourDropTarget(pointInRoot, tried);
}

RCPtr<LControl> LControl::NeighbourDropTarget(const PointD& pointInRoot,
                                              std::vector<LControl*>& tried)
{
    RCPtr<LRootWindow> window = GetRootWindow();
    if (!window)
        return RCPtr<LControl>();
    PointI out;
    RCPtr<LControl> start = window->ControlFromPoint(ToPointI(pointInRoot), out, false);
    for (RCPtr<LControl> c = start; c; c = c->GetParent()) {
        if (std::find(tried.begin(), tried.end(), c.Get()) != tried.end()) {
            ReportAssertion(kControlUnit, 1411);
            return RCPtr<LControl>();
        }
        tried.push_back(c.Get());
        if (c->AcceptsDrop(Self()))
            return c;
    }
    return RCPtr<LControl>();
}

RectD LControl::GetScrollRange(const RCPtr<LControl>&)
{
    return RectD(0, 0, 4503599627370496.0, 4503599627370496.0);
}

NXRESULT LControl::Drop(const RCPtr<LControl>&)
{
    ReportAssertion("Application/../ControlBase/Control", 683);
    return NX_E_FAIL;
}

void LControl::SetCursor(int cursor)
{
    if (mCursor == cursor)
        return;
    mCursor = cursor;
    if (!mMouseOver)
        return;
    RCPtr<LRootWindow> window = GetRootWindow();
    if (!window)
        return;
    if (cursor == 0) {
        if (LFrameworkApp* app = LFrameworkApp::GetCurrent())
            window->SetCursor(app->LoadCursor(UI_CURSOR_DEFAULT));
    } else {
        mAppliedCursor = static_cast<int32_t>(window->SetCursor(cursor));
    }
}

} // namespace NX
