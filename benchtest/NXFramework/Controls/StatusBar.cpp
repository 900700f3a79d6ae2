#include "Controls/StatusBar.h"

#include "ControlBase/RootWindow.h"
#include "ObjectBase/WrapperStringable.h"

namespace NX {

LStatusBar::LStatusBar(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name)
{}

LStatusBar::~LStatusBar() = default;

NXRESULT LStatusBar::Initialize()
{
    const NXRESULT result = LControl::Initialize();
    // The queue delivers to the bar itself: a reference the bar holds on itself, counted as
    // contained.
    if (!mAttached) {
        AttachDistributor(RCPtr<LNotificationDistributor>(this));
        AdjustContainedRefCount(1);
        mAttached = true;
    }
    mHandlerTable->AddHandler(static_cast<Handler>(&LStatusBar::OnSetStatusText),
                              RCPtr<LNotificationDistributor>(this), "NID_SET_STATUS_TEXT");
    return result;
}

NXRESULT LStatusBar::RemoveContainedReferences()
{
    if (mAttached) {
        mAttached = false;
        AdjustContainedRefCount(-1);
        LNotificationQueue::Detach();
    }
    return LControl::RemoveContainedReferences();
}

NXRESULT LStatusBar::PostText(const String& text)
{
    RCPtr<LNotification> notification = LNotification::Create(
        "NID_SET_STATUS_TEXT", RCPtr<LRefCountedObject>(new LStringWrapper(text)));
    if (!notification)
        return NX_E_FAIL;
    return PostNotification(notification);
}

NXRESULT LStatusBar::SetTextImmediate(const String& text)
{
    ProcessQueue(false);
    ShowText(text);
    if (RCPtr<LRootWindow> window = GetRootWindow()) {
        window->InvalidateAll();
        if (window->GetOSServices())
            window->GetOSServices()->Invalidate();
    }
    return NX_OK;
}

NotificationHandlerResultCode
LStatusBar::OnSetStatusText(const RCPtr<LNotificationDistributor>&,
                            const ConstRCPtr<LNotification>& notification)
{
    const LStringWrapper* text =
        notification ? dynamic_cast<const LStringWrapper*>(notification->GetData().Get()) : nullptr;
    if (text)
        ShowText(*text);
    return 1;
}

void LStatusBar::ShowText(const String& text)
{
    mStatusText = text;
    if (mLabel)
        mLabel->SetText(text);
    else
        SetText(text, false);
}

} // namespace NX
