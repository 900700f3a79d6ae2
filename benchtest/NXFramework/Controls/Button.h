// LButton: the push, check and radio button. A left click, the Return key or "NID_SIMULATE_CLICK"
// (delivered straight to it) changes its value when it sets its value by itself (create param
// "AUTO_VALUE_SET"; radio buttons, "IS_RADIO", uncheck their radio siblings). It shows one of
// fourteen looks: a base from its conditions (0 normal, 1 hover, 2 pressed, 3-5 the same with the
// focus, 6 disabled) plus 7 when checked (value 0.5 or more). An auto-repeat button sends
// "NID_BUTTON_AUTOREPEAT" at the press, 0.3 s later and then every 0.1 s while held; a simulated
// click shows the pressed look for 0.15 s before it clicks. Timing follows the application's
// clock in idle passes. Message thread.
#pragma once

#include "ControlBase/Control.h"

namespace NX {

class LButton : public LControl
{
public:
    LButton(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}
    ~LButton() override = default;

    NXRESULT Initialize() override;
    NotificationHandlerResultCode
    HandleNotification(const RCPtr<LNotificationDistributor>& distributor,
                       const ConstRCPtr<LNotification>& notification) override;
    void OnValueChanged() override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    NXRESULT SetEnabled(bool enabled) override;
    void OnLeftClick(const RCPtr<LMouseButtonParam>& button) override;
    // A passive button takes no mouse hits.
    bool IsTransparentAt(const PointD& point) override;
    // Return without modifiers clicks (0); other keys are not handled (1).
    NXRESULT OnKeyPressed(const RCPtr<LKeyParam>& key) override;
    void OnIdle() override;
    String GetToolTipText() const override { return GetToolTipOrCutText(); }

    virtual NXRESULT SetAutoValueSet(bool on)
    {
        mAutoValueSet = on;
        return NX_OK;
    }
    virtual NXRESULT SetIsRadio(bool on)
    {
        mIsRadio = on;
        return NX_OK;
    }
    // Checked is value 1, unchecked 0; whether the button is checked now.
    virtual bool SetChecked(bool checked);
    bool IsChecked() const { return GetNormalizedValue() >= 0.5; }
    virtual void UpdateLook();
    virtual void SimulateClick();

    // Set by the owners that drive a button.
    void SetAutoRepeat(bool on) { mAutoRepeat = on; }
    void SetPassive(bool on) { mPassive = on; }
    void SetPressedWhileCaptured(bool on) { mPressedWhileCaptured = on; }

private:
    NotificationHandlerResultCode OnSimulateClick(const RCPtr<LNotificationDistributor>&,
                                                  const ConstRCPtr<LNotification>&);
    // The left click of a finished simulated press.
    void DeliverClick();

    RCPtr<LNotificationHandler<LButton>> mButtonHandlers;
    bool mAutoValueSet = false;
    bool mIsRadio = false;
    bool mAutoRepeat = false;
    bool mPassive = false;
    bool mRepeating = false;
    bool mPressedWhileCaptured = false;
    double mRepeatInterval = 0.1;
    double mRepeatDelay = 0.3;
    double mLastRepeatTime = 0.0;
    double mRepeatCountdown = 0.0;
    double mSimulatedClickDuration = 0.15;
    double mSimulatedClickStart = 0.0;
    bool mSimulatedClickActive = false;
};

} // namespace NX
