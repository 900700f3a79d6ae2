#include "Controls/Scrollbar.h"

#include "ControlBase/ConditionsParam.h"
#include "ControlBase/LayoutDescriptor.h"
#include "ControlBase/PointParam.h"
#include "ControlBase/SiblingKeyParam.h"
#include "Include/Assert.h"

#include <algorithm>
#include <cmath>

namespace NX {

namespace scrollbar {

constexpr const char* kUnit = "Controls/Scrollbar";

// Key mask bits and the keys they stand for, with the orientation each needs (-1: either).
struct KeyRule
{
    int virtualKey;
    uint8_t bit;
    int vertical;
    int effect; // -1 line back, 1 line on, -2 page back, 2 page on, 0 start, 3 end
};
constexpr KeyRule kKeys[] = {
    {38, 0x01, 1, -1}, {40, 0x02, 1, 1}, {37, 0x04, 0, -1}, {39, 0x08, 0, 1},
    {33, 0x10, 1, -2}, {34, 0x20, 1, 2}, {36, 0x40, -1, 0}, {35, 0x80, -1, 3},
};

template <class T>
T* PayloadOf(const ConstRCPtr<LNotification>& notification)
{
    return notification ? dynamic_cast<T*>(notification->GetData().Get()) : nullptr;
}

void CheckUnit(double value, int line)
{
    if (!(value >= 0.0 && value <= 1.0))
        ReportAssertion(kUnit, line);
}

} // namespace scrollbar

LScrollbar::LScrollbar(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name)
{
    LControl::SetValueRange(0, 0.0, 100.0);
}

NXRESULT LScrollbar::Initialize()
{
    if (LControl::Initialize() < 0)
        return NX_E_FAIL;
    mBarHandlers = new LNotificationHandler<LScrollbar>(this);
    auto bind = [this](LNotificationHandler<LScrollbar>::Member member, const RCPtr<LControl>& from,
                       const char* name, int line) {
        if (mBarHandlers->AddHandler(member, RCPtr<LNotificationDistributor>(from.Get()), name) < 0)
            ReportAssertion(scrollbar::kUnit, line);
    };
    mChannel = FindChild("channel");
    if (!mChannel) {
        ReportAssertion(scrollbar::kUnit, 150);
    } else {
        bind(&LScrollbar::OnChannelDrag, mChannel, "NID_LEFT_DRAG_CONDITION_CHANGE", 153);
        bind(&LScrollbar::OnChannelHover, mChannel, "NID_HOVER_CONDITION_CHANGE", 154);
        bind(&LScrollbar::OnChannelMouseMove, mChannel, "NID_MOUSE_MOVE", 155);
        mThumb = RCPtr<LButton>(mChannel->FindChild("thumb"));
        if (!mThumb) {
            ReportAssertion(scrollbar::kUnit, 157);
        } else {
            bind(&LScrollbar::OnThumbMouseMove, mThumb, "NID_MOUSE_MOVE", 159);
            bind(&LScrollbar::OnThumbDrag, mThumb, "NID_LEFT_DRAG_CONDITION_CHANGE", 160);
            mThumb->SetPressedWhileCaptured(true);
        }
    }
    const RCPtr<LButton> dec(FindChild("dec"));
    const RCPtr<LButton> inc(FindChild("inc"));
    for (const RCPtr<LButton>& button : {dec, inc}) {
        if (!button) {
            ReportAssertion(scrollbar::kUnit, 166);
            continue;
        }
        bind(&LScrollbar::OnStepButton, RCPtr<LControl>(button.Get()), "NID_BUTTON_AUTOREPEAT", 169);
        button->SetAutoRepeat(true);
    }
    if (dec && inc) {
        const RectD& d = dec->GetRect();
        const RectD& i = inc->GetRect();
        mVertical = (i.x - d.x) > (i.y - d.y) ? 0 : 1;
    }
    UpdateTrack();
    SetKeyMask(255);
    return NX_OK;
}

NXRESULT LScrollbar::OnCreated()
{
    SetNotFocusable(true);
    for (const char* name : {"dec", "inc"}) {
        if (const RCPtr<LControl> child = FindChild(name))
            child->SetNotFocusable(true);
        else
            ReportAssertion(scrollbar::kUnit, 190);
    }
    if (mChannel)
        mChannel->SetNotFocusable(true);
    if (mThumb) {
        mThumb->SetNotFocusable(true);
        mMinThumbLength = mVertical ? mThumb->GetRect().width : mThumb->GetRect().height;
    } else {
        ReportAssertion(scrollbar::kUnit, 198);
    }
    UpdateTrack();
    return NX_OK;
}

NotificationHandlerResultCode
LScrollbar::HandleNotification(const RCPtr<LNotificationDistributor>& distributor,
                               const ConstRCPtr<LNotification>& notification)
{
    if (IsCreated() && mBarHandlers)
        if (const NotificationHandlerResultCode result =
                mBarHandlers->Dispatch(distributor, notification))
            return result;
    return LControl::HandleNotification(distributor, notification);
}

double LScrollbar::SetNormalizedValue(double value)
{
    if (mThumbDragging) {
        mPendingValue = value;
        return GetNormalizedValue();
    }
    return SetValueFromThumb(value);
}

double LScrollbar::SetValueFromThumb(double value)
{
    if (mAnimating) {
        mAnimating = false;
        UnregisterFromIdle();
    }
    if (std::isnan(value))
        value = 0.0;
    LControl::SetNormalizedValue(std::min(1.0, std::max(0.0, value)));
    UpdateThumbPosition();
    return GetNormalizedValue();
}

NXRESULT LScrollbar::SetValueRange(int scale, double minimum, double maximum)
{
    const double scaled = GetMappedValue();
    const NXRESULT result = LControl::SetValueRange(scale, minimum, maximum);
    if (result >= 0)
        SetNormalizedValue(maximum == minimum ? 0.0 : ValueToNormalized(scaled));
    UpdateThumbPosition();
    return result;
}

void LScrollbar::SetLineStep(double step)
{
    scrollbar::CheckUnit(step, 60);
    mLineStep = step;
}

void LScrollbar::SetPageStep(double step)
{
    scrollbar::CheckUnit(step, 61);
    mPageStep = step;
}

void LScrollbar::SetThumbSize(double size)
{
    scrollbar::CheckUnit(size, 62);
    mThumbSize = size;
    UpdateThumbSize();
}

NXRESULT LScrollbar::SetKeyMask(uint32_t mask)
{
    NXRESULT result = NX_OK;
    if (mask > 0xff) {
        ReportAssertion(scrollbar::kUnit, 260);
        result = NX_E_INVALIDARG;
    }
    if ((mask & 0xff) != 0 && mKeyMask == 0) {
        const RCPtr<LControl> parent = GetParent();
        if (!parent || !mBarHandlers ||
            mBarHandlers->AddHandler(&LScrollbar::OnSiblingKey,
                                     RCPtr<LNotificationDistributor>(parent.Get()),
                                     "NID_SIBLING_KEY") < 0)
            ReportAssertion(scrollbar::kUnit, 268);
    }
    mKeyMask = static_cast<uint8_t>(mask & 0xff);
    return result;
}

NXRESULT LScrollbar::ScrollSmoothlyTo(double scaled)
{
    const double low = std::min(mMinimum, mMaximum);
    const double high = std::max(mMinimum, mMaximum);
    if (low == high) {
        ReportAssertion(scrollbar::kUnit, 280);
        return NX_E_FAIL;
    }
    if (mPageZone == 1 || mPageZone == 2)
        return 1;
    mAnimationTarget = std::min(high, std::max(low, scaled));
    if (!mAnimating) {
        mAnimating = true;
        mAnimationTime = 0;
        mLastTick = Now() - 50;
        RegisterForIdle();
        OnIdle();
    }
    return NX_OK;
}

void LScrollbar::OnChildBoundsChanged(const RCPtr<LControl>& child)
{
    LControl::OnChildBoundsChanged(child);
    if (child && child.Get() == mChannel.Get())
        UpdateTrack();
}

void LScrollbar::UpdateTrack()
{
    if (!mThumb || !mChannel || mInTrackUpdate)
        return;
    mInTrackUpdate = true;
    const RectD client = mChannel->GetContentRect();
    const int axis = Axis();
    mTrackStart = 0.0;
    mTrackOrigin = axis ? mChannel->GetRect().y + client.y : mChannel->GetRect().x + client.x;
    mTrackEnd = axis ? client.height : client.width;
    UpdateThumbSize();
    mInTrackUpdate = false;
}

void LScrollbar::UpdateThumbSize()
{
    mThumbLength = std::round(std::max(mMinThumbLength, (mTrackEnd - mTrackStart) * mThumbSize));
    if (mThumb) {
        LayoutPositionEntry position;
        LayoutSizeEntry size;
        if (mThumb->GetAxisLayout(Axis(), position, size) >= 0) {
            size.reference = kSizeSelf;
            size.rel = 0.0f;
            size.abs = mThumbLength;
            mThumb->ApplyLayoutAxis(Axis(), position, size);
        }
    }
    UpdateThumbPosition();
}

double LScrollbar::ThumbPosition() const
{
    LayoutPositionEntry position;
    LayoutSizeEntry size;
    if (!mThumb || mThumb->GetAxisLayout(Axis(), position, size) < 0)
        return 0.0;
    return position.abs;
}

void LScrollbar::SetThumbPosition(double value)
{
    LayoutPositionEntry position;
    LayoutSizeEntry size;
    if (mThumb->GetAxisLayout(Axis(), position, size) < 0)
        return;
    position.abs = value;
    mThumb->ApplyLayoutAxis(Axis(), position, size);
}

void LScrollbar::UpdateThumbPosition()
{
    if (mThumbDragging)
        return;
    if (!mThumb) {
        ReportAssertion(scrollbar::kUnit, 360);
        return;
    }
    const double position =
        std::round(mTrackStart + (mTrackEnd - mTrackStart - mThumbLength) * GetNormalizedValue());
    if (position != ThumbPosition())
        SetThumbPosition(position);
}

void LScrollbar::ValueFromThumb()
{
    const double travel = mTrackEnd - mTrackStart - mThumbLength;
    // A thumb that fills the track has nowhere to go: the value stays at the start.
    SetValueFromThumb(travel > 0.0 ? (ThumbPosition() - mTrackStart) / travel : 0.0);
}

int LScrollbar::ZoneAt(const PointD& channelPoint) const
{
    if (!mChannel || !mThumb)
        return 0;
    const RectD client = mChannel->GetContentRect();
    const double along = Axis() ? channelPoint.y - client.y : channelPoint.x - client.x;
    const double thumbStart = ThumbPosition();
    if (along >= mTrackStart && along < thumbStart)
        return 1;
    if (along >= thumbStart + mThumbLength && along < mTrackEnd)
        return 2;
    return 0;
}

bool LScrollbar::PointerInZone(int zone) const
{
    if (!mChannel)
        return false;
    const RectD& r = mChannel->GetRect();
    const bool inside = mPointer.x >= 0 && mPointer.y >= 0 && mPointer.x < r.width &&
                        mPointer.y < r.height;
    return inside && ZoneAt(mPointer) == zone;
}

NotificationHandlerResultCode
LScrollbar::OnChannelMouseMove(const RCPtr<LNotificationDistributor>&,
                               const ConstRCPtr<LNotification>& notification)
{
    if (const LPointParam* point = scrollbar::PayloadOf<LPointParam>(notification)) {
        mPointer = PointD(point->GetPoint().x, point->GetPoint().y);
        if (mPageZone == 1 || mPageZone == 2)
            UpdateChannelHighlight();
    }
    return 1;
}

void LScrollbar::UpdateChannelHighlight()
{
    if (!mChannel)
        return;
    const bool over = (mPageZone == 1 || mPageZone == 2) && PointerInZone(mPageZone);
    if (!over) {
        mChannel->ClearLookRegion(1);
        mChannel->ActivateLook(0);
        return;
    }
    const RectD client = mChannel->GetContentRect();
    const double thumbStart = ThumbPosition();
    const double from = mPageZone == 1 ? mTrackStart : thumbStart + mThumbLength;
    const double to = mPageZone == 1 ? thumbStart : mTrackEnd;
    RgnLight region;
    if (Axis())
        region.AddRect(static_cast<int>(client.x), static_cast<int>(client.y + from),
                       static_cast<int>(client.x + client.width), static_cast<int>(client.y + to));
    else
        region.AddRect(static_cast<int>(client.x + from), static_cast<int>(client.y),
                       static_cast<int>(client.x + to), static_cast<int>(client.y + client.height));
    mChannel->SetLookRegion(1, region);
    mChannel->ActivateLook(1);
}

void LScrollbar::PageBy(int zone)
{
    SetNormalizedValue(GetNormalizedValue() + (zone == 1 ? -mPageStep : mPageStep));
}

NotificationHandlerResultCode LScrollbar::OnStepButton(const RCPtr<LNotificationDistributor>& sender,
                                                       const ConstRCPtr<LNotification>&)
{
    const RCPtr<LControl> button(sender);
    if (!button) {
        ReportAssertion(scrollbar::kUnit, 430);
        return 1;
    }
    if (button->GetName() == String("dec"))
        SetNormalizedValue(GetNormalizedValue() - mLineStep);
    else if (button->GetName() == String("inc"))
        SetNormalizedValue(GetNormalizedValue() + mLineStep);
    return 1;
}

NotificationHandlerResultCode LScrollbar::OnChannelDrag(const RCPtr<LNotificationDistributor>&,
                                                        const ConstRCPtr<LNotification>& notification)
{
    const LConditionsParam* conditions = scrollbar::PayloadOf<LConditionsParam>(notification);
    if (!conditions)
        return 1;
    if (conditions->IsSet(kLeftPressed) && !conditions->WasSet(kLeftPressed)) {
        // The press position is in the channel's parent (this bar).
        mPointer = PointD(conditions->position.x - mChannel->GetRect().x,
                          conditions->position.y - mChannel->GetRect().y);
        mPageZone = ZoneAt(mPointer);
        if (mPageZone != 0) {
            PageBy(mPageZone);
            UpdateChannelHighlight();
            mLastRepeatTime = NowSeconds();
            mRepeatCountdown = mRepeatDelay;
            if (mAnimating || GetIdleRequestCount() > 0)
                ReportAssertion(scrollbar::kUnit, 470);
            RegisterForIdle();
        }
    } else if (!conditions->IsSet(kCaptured) && conditions->WasSet(kCaptured) &&
               (mPageZone == 1 || mPageZone == 2)) {
        mPageZone = 0;
        UpdateChannelHighlight();
        UnregisterFromIdle();
    }
    if (mPageZone == 1 || mPageZone == 2)
        UpdateChannelHighlight();
    return 1;
}

NotificationHandlerResultCode LScrollbar::OnChannelHover(const RCPtr<LNotificationDistributor>&,
                                                         const ConstRCPtr<LNotification>& notification)
{
    const LConditionsParam* conditions = scrollbar::PayloadOf<LConditionsParam>(notification);
    if (conditions && conditions->IsSet(kHover) && !conditions->WasSet(kHover))
        mLastRepeatTime = NowSeconds();
    if (mPageZone == 1 || mPageZone == 2)
        UpdateChannelHighlight();
    return 1;
}

NotificationHandlerResultCode LScrollbar::OnThumbDrag(const RCPtr<LNotificationDistributor>&,
                                                      const ConstRCPtr<LNotification>& notification)
{
    const LConditionsParam* conditions = scrollbar::PayloadOf<LConditionsParam>(notification);
    if (!conditions || !mThumb)
        return 1;
    if (conditions->IsSet(kLeftDragging) && !conditions->WasSet(kLeftDragging)) {
        mThumbDragging = true;
        // The press position is in the thumb's parent (the channel).
        mGrabOffsetX = static_cast<int>(conditions->position.x - mThumb->GetRect().x);
        mGrabOffsetY = static_cast<int>(conditions->position.y - mThumb->GetRect().y);
        mPendingValue = -1.0;
    } else if (!conditions->IsSet(kLeftDragging) && conditions->WasSet(kLeftDragging)) {
        mThumbDragging = false;
        const double pending = mPendingValue;
        mPendingValue = -1.0;
        if (mApplyPendingOnRelease && pending >= 0.0 && pending <= 1.0)
            SetValueFromThumb(pending);
    }
    return 1;
}

NotificationHandlerResultCode
LScrollbar::OnThumbMouseMove(const RCPtr<LNotificationDistributor>& sender,
                             const ConstRCPtr<LNotification>& notification)
{
    if (!mThumbDragging)
        return 1;
    if (sender.Get() != static_cast<LNotificationDistributor*>(mThumb.Get())) {
        ReportAssertion(scrollbar::kUnit, 540);
        return 1;
    }
    const LPointParam* point = scrollbar::PayloadOf<LPointParam>(notification);
    if (!point)
        return 1;
    const PointI p = point->GetPoint();
    const PointD inBar = mThumb->MapPointTo(this, PointD(p.x, p.y));
    const double along = Axis() ? inBar.y - std::round(mTrackOrigin) - mGrabOffsetY
                                : inBar.x - std::round(mTrackOrigin) - mGrabOffsetX;
    const double position =
        std::min(std::max(mTrackStart, mTrackEnd - mThumbLength), std::max(mTrackStart, along));
    if (position != ThumbPosition()) {
        SetThumbPosition(position);
        // The value follows the thumb here even though a drag is running.
        mThumbDragging = false;
        ValueFromThumb();
        mThumbDragging = true;
    }
    return 1;
}

NotificationHandlerResultCode LScrollbar::OnSiblingKey(const RCPtr<LNotificationDistributor>&,
                                                       const ConstRCPtr<LNotification>& notification)
{
    LSiblingKeyParam* key = scrollbar::PayloadOf<LSiblingKeyParam>(notification);
    if (!key) {
        ReportAssertion(scrollbar::kUnit, 580);
        return 0;
    }
    if (!IsVisible(true))
        return 0;
    const int code = key->GetKeyCode().code;
    for (const scrollbar::KeyRule& rule : scrollbar::kKeys) {
        if (code != KeyCode::FromVirtualKey(rule.virtualKey, 0).code)
            continue;
        if (!(mKeyMask & rule.bit) || (rule.vertical >= 0 && rule.vertical != mVertical))
            return 0;
        const double value = GetNormalizedValue();
        switch (rule.effect) {
        case -1: SetNormalizedValue(value - mLineStep); break;
        case 1: SetNormalizedValue(value + mLineStep); break;
        case -2: SetNormalizedValue(value - mPageStep); break;
        case 2: SetNormalizedValue(value + mPageStep); break;
        case 0: SetNormalizedValue(0.0); break;
        default: SetNormalizedValue(1.0); break;
        }
        key->result = 0;
        return 0;
    }
    return 0;
}

void LScrollbar::OnIdle()
{
    if (mAnimating) {
        const int32_t tick = Now();
        if (tick != mLastTick) {
            const int32_t elapsed = tick - mLastTick;
            mLastTick = tick;
            mAnimationTime += elapsed;
            const double factor = mAnimationTime <= 250    ? 1.0
                                  : mAnimationTime <= 500  ? 1.5
                                  : mAnimationTime <= 1000 ? 2.0
                                  : mAnimationTime <= 2000 ? 10.0
                                  : mAnimationTime <= 3000 ? 100.0
                                                           : 1000.0;
            const double step = elapsed * factor;
            const double current = GetMappedValue();
            const double towards = mAnimationTarget >= current ? current + step : current - step;
            const bool arrived = std::fabs(towards - mAnimationTarget) <= 1.0 ||
                                 (mAnimationTarget >= current) != (mAnimationTarget >= towards);
            const double next = arrived ? mAnimationTarget : towards;
            if (arrived) {
                mAnimating = false;
                UnregisterFromIdle();
            }
            LControl::SetNormalizedValue(ValueToNormalized(next));
            UpdateThumbPosition();
        }
    }
    if ((mPageZone == 1 || mPageZone == 2) && PointerInZone(mPageZone)) {
        const double now = NowSeconds();
        mRepeatCountdown -= now - mLastRepeatTime;
        mLastRepeatTime = now;
        if (mRepeatCountdown <= 0.0) {
            mRepeatCountdown = mRepeatInterval;
            PageBy(mPageZone);
            UpdateChannelHighlight();
        }
    }
}

} // namespace NX
