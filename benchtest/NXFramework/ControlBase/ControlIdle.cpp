// LControl: counted idle requests and the "NID_IDLE" pass: kinetic scrolling, grow, shrink and
// move animations, the press hand-over of intercepting containers, and deferred removals.
#include "Application/FrameworkApp.h"
#include "ControlBase/Control.h"
#include "ControlBase/RootWindow.h"
#include "Include/Assert.h"
#include "Utilities/Computation/MathUtils.h"

#include <cmath>

namespace NX {

NXRESULT LControl::RegisterForIdle()
{
    if (mIdleRequests++ > 0)
        return NX_OK;
    RCPtr<LRootWindow> window = GetRootWindow();
    if (!window)
        return NX_OK;
    if (!mHandlerTable)
        mHandlerTable = new HandlerTable(this);
    const NXRESULT result = mHandlerTable->AddHandler(
        &LControl::HandleIdle, RCPtr<LNotificationDistributor>(window), "NID_IDLE");
    if (result < 0) {
        ReportAssertion(kControlUnit, 5374);
        mIdleRequests = 0;
        return result;
    }
    return NX_OK;
}

NXRESULT LControl::UnregisterFromIdle()
{
    if (mIdleRequests <= 0)
        return NX_OK;
    if (mIdleRequests-- != 1)
        return NX_OK;
    RCPtr<LRootWindow> window = GetRootWindow();
    if (!window || !mHandlerTable)
        return NX_OK;
    if (!mHandlerTable->HasHandler(window.Get(), GetNotificationID("NID_IDLE")))
        return NX_OK;
    const NXRESULT result =
        mHandlerTable->RemoveHandler(RCPtr<LNotificationDistributor>(window), "NID_IDLE");
    if (result < 0 && window->GetRootControl())
        ReportAssertion(kControlUnit, 5397);
    return result;
}

void LControl::RegisterIdleTree()
{
    if (mIdleRequests > 0) {
        RCPtr<LRootWindow> window = GetRootWindow();
        if (window) {
            if (!mHandlerTable)
                mHandlerTable = new HandlerTable(this);
            if (!mHandlerTable->HasHandler(window.Get(), GetNotificationID("NID_IDLE")) &&
                mHandlerTable->AddHandler(&LControl::HandleIdle,
                                          RCPtr<LNotificationDistributor>(window),
                                          "NID_IDLE") < 0) {
                ReportAssertion("Application/../ControlBase/Control", 832);
                mIdleRequests = 0;
            }
        }
    }
    for (int i = mChildren.GetCount() - 1; i >= 0; --i)
        mChildren.GetAt(i)->RegisterIdleTree();
}

NotificationHandlerResultCode LControl::HandleIdle(const RCPtr<LNotificationDistributor>&,
                                                   const ConstRCPtr<LNotification>&)
{
    if (mIdleRequests < 1)
        ReportAssertion(kControlUnit, 5191);
    RCPtr<LControl> self = Self();
    if (!mIdleSuspended) {
        for (int axis = 0; axis < 2; ++axis) {
            KineticAxis& k = mKinetic[axis];
            if (k.active) {
                const double now = NowSeconds();
                const double step = MathUtils::RoundHalfAway((now - k.lastTick) * k.velocity);
                const double elapsed = now - k.lastTick;
                k.lastTick = now;
                if (step != 0) {
                    const double current = axis == 0 ? mScrollOffset.x : mScrollOffset.y;
                    SetScrollOffsetOnAxis(axis,
                                          std::max(k.minimum, std::min(k.maximum, current + step)));
                }
                if (RCPtr<LControl> source = k.source) {
                    if (RCPtr<LRootWindow> window = GetRootWindow()) {
                        const PointI mouse = window->GetMousePosition();
                        const PointD origin = source->GetRectInRootWindow();
                        source->DragMove(RCPtr<LPointParam>(CreatePointWithModifiersParam(
                            PointI(MathUtils::RoundToInt(mouse.x - origin.x),
                                   MathUtils::RoundToInt(mouse.y - origin.y)),
                            window->GetModifierKeys(), 0)));
                    }
                }
                if (k.decelerating && Now() - mReleaseTime > 1000) {
                    const double change = MathUtils::RoundHalfAway(elapsed * mDeceleration);
                    const double next = k.velocity > 0 ? k.velocity - change : k.velocity + change;
                    if ((k.velocity > 0 && next <= 0) || (k.velocity < 0 && next >= 0) ||
                        k.velocity == 0)
                        StopKineticScroll(axis);
                    else
                        k.velocity = next;
                }
            }
            if (k.autoActive)
                AutoScrollStep(axis);
            if (k.growActive || k.shrinkActive) {
                const int32_t now = Now();
                int32_t& since = k.growActive ? k.growTime : k.shrinkTime;
                const double change = now - since;
                since = now;
                if (mLayout) {
                    double& size = mLayout->Size(axis).abs;
                    size = k.growActive ? size + change : std::max(0.0, size - change);
                }
                if (Relayout() == 1) {
                    k.growActive = k.shrinkActive = false;
                    UnregisterFromIdle();
                }
            }
        }
        if (mMoveActive && mLayout) {
            const int32_t now = Now();
            const double most = now - mLastMoveTick > 0 ? now - mLastMoveTick : 0;
            mLastMoveTick = now;
            for (int axis = 0; axis < 2; ++axis) {
                double& current = axis == 0 ? mMoveCurrent.x : mMoveCurrent.y;
                const double target = axis == 0 ? mMoveTarget.x : mMoveTarget.y;
                current += std::max(-most, std::min(most, target - current));
                mLayout->Position(axis).abs = current;
            }
            if (Relayout() == 1) {
                mMoveActive = false;
                UnregisterFromIdle();
            }
        }
        if (mPressed[0] && mInterceptsPresses && Now() - mPressTime > 100 && mLastLeftPress) {
            if (RCPtr<LControl> child = mPressChild) {
                const RCPtr<LMouseButtonParam> last = mLastLeftPress;
                RCPtr<LMouseButtonParam> press(new LMouseButtonParam(
                    last->button, mPressChildPoint.x, mPressChildPoint.y, last->modifiers,
                    last->doubleClickFlag, last->buttonState, last->pointerIndex));
                ReleaseMouseCapture();
                if (RCPtr<LRootWindow> window = GetRootWindow())
                    window->SetMouseOverControl(child);
                child->MouseDown(press);
            } else {
                ReportAssertion(kControlUnit, 5342);
            }
        }
    }
    FlushRemovals();
    OnIdle();
    return 0;
}

NXRESULT LControl::StartKineticScroll(int axis, const RCPtr<LControl>& source, double velocity,
                                      double maximum, double minimum)
{
    KineticAxis& k = mKinetic[axis & 1];
    k.velocity = velocity;
    k.minimum = minimum;
    k.maximum = maximum;
    k.source = source;
    if (!k.active) {
        k.active = true;
        k.lastTick = NowSeconds();
        RegisterForIdle();
    }
    return NX_OK;
}

NXRESULT LControl::StartAutoScroll(int axis, const RCPtr<LControl>& target, double speed,
                                   double limit)
{
    if (axis != 0 && axis != 1)
        return NX_E_INVALIDARG;
    KineticAxis& k = mKinetic[axis];
    k.autoTarget = target;
    k.autoSpeed = speed;
    k.autoLimit = limit;
    const PointD& offset = (target ? target : Self())->GetScrollOffset();
    k.autoOrigin = axis == 0 ? offset.x : offset.y;
    k.autoStart = NowSeconds();
    if (!k.autoActive) {
        k.autoActive = true;
        RegisterForIdle();
    }
    return NX_OK;
}

NXRESULT LControl::StopAutoScroll(int axis)
{
    KineticAxis& k = mKinetic[axis & 1];
    k.autoTarget = nullptr;
    if (!k.autoActive)
        return 1;
    k.autoActive = false;
    UnregisterFromIdle();
    return NX_OK;
}

// One idle step of auto-scrolling: the target's offset is its offset at the start plus the
// distance travelled since (whole pixels), up to the limit, where the scrolling ends.
void LControl::AutoScrollStep(int axis)
{
    KineticAxis& k = mKinetic[axis];
    RCPtr<LControl> target = k.autoTarget ? k.autoTarget : Self();
    double next =
        k.autoOrigin + MathUtils::RoundHalfAway((NowSeconds() - k.autoStart) * k.autoSpeed);
    const bool reached = k.autoSpeed >= 0 ? next >= k.autoLimit : next <= k.autoLimit;
    if (reached)
        next = k.autoLimit;
    target->SetScrollOffsetOnAxis(axis, next);
    if (reached)
        StopAutoScroll(axis);
}

NXRESULT LControl::StopKineticScroll(int axis)
{
    KineticAxis& k = mKinetic[axis & 1];
    k.source = nullptr;
    if (!k.active)
        return 1;
    k.active = false;
    k.decelerating = false;
    UnregisterFromIdle();
    return NX_OK;
}

NXRESULT LControl::StartGrow(int axis)
{
    if (axis != 0 && axis != 1) {
        ReportAssertion(kControlUnit, 5098);
        return NX_E_FAIL;
    }
    KineticAxis& k = mKinetic[axis];
    if (k.growActive)
        return 1;
    if (!mLayout || mLayout->Size(axis).reference != kSizeSelf ||
        mLayout->MaxSize(axis).reference != kLimitSelf || mLayout->MaxSize(axis).abs == 0) {
        ReportAssertion(kControlUnit, 5098);
        return NX_E_FAIL;
    }
    mLayout->Size(axis).abs = std::floor(axis == 0 ? mRect.width : mRect.height);
    const bool wasShrinking = k.shrinkActive;
    k.growActive = true;
    k.shrinkActive = false;
    k.growTime = Now();
    if (!wasShrinking)
        RegisterForIdle();
    return NX_OK;
}

NXRESULT LControl::StartShrink(int axis)
{
    if (axis != 0 && axis != 1) {
        ReportAssertion(kControlUnit, 5132);
        return NX_E_FAIL;
    }
    KineticAxis& k = mKinetic[axis];
    if (k.shrinkActive)
        return 1;
    if (!mLayout || mLayout->Size(axis).reference != kSizeSelf ||
        mLayout->MinSize(axis).reference != kLimitSelf) {
        ReportAssertion(kControlUnit, 5132);
        return NX_E_FAIL;
    }
    mLayout->Size(axis).abs = std::floor(axis == 0 ? mRect.width : mRect.height);
    const bool wasGrowing = k.growActive;
    k.shrinkActive = true;
    k.growActive = false;
    k.shrinkTime = Now();
    if (!wasGrowing)
        RegisterForIdle();
    return NX_OK;
}

NXRESULT LControl::StartMoveBy(const PointD& offset)
{
    if (mMoveActive || !mLayout)
        return NX_E_FAIL;
    mMoveCurrent = PointD(mLayout->XPosition.abs, mLayout->YPosition.abs);
    mMoveTarget = mMoveCurrent + offset;
    mMoveActive = true;
    mLastMoveTick = Now();
    RegisterForIdle();
    return NX_OK;
}

} // namespace NX
