// LClipboard: the framework's clipboard service. It binds the four edit requests of the
// "application" center ("NID_EDIT_DELETE_REQ", "NID_EDIT_CUT_REQ", "NID_EDIT_COPY_REQ",
// "NID_EDIT_PASTE_REQ") to the edit commands of the focused control's edit target, and keeps the
// clipboard content, exchanged as text with the system clipboard of the JUCE layer.
// Message thread.
#pragma once

#include "Notification/NotificationClient.h"
#include "Notification/NotificationHandler.h"

namespace NX {

class LControl;

class LClipboard : public LNotificationClient
{
public:
    LClipboard();
    ~LClipboard() override;

    // Binds the four requests; 0, or 0x80000008 when a binding failed (the requests are then not
    // served).
    NXRESULT Initialize();
    NotificationHandlerResultCode
    HandleNotification(const RCPtr<LNotificationDistributor>& distributor,
                       const ConstRCPtr<LNotification>& notification) override;
    NXRESULT UnregisterNotification(const RCPtr<LNotificationDistributor>& distributor,
                                    const char* id) override;
    using LNotificationClient::UnregisterNotification;

    // Whether the focused control's edit target takes the command now.
    bool IsEditCommandEnabled(int command) const;
    // The object becomes the content; a text object also goes to the system clipboard.
    NXRESULT SetContent(const RCPtr<LRefCountedObject>& content);
    // A new text object of the system clipboard's text, which becomes the content.
    RCPtr<LRefCountedObject> GetContent();
    bool IsRegistered() const { return mRegistered; }

private:
    NotificationHandlerResultCode OnDelete(const RCPtr<LNotificationDistributor>&,
                                           const ConstRCPtr<LNotification>&);
    NotificationHandlerResultCode OnCut(const RCPtr<LNotificationDistributor>&,
                                        const ConstRCPtr<LNotification>&);
    NotificationHandlerResultCode OnCopy(const RCPtr<LNotificationDistributor>&,
                                         const ConstRCPtr<LNotification>&);
    NotificationHandlerResultCode OnPaste(const RCPtr<LNotificationDistributor>&,
                                          const ConstRCPtr<LNotification>&);
    NotificationHandlerResultCode Edit(int command);
    RCPtr<LControl> FindTarget(int command) const;

    RCPtr<LNotificationHandler<LClipboard>> mHandlers;
    RCPtr<LRefCountedObject> mContent;
    bool mRegistered = false;
};

} // namespace NX
