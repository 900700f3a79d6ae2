// LScrollbar: the scroll bar. The skin builds it from the buttons "dec" and "inc" and a "channel"
// holding the button "thumb". Its value (normalized 0..1, scaled 0..100 by default) moves by line
// steps (the buttons, with auto-repeat, and the arrow keys its parent forwards), by page steps (a
// press in the channel beside the thumb, repeated after 0.4 s and then every 0.2 s while the
// pointer stays in that part; Page Up/Down), to the ends (Home, End), by dragging the thumb and
// smoothly towards a target. A value set while the thumb is dragged waits for the drag's end. Every
// change sends "NID_VALUE_CHANGE". Timing follows the application's clock in idle passes.
// Message thread.
#pragma once

#include "Controls/Button.h"

namespace NX {

class LScrollbar : public LControl
{
public:
    LScrollbar(const RCPtr<LControl>& parent, const String& name);
    ~LScrollbar() override = default;

    // Finds its parts and binds their notifications; switches every key on.
    NXRESULT Initialize() override;
    // The minimum thumb length becomes the thumb's thickness; the thumb is laid out.
    NXRESULT OnCreated() override;
    NotificationHandlerResultCode
    HandleNotification(const RCPtr<LNotificationDistributor>& distributor,
                       const ConstRCPtr<LNotification>& notification) override;
    // While the thumb is dragged the value is kept for the drag's end; otherwise as
    // SetValueFromThumb. The current value.
    double SetNormalizedValue(double value) override;
    // Keeps the scaled value across the change.
    NXRESULT SetValueRange(int scale, double minimum, double maximum) override;
    // The channel's size or place changed: the track follows.
    void OnChildBoundsChanged(const RCPtr<LControl>& child) override;
    void OnIdle() override;

    // Stops a smooth move, sets the value clamped into 0..1 and places the thumb.
    double SetValueFromThumb(double value);
    // 0x80000003 for a mask wider than 8 bits (its low 8 bits are used all the same).
    NXRESULT SetKeyMask(uint32_t mask);
    uint8_t GetKeyMask() const { return mKeyMask; }
    // Moves the scaled value towards the target over idle passes, faster the longer it runs.
    // 0x80000008 for an empty range; 1 while a channel press repeats.
    NXRESULT ScrollSmoothlyTo(double scaled);
    bool IsScrollingSmoothly() const { return mAnimating; }

    void SetLineStep(double step);
    void SetPageStep(double step);
    void SetThumbSize(double size);
    double LineStep() const { return mLineStep; }
    double PageStep() const { return mPageStep; }
    double ThumbSize() const { return mThumbSize; }
    bool IsVertical() const { return mVertical != 0; }
    double GetThumbLength() const { return mThumbLength; }
    const RCPtr<LButton>& GetThumb() const { return mThumb; }

    // The track from the channel's client part; then the thumb's size and place.
    void UpdateTrack();
    void UpdateThumbSize();
    void UpdateThumbPosition();

private:
    int Axis() const { return mVertical ? 1 : 0; }
    double ThumbPosition() const;
    void SetThumbPosition(double position);
    void ValueFromThumb();
    // 1 before the thumb, 2 after it, else 0, for a point in the channel's coordinates.
    int ZoneAt(const PointD& channelPoint) const;
    // Whether the last pointer position over the channel lies in the zone.
    bool PointerInZone(int zone) const;
    void UpdateChannelHighlight();
    void PageBy(int zone);

    NotificationHandlerResultCode OnStepButton(const RCPtr<LNotificationDistributor>&,
                                               const ConstRCPtr<LNotification>&);
    NotificationHandlerResultCode OnChannelDrag(const RCPtr<LNotificationDistributor>&,
                                                const ConstRCPtr<LNotification>&);
    NotificationHandlerResultCode OnChannelMouseMove(const RCPtr<LNotificationDistributor>&,
                                                     const ConstRCPtr<LNotification>&);
    NotificationHandlerResultCode OnChannelHover(const RCPtr<LNotificationDistributor>&,
                                                 const ConstRCPtr<LNotification>&);
    NotificationHandlerResultCode OnThumbDrag(const RCPtr<LNotificationDistributor>&,
                                              const ConstRCPtr<LNotification>&);
    NotificationHandlerResultCode OnThumbMouseMove(const RCPtr<LNotificationDistributor>&,
                                                   const ConstRCPtr<LNotification>&);
    NotificationHandlerResultCode OnSiblingKey(const RCPtr<LNotificationDistributor>&,
                                               const ConstRCPtr<LNotification>&);

    RCPtr<LNotificationHandler<LScrollbar>> mBarHandlers;
    int mVertical = 1;
    RCPtr<LButton> mThumb;
    RCPtr<LControl> mChannel;
    double mLineStep = 0.02;
    double mPageStep = 0.2;
    double mThumbSize = 0.1;
    double mMinThumbLength = 10.0;
    double mThumbLength = 0.0;
    double mTrackStart = 0.0;
    double mTrackEnd = 0.0;
    double mTrackOrigin = 0.0;
    bool mThumbDragging = false;
    int mGrabOffsetX = 0;
    int mGrabOffsetY = 0;
    int mPageZone = 0;
    bool mAnimating = false;
    int32_t mLastTick = 0;
    int32_t mAnimationTime = 0;
    double mAnimationTarget = 0.0;
    double mRepeatInterval = 0.2;
    double mRepeatDelay = 0.4;
    double mLastRepeatTime = 0.0;
    double mRepeatCountdown = 0.0;
    double mPendingValue = -1.0;
    bool mApplyPendingOnRelease = true;
    uint8_t mKeyMask = 0;
    bool mInTrackUpdate = false;
    // The pointer over the channel, in the channel's coordinates (press and moves).
    PointD mPointer = PointD(-1, -1);
};

} // namespace NX
