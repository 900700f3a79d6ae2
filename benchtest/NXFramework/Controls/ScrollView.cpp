#include "Controls/ScrollView.h"

#include "ControlBase/LayoutDescriptor.h"
#include "Include/Assert.h"
#include "Utilities/Computation/MathUtils.h"

#include <algorithm>
#include <cmath>

namespace NX {

namespace scroll_view {

constexpr const char* kUnit = "Controls/ScrollView";
constexpr double kEpsilon = 2.220446049250313e-15;
constexpr double kUnlimited = 4503599627370496.0;

double Along(const PointD& p, int axis)
{
    return axis == 0 ? p.x : p.y;
}

} // namespace scroll_view

NXRESULT LScrollView::Initialize()
{
    const NXRESULT result = LControl::Initialize();
    if (result < 0) {
        ReportAssertion(scroll_view::kUnit, 120);
        return result;
    }
    mViewHandlers = new LNotificationHandler<LScrollView>(this);
    mCorner = FindChild("corner");
    // Another class under a bar's name counts as no bar.
    mHBar = RCPtr<LScrollbar>(FindChild("hBar"));
    mVBar = RCPtr<LScrollbar>(FindChild("vBar"));
    return BindScrollBars();
}

NXRESULT LScrollView::ReadCreateParams()
{
    const NXRESULT result = LControl::ReadCreateParams();
    const RCPtr<LControlDescriptor>& descriptor = GetDescriptor();
    if (descriptor && !descriptor->createParams.empty()) {
        int mode = 0;
        if (IsCreateParamTrue(descriptor->GetCreateParam("AUTO_CLIENT_EXTENT_X")))
            mode |= 1;
        if (IsCreateParamTrue(descriptor->GetCreateParam("AUTO_CLIENT_EXTENT_Y")))
            mode |= 2;
        mAutoExtentMode = mode;
        mAutoExtentMarginX = mAutoExtentMarginY = 0;
        UpdateAutoExtent();
    }
    return result;
}

NotificationHandlerResultCode
LScrollView::HandleNotification(const RCPtr<LNotificationDistributor>& distributor,
                                const ConstRCPtr<LNotification>& notification)
{
    if (IsCreated() && mViewHandlers)
        if (const NotificationHandlerResultCode result =
                mViewHandlers->Dispatch(distributor, notification))
            return result;
    return LControl::HandleNotification(distributor, notification);
}

NXRESULT LScrollView::SetClientExtent(const PointD& extent)
{
    if (std::fabs(extent.x - mClientExtent.x) < scroll_view::kEpsilon &&
        std::fabs(extent.y - mClientExtent.y) < scroll_view::kEpsilon)
        return 1;
    mClientExtent = extent;
    OnClientExtentChanged(extent);
    Send("NID_CLIENT_EXTENT_CHANGE");
    return NX_OK;
}

void LScrollView::OnClientExtentChanged(const PointD&)
{
    UpdateScrollBars();
    if (IsOffscreenEnabled())
        Invalidate();
}

NXRESULT LScrollView::SetAutoClientExtent(int mode, int marginX, int marginY)
{
    mAutoExtentMode = mode;
    mAutoExtentMarginX = marginX;
    mAutoExtentMarginY = marginY;
    UpdateAutoExtent();
    return NX_OK;
}

void LScrollView::SetScrollMode(int axis, int mode, int lineSize)
{
    mScrollMode[axis & 1] = mode;
    mLineSize[axis & 1] = lineSize;
    UpdateScrollBars();
}

PointD LScrollView::ChildrenExtent()
{
    PointD extent;
    for (int i = GetChildCount() - 1; i >= 0; --i) {
        const RCPtr<LControl> child = GetChild(i);
        const RectD& r = child->GetRect();
        const double x = MathUtils::RoundHalfAway(r.x);
        const double y = MathUtils::RoundHalfAway(r.y);
        if (!child->IsDocked(kDockedX))
            extent.x = std::max(extent.x, x + MathUtils::RoundHalfAway(r.width));
        if (!child->IsDocked(kDockedY))
            extent.y = std::max(extent.y, y + MathUtils::RoundHalfAway(r.height));
    }
    return extent;
}

NXRESULT LScrollView::UpdateAutoExtent()
{
    if (mAutoExtentMode == 0)
        return 1;
    const PointD children = ChildrenExtent();
    auto clamp = [](double v) {
        return std::min(scroll_view::kUnlimited, std::max(-scroll_view::kUnlimited, v));
    };
    const PointD candidate(clamp(children.x + mAutoExtentMarginX),
                           clamp(children.y + mAutoExtentMarginY));
    switch (mAutoExtentMode) {
    case 1: return SetClientExtent(PointD(candidate.x, mClientExtent.y));
    case 2: return SetClientExtent(PointD(mClientExtent.x, candidate.y));
    case 3: return SetClientExtent(candidate);
    default: ReportAssertion(scroll_view::kUnit, 205); return NX_OK;
    }
}

PointD LScrollView::GetScrollBarThickness()
{
    if (mCorner)
        return PointD(mCorner->GetRect().width, mCorner->GetRect().height);
    return PointD(mVBar ? mVBar->GetRect().width : 0.0, mHBar ? mHBar->GetRect().height : 0.0);
}

RectD LScrollView::GetViewRect()
{
    const RectD content = GetContentRect();
    RectD view(0, 0, content.width, content.height);
    const PointD thickness = GetScrollBarThickness();
    if (IsVScrollBarVisible())
        view.width = std::max(0.0, view.width - thickness.x);
    if (IsHScrollBarVisible())
        view.height = std::max(0.0, view.height - thickness.y);
    return view;
}

PointD LScrollView::GetScrollExtentRange()
{
    const RectD view = GetViewRect();
    return PointD(std::max(0.0, mClientExtent.x - view.width),
                  std::max(0.0, mClientExtent.y - view.height));
}

RectD LScrollView::GetScrollRange(const RCPtr<LControl>&)
{
    const PointD range = GetScrollExtentRange();
    return RectD(0, 0, mClientExtent.x > 0 ? range.x : scroll_view::kUnlimited,
                 mClientExtent.y > 0 ? range.y : scroll_view::kUnlimited);
}

NXRESULT LScrollView::UpdateScrollBars()
{
    if (mInScrollBarUpdate)
        return 1;
    mInScrollBarUpdate = true;
    const PointD thickness = GetScrollBarThickness();
    const bool vWasShown = IsVScrollBarVisible();
    const bool hWasShown = IsHScrollBarVisible();
    const RectD view = GetViewRect();
    const double fullWidth = thickness.x > 0 && vWasShown ? view.width + mVBarWidth : view.width;
    const double fullHeight = thickness.y > 0 && hWasShown ? view.height + mHBarHeight : view.height;
    UpdateAutoExtent();
    bool vNeeded = mClientExtent.y > fullHeight;
    const bool hNeeded = mClientExtent.x > fullWidth - (vNeeded ? mVBarWidth : 0.0);
    if (hNeeded && !vNeeded)
        vNeeded = mClientExtent.y > fullHeight - mHBarHeight;
    ShowScrollBar(1, vNeeded);
    ShowScrollBar(0, hNeeded);
    UpdateScrollBarRanges();
    if (IsVScrollBarVisible() != vWasShown)
        OnScrollBarVisibilityChanged(true);
    if (IsHScrollBarVisible() != hWasShown)
        OnScrollBarVisibilityChanged(false);
    if (GetViewRect() != view)
        OnViewRectChanged();
    UpdateAutoExtent();
    mInScrollBarUpdate = false;
    return NX_OK;
}

void LScrollView::ShowScrollBar(int axis, bool show)
{
    const RCPtr<LScrollbar>& bar = axis == 0 ? mHBar : mVBar;
    if (!bar || bar->IsVisible(false) == show)
        return;
    const RCPtr<LControl> sized = mCorner ? mCorner : RCPtr<LControl>(bar.Get());
    // The cross axis: the horizontal bar's height, the vertical bar's width.
    const int cross = axis == 0 ? 1 : 0;
    LayoutPositionEntry position;
    LayoutSizeEntry size;
    if (sized->GetAxisLayout(cross, position, size) >= 0) {
        size.reference = kSizeSelf;
        size.rel = 0.0f;
        size.abs = show ? std::trunc(axis == 0 ? mHBarHeight : mVBarWidth) : 0.0;
        sized->ApplyLayoutAxis(cross, position, size);
    }
    if (bar->IsVisible(false) != show)
        ReportAssertion(scroll_view::kUnit, 330);
}

void LScrollView::UpdateScrollBarRanges()
{
    const RectD view = GetViewRect();
    for (int axis = 0; axis < 2; ++axis) {
        const RCPtr<LScrollbar>& bar = axis == 0 ? mHBar : mVBar;
        if (!bar || !bar->GetParent())
            continue;
        const double extent = scroll_view::Along(mClientExtent, axis);
        const double visible = axis == 0 ? view.width : view.height;
        if (mScrollMode[axis] == kPixelMode) {
            float thumb = 1.0f;
            float page = 1.0f;
            if (extent > visible) {
                thumb = static_cast<float>(visible / extent);
                page = std::min(1.0f, std::max(0.0f, static_cast<float>(visible / (extent - visible))));
            }
            bar->SetValueRange(0, 0.0, extent - visible);
            bar->SetThumbSize(thumb);
            bar->SetPageStep(page);
            bar->SetLineStep(page / 10.0f);
            const double offset =
                std::max(0.0, std::round((extent - visible) * bar->GetNormalizedValue()));
            if (offset != scroll_view::Along(GetScrollOffset(), axis))
                SetScrollOffsetOnAxis(axis, offset);
        } else if (mScrollMode[axis] == kLineMode && mLineSize[axis] > 0) {
            const double total = std::trunc(extent / mLineSize[axis]);
            const double shown = std::trunc(visible / mLineSize[axis]);
            const double lineStep = shown < total ? 1.0 / (total - shown) : 1.0;
            bar->SetLineStep(lineStep);
            bar->SetPageStep(std::min(1.0, shown * lineStep));
            bar->SetThumbSize(shown < total ? shown / total : 0.0);
            const double scaled = bar->GetMappedValue();
            const double range = shown < total ? total - shown : 0.0;
            bar->SetValueRange(0, 0.0, range);
            bar->SetNormalizedValue(range > 0 ? std::min(scaled, range) / range : 0.0);
        } else {
            ReportAssertion(scroll_view::kUnit, 390);
        }
    }
}

NXRESULT LScrollView::BindScrollBars()
{
    mVBarWidth = mHBarHeight = 0.0;
    if (mCorner) {
        if (const RCPtr<LControlDescriptor>& d = mCorner->GetDescriptor())
            if (d->layout) {
                mVBarWidth = d->layout->XSize.abs;
                mHBarHeight = d->layout->YSize.abs;
            }
    }
    for (const RCPtr<LScrollbar>& bar : {mHBar, mVBar}) {
        if (!bar)
            continue;
        if (!IsCreated() &&
            mViewHandlers->AddHandler(&LScrollView::OnScrollBarValueChanged,
                                      RCPtr<LNotificationDistributor>(bar.Get()),
                                      "NID_VALUE_CHANGE") < 0)
            ReportAssertion(scroll_view::kUnit, 420);
        if (bar == mHBar && mHBarHeight == 0.0)
            mHBarHeight = bar->GetRect().height;
        if (bar == mVBar && mVBarWidth == 0.0)
            mVBarWidth = bar->GetRect().width;
    }
    UpdateScrollBars();
    return NX_OK;
}

NotificationHandlerResultCode
LScrollView::OnScrollBarValueChanged(const RCPtr<LNotificationDistributor>& sender,
                                     const ConstRCPtr<LNotification>&)
{
    const int axis = sender.Get() == static_cast<LNotificationDistributor*>(mHBar.Get())   ? 0
                     : sender.Get() == static_cast<LNotificationDistributor*>(mVBar.Get()) ? 1
                                                                                         : -1;
    if (axis < 0)
        return 1;
    const RCPtr<LScrollbar>& bar = axis == 0 ? mHBar : mVBar;
    const double scaled = bar->GetMappedValue();
    SetScrollOffsetOnAxis(axis, mScrollMode[axis] == kLineMode
                                    ? std::trunc(scaled) * mLineSize[axis]
                                    : std::round(scaled));
    return 1;
}

void LScrollView::SetScrollOffset(const PointD& offset)
{
    const PointD old = GetScrollOffset();
    mInScrollOffsetChange = true;
    LControl::SetScrollOffset(offset);
    mInScrollOffsetChange = false;
    if (old.x == GetScrollOffset().x && old.y == GetScrollOffset().y)
        return;
    // The bars follow without their value notifications moving the offset again.
    const PointD range = GetScrollExtentRange();
    for (int axis = 0; axis < 2; ++axis) {
        const RCPtr<LScrollbar>& bar = axis == 0 ? mHBar : mVBar;
        if (!bar || !mViewHandlers)
            continue;
        NotificationHandlerSuspender<LScrollView> suspend(
            mViewHandlers, RCPtr<LNotificationDistributor>(bar.Get()), "NID_VALUE_CHANGE");
        const double along = scroll_view::Along(range, axis);
        const double value = scroll_view::Along(GetScrollOffset(), axis);
        if (along == 0.0 && value != 0.0)
            ReportAssertion(scroll_view::kUnit, 520);
        bar->SetNormalizedValue(along == 0.0 ? 0.0 : std::min(1.0, std::max(0.0, value / along)));
    }
}

void LScrollView::OnRectChanged()
{
    UpdateAutoExtent();
    UpdateScrollBars();
}

void LScrollView::OnChildBoundsChanged(const RCPtr<LControl>& child)
{
    if (child && !mInScrollBarUpdate && !mInScrollOffsetChange && !mInSetBounds) {
        if (child->IsDocked(kDockedBoth))
            UpdateScrollBars();
        else
            UpdateAutoExtent();
    }
    LControl::OnChildBoundsChanged(child);
}

void LScrollView::OnChildRemoved(const RCPtr<LControl>&, int)
{
    const RCPtr<LControl> root = GetRootControl();
    if (root && root->GetRootWindow())
        UpdateAutoExtent();
}

void LScrollView::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    LControl::OnConditionsChanged(conditions);
    // Both axes scroll with the drag.
    if (mDragScroll && conditions && conditions->IsSet(kLeftDragging) &&
        !conditions->WasSet(kLeftDragging))
        SetDragMode(kDragTouchScroll, 3);
}

NXRESULT LScrollView::OnMouseWheel(const RCPtr<LMouseWheelParam>& wheel)
{
    const bool h = IsHScrollBarVisible();
    const bool v = IsVScrollBarVisible();
    if (!wheel || (!h && !v))
        return 1;
    const RCPtr<LScrollbar>& bar = !v || ((wheel->modifiers & 0x40) && h) ? mHBar : mVBar;
    const double step = (wheel->modifiers & 8) ? bar->PageStep() : bar->LineStep();
    bar->SetNormalizedValue(bar->GetNormalizedValue() + (wheel->direction == 0 ? step : -step));
    return NX_OK;
}

NXRESULT LScrollView::OnMouseWheelHorizontal(const RCPtr<LMouseWheelParam>& wheel)
{
    const bool h = IsHScrollBarVisible();
    const bool v = IsVScrollBarVisible();
    if (!wheel || (!h && !v))
        return 1;
    const RCPtr<LScrollbar>& bar = !h ? mVBar : mHBar;
    const double step = (wheel->modifiers & 8) ? bar->PageStep() : bar->LineStep();
    bar->SetNormalizedValue(bar->GetNormalizedValue() + (wheel->direction == 2 ? step : -step));
    return NX_OK;
}

} // namespace NX
