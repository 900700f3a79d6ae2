// LStatusBar: the status line of a window. A posted text goes through the bar's own notification
// queue ("NID_SET_STATUS_TEXT") and shows at its next processing; an immediate text processes the
// queue, shows and repaints at once. Message thread (posting from any thread).
#pragma once

#include "Controls/Label.h"
#include "Notification/NotificationQueue.h"

namespace NX {

class LStatusBar : public LControl, public LNotificationQueue
{
public:
    LStatusBar(const RCPtr<LControl>& parent, const String& name);
    ~LStatusBar() override;

    NXRESULT Initialize() override;
    NXRESULT RemoveContainedReferences() override;
    NXRESULT PostText(const String& text);
    NXRESULT SetTextImmediate(const String& text);
    const String& GetStatusText() const { return mStatusText; }
    const String& GetDefaultText() const { return mDefaultText; }
    void SetDefaultText(const String& text) { mDefaultText = text; }

private:
    NotificationHandlerResultCode OnSetStatusText(const RCPtr<LNotificationDistributor>&,
                                                  const ConstRCPtr<LNotification>&);
    void ShowText(const String& text);

    RCPtr<LNotificationHandler<LStatusBar>> mStatusHandlers;
    RCPtr<LLabel> mLabel;
    String mStatusText;
    String mDefaultText;
    bool mAttached = false;
};

} // namespace NX
