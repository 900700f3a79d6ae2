#include "Controls/Button.h"

#include "ControlBase/ConditionsParam.h"
#include "ControlBase/KeyParam.h"
#include "ControlBase/MouseButtonParam.h"
#include "ControlBase/RootWindow.h"
#include "Include/Assert.h"

namespace NX {

namespace button {

constexpr const char* kUnit = "Controls/Button";

} // namespace button

NXRESULT LButton::Initialize()
{
    const NXRESULT result = LControl::Initialize();
    if (result < 0)
        return result;
    mButtonHandlers = new LNotificationHandler<LButton>(this);
    mButtonHandlers->AddHandler(&LButton::OnSimulateClick, "NID_SIMULATE_CLICK");
    if (const RCPtr<LControlDescriptor>& descriptor = GetDescriptor()) {
        // Exactly "true" turns a flag on.
        if (descriptor->HasCreateParam("AUTO_VALUE_SET"))
            SetAutoValueSet(descriptor->GetCreateParam("AUTO_VALUE_SET") == String("true"));
        if (descriptor->HasCreateParam("IS_RADIO"))
            SetIsRadio(descriptor->GetCreateParam("IS_RADIO") == String("true"));
    }
    return NX_OK;
}

NotificationHandlerResultCode
LButton::HandleNotification(const RCPtr<LNotificationDistributor>& distributor,
                            const ConstRCPtr<LNotification>& notification)
{
    if (IsCreated() && mButtonHandlers)
        if (const NotificationHandlerResultCode result =
                mButtonHandlers->Dispatch(distributor, notification))
            return result;
    return LControl::HandleNotification(distributor, notification);
}

NotificationHandlerResultCode LButton::OnSimulateClick(const RCPtr<LNotificationDistributor>&,
                                                       const ConstRCPtr<LNotification>&)
{
    if (IsEnabled(true))
        SimulateClick();
    return 1;
}

bool LButton::SetChecked(bool checked)
{
    SetNormalizedValue(checked ? 1.0 : 0.0);
    return IsChecked();
}

void LButton::OnLeftClick(const RCPtr<LMouseButtonParam>&)
{
    if (!mAutoValueSet)
        return;
    if (mIsRadio)
        SetNormalizedValue(1.0);
    else
        SetNormalizedValue(IsChecked() ? 0.0 : 1.0);
}

void LButton::OnValueChanged()
{
    if (mIsRadio && IsChecked()) {
        const RCPtr<LControl> parent = GetParent();
        if (!parent) {
            ReportAssertion(button::kUnit, 118);
        } else {
            for (int i = parent->GetChildCount() - 1; i >= 0; --i) {
                const RCPtr<LButton> sibling(parent->GetChild(i));
                if (sibling && sibling.Get() != this && sibling->mIsRadio)
                    sibling->SetNormalizedValue(0.0);
            }
        }
    }
    UpdateLook();
}

void LButton::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    if (conditions) {
        const double now = NowSeconds();
        const bool turnedOn = [&conditions](uint32_t bit) {
            return conditions->IsSet(bit) && !conditions->WasSet(bit);
        }(kMouseOver);
        if (mAutoRepeat && turnedOn) {
            mLastRepeatTime = now;
        } else if (conditions->IsSet(kLeftPressed) && !conditions->WasSet(kLeftPressed) &&
                   mAutoRepeat && IsEnabled(true)) {
            if (mRepeating) {
                ReportAssertion(button::kUnit, 90);
            } else {
                mRepeating = true;
                if (!mSimulatedClickActive)
                    RegisterForIdle();
                mLastRepeatTime = now;
                mRepeatCountdown = mRepeatDelay;
                Send("NID_BUTTON_AUTOREPEAT", RCPtr<LRefCountedObject>());
            }
        } else if (!conditions->IsSet(kCaptured) && conditions->WasSet(kCaptured) && mAutoRepeat &&
                   mRepeating) {
            mRepeating = false;
            if (!mSimulatedClickActive)
                UnregisterFromIdle();
        }
    }
    UpdateLook();
}

NXRESULT LButton::SetEnabled(bool enabled)
{
    const NXRESULT result = LControl::SetEnabled(enabled);
    UpdateLook();
    return result;
}

bool LButton::IsTransparentAt(const PointD& point)
{
    return mPassive || LControl::IsTransparentAt(point);
}

NXRESULT LButton::OnKeyPressed(const RCPtr<LKeyParam>& key)
{
    if (key && key->GetKeyCode().code == KeyCode::FromVirtualKey(0x0D, 0).code) {
        SimulateClick();
        return NX_OK;
    }
    return 1;
}

void LButton::UpdateLook()
{
    if (mPassive || mSimulatedClickActive)
        return;
    const uint32_t flags = GetConditionFlags();
    int base;
    if (!IsEnabled(true)) {
        base = 6;
    } else {
        const bool over = (flags & kMouseOver) != 0;
        if ((flags & kCaptured) && (flags & kLeftDragging || flags & kLeftPressed))
            base = (over || mPressedWhileCaptured) ? 2 : 1;
        else
            base = over ? 1 : 0;
        if (HasFocus())
            base += 3;
    }
    ActivateLook(base + (IsChecked() ? 7 : 0));
}

void LButton::DeliverClick()
{
    if (mAutoRepeat)
        Send("NID_BUTTON_AUTOREPEAT", RCPtr<LRefCountedObject>());
    const RCPtr<LRootWindow> window = GetRootWindow();
    LeftClick(RCPtr<LMouseButtonParam>(new LMouseButtonParam(
        LMouseButtonParam::kLeft, 0, 0, 0, 0, window ? window->GetMouseButtonState() : 0, 0)));
}

void LButton::SimulateClick()
{
    RCPtr<LControl> self = Self();
    const bool holding = mSimulatedClickActive || mRepeating;
    if (mSimulatedClickActive)
        DeliverClick();
    mSimulatedClickActive = true;
    SetFocus(true);
    if (!holding)
        RegisterForIdle();
    mSimulatedClickStart = NowSeconds();
    ActivateLook(IsChecked() ? 9 : 2);
    Invalidate();
}

void LButton::OnIdle()
{
    RCPtr<LControl> self = Self();
    const double now = NowSeconds();
    if (mSimulatedClickActive && now - mSimulatedClickStart >= mSimulatedClickDuration) {
        mSimulatedClickActive = false;
        if (!mRepeating)
            UnregisterFromIdle();
        mSimulatedClickStart = 0.0;
        UpdateLook();
        DeliverClick();
    }
    if (mRepeating && (GetConditionFlags() & kMouseOver) && IsEnabled(true)) {
        const double elapsed = now - mLastRepeatTime;
        mLastRepeatTime = now;
        mRepeatCountdown -= elapsed;
        if (mRepeatCountdown <= 0.0) {
            mRepeatCountdown = mRepeatInterval;
            Send("NID_BUTTON_AUTOREPEAT", RCPtr<LRefCountedObject>());
        }
    }
}

} // namespace NX
