// LScrollView: a control whose content (its children, or what a subclass draws) can be larger than
// its view. It keeps the content's size (the client extent, sent with "NID_CLIENT_EXTENT_CHANGE"),
// can grow it by itself from its children ("AUTO_CLIENT_EXTENT_X" / "_Y"), shows the skin's
// "hBar" and "vBar" (sized through "corner" when there is one) only while the content does not
// fit, keeps the bars and its scroll offset in step both ways and scrolls with the wheel. Base of
// panels, dialogs, list and text boxes. Message thread.
#pragma once

#include "Controls/Scrollbar.h"

namespace NX {

class LScrollView : public LControl
{
public:
    enum ScrollMode { kPixelMode = 0, kLineMode = 1 };

    LScrollView(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}
    ~LScrollView() override = default;

    // Finds "corner", "hBar" and "vBar", reads the automatic extent and binds the bars.
    NXRESULT Initialize() override;
    NXRESULT ReadCreateParams() override;
    NotificationHandlerResultCode
    HandleNotification(const RCPtr<LNotificationDistributor>& distributor,
                       const ConstRCPtr<LNotification>& notification) override;
    void SetScrollOffset(const PointD& offset) override;
    void OnRectChanged() override;
    void OnChildBoundsChanged(const RCPtr<LControl>& child) override;
    void OnChildRemoved(const RCPtr<LControl>& child, int index) override;
    // Not handled (1) while no bar shows; otherwise a line or (modifier 8) a page of the bar.
    NXRESULT OnMouseWheel(const RCPtr<LMouseWheelParam>& wheel) override;
    NXRESULT OnMouseWheelHorizontal(const RCPtr<LMouseWheelParam>& wheel) override;
    // The scroll limits: {0, 0, range x, range y}, an axis without extent unlimited (2^52).
    RectD GetScrollRange(const RCPtr<LControl>& requester) override;

    // 1 when both components are within 2.22e-15 of the stored extent.
    NXRESULT SetClientExtent(const PointD& extent);
    const PointD& GetClientExtent() const { return mClientExtent; }
    // Mode 0 off, 1 width, 2 height, 3 both; the margins are added to the children's extent.
    NXRESULT SetAutoClientExtent(int mode, int marginX, int marginY);
    int GetAutoClientExtentMode() const { return mAutoExtentMode; }
    NXRESULT UpdateAutoExtent();
    // 1 when re-entered.
    NXRESULT UpdateScrollBars();
    // How far the content can move: extent less view, not below 0.
    PointD GetScrollExtentRange();
    PointD GetScrollBarThickness();
    // The client area less the room the shown bars take.
    RectD GetViewRect();
    bool IsHScrollBarVisible() const { return mHBar && mHBar->IsVisible(false); }
    bool IsVScrollBarVisible() const { return mVBar && mVBar->IsVisible(false); }
    // Axis 0 horizontal, 1 vertical; line mode scrolls whole lines of lineSize pixels.
    void SetScrollMode(int axis, int mode, int lineSize);
    // A left drag inside the view moves the content (and flings it on a quick release).
    void SetDragScroll(bool on) { mDragScroll = on; }
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    const RCPtr<LScrollbar>& GetHBar() const { return mHBar; }
    const RCPtr<LScrollbar>& GetVBar() const { return mVBar; }

protected:
    virtual void OnClientExtentChanged(const PointD& extent);
    virtual void OnViewRectChanged() {}
    virtual void OnScrollBarVisibilityChanged(bool) {}

private:
    PointD ChildrenExtent();
    NXRESULT BindScrollBars();
    void ShowScrollBar(int axis, bool show);
    void UpdateScrollBarRanges();
    NotificationHandlerResultCode OnScrollBarValueChanged(const RCPtr<LNotificationDistributor>&,
                                                          const ConstRCPtr<LNotification>&);

    RCPtr<LNotificationHandler<LScrollView>> mViewHandlers;
    bool mInScrollBarUpdate = false;
    bool mInScrollOffsetChange = false;
    RCPtr<LScrollbar> mHBar;
    RCPtr<LScrollbar> mVBar;
    RCPtr<LControl> mCorner;
    PointD mClientExtent;
    double mVBarWidth = 0.0;
    double mHBarHeight = 0.0;
    int mScrollMode[2] = {kPixelMode, kPixelMode};
    int mLineSize[2] = {0, 0};
    int mAutoExtentMode = 0;
    int mAutoExtentMarginX = 0;
    int mAutoExtentMarginY = 0;
    bool mDragScroll = false;
};

} // namespace NX
