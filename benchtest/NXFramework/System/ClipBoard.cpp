#include "System/ClipBoard.h"

#include "Application/FrameworkApp.h"
#include "ControlBase/Control.h"
#include "ControlBase/RootWindow.h"
#include "Include/Assert.h"
#include "ObjectBase/WrapperStringable.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace NX {

LClipboard::LClipboard() = default;

LClipboard::~LClipboard() = default;

NXRESULT LClipboard::Initialize()
{
    mHandlers = new LNotificationHandler<LClipboard>(this);
    struct Binding
    {
        const char* name;
        LNotificationHandler<LClipboard>::Member member;
        int line;
    };
    const Binding bindings[] = {{"NID_EDIT_CUT_REQ", &LClipboard::OnCut, 41},
                                {"NID_EDIT_COPY_REQ", &LClipboard::OnCopy, 42},
                                {"NID_EDIT_PASTE_REQ", &LClipboard::OnPaste, 43},
                                {"NID_EDIT_DELETE_REQ", &LClipboard::OnDelete, 44}};
    try {
        LFrameworkApp* app = LFrameworkApp::GetCurrent();
        const RCPtr<LNotificationCenter> center =
            app ? app->GetApplicationCenter() : RCPtr<LNotificationCenter>();
        for (const Binding& b : bindings) {
            const NXRESULT result =
                mHandlers->AddHandler(b.member, RCPtr<LNotificationDistributor>(center), b.name);
            if (result < 0)
                ThrowException<FailedResultException>(FormatResultCode(result), "System/ClipBoard",
                                                      b.line);
        }
    } catch (const std::runtime_error&) {
        ReportAssertion("System/ClipBoard", 51);
        return NX_E_FAIL;
    }
    mRegistered = true;
    return NX_OK;
}

NotificationHandlerResultCode
LClipboard::HandleNotification(const RCPtr<LNotificationDistributor>& distributor,
                               const ConstRCPtr<LNotification>& notification)
{
    if (!mHandlers || !mRegistered)
        return 0;
    return mHandlers->Dispatch(distributor, notification);
}

NXRESULT LClipboard::UnregisterNotification(const RCPtr<LNotificationDistributor>& distributor,
                                            const char* id)
{
    if (mHandlers)
        mHandlers->EraseHandler(distributor.Get(), id);
    return LNotificationClient::UnregisterNotification(distributor, id);
}

RCPtr<LControl> LClipboard::FindTarget(int command) const
{
    LFrameworkApp* app = LFrameworkApp::GetCurrent();
    const RCPtr<LRootWindow> window = app ? app->GetActiveRootWindow() : RCPtr<LRootWindow>();
    if (!window)
        return RCPtr<LControl>();
    const RCPtr<LControl> focused = window->GetFocusedControl();
    return focused ? focused->FindEditTarget(command) : RCPtr<LControl>();
}

bool LClipboard::IsEditCommandEnabled(int command) const
{
    const RCPtr<LControl> target = FindTarget(command);
    return target && target->SupportsEdit(command) && target->IsEditEnabled(command);
}

NotificationHandlerResultCode LClipboard::Edit(int command)
{
    const RCPtr<LControl> target = FindTarget(command);
    if (target && target->SupportsEdit(command) && target->IsEditEnabled(command))
        target->PerformEdit(command);
    return 1;
}

NotificationHandlerResultCode LClipboard::OnDelete(const RCPtr<LNotificationDistributor>&,
                                                   const ConstRCPtr<LNotification>&)
{
    return Edit(LControl::kEditDelete);
}

NotificationHandlerResultCode LClipboard::OnCut(const RCPtr<LNotificationDistributor>&,
                                                const ConstRCPtr<LNotification>&)
{
    return Edit(LControl::kEditCut);
}

NotificationHandlerResultCode LClipboard::OnCopy(const RCPtr<LNotificationDistributor>&,
                                                 const ConstRCPtr<LNotification>&)
{
    return Edit(LControl::kEditCopy);
}

NotificationHandlerResultCode LClipboard::OnPaste(const RCPtr<LNotificationDistributor>&,
                                                  const ConstRCPtr<LNotification>&)
{
    return Edit(LControl::kEditPaste);
}

NXRESULT LClipboard::SetContent(const RCPtr<LRefCountedObject>& content)
{
    mContent = content;
    if (const LStringWrapper* text = dynamic_cast<const LStringWrapper*>(content.Get()))
        juce::SystemClipboard::copyTextToClipboard(
            juce::String::fromUTF8(static_cast<const String&>(*text).GetString()));
    return NX_OK;
}

RCPtr<LRefCountedObject> LClipboard::GetContent()
{
    const juce::String text = juce::SystemClipboard::getTextFromClipboard();
    mContent = RCPtr<LRefCountedObject>(new LStringWrapper(String(text.toRawUTF8())));
    return mContent;
}

} // namespace NX
