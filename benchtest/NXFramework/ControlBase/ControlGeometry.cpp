// LControl: rectangle, layout, scrolling and coordinates; invalidation; painting; hit tests;
// looks, text and font.
#include "Application/FrameworkApp.h"
#include "ControlBase/Control.h"
#include "ControlBase/RootWindow.h"
#include "Diagnostics/DebugTracer.h"
#include "Include/Assert.h"
#include "Renderer/Renderer.h"
#include "Utilities/Computation/MathUtils.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace NX {

namespace control_geometry {

RectD LocalBounds(const RectD& rect)
{
    return RectD(0, 0, rect.width, rect.height);
}

} // namespace control_geometry

// ---------------------------------------------------------------------------------------------
// Rectangle and layout

NXRESULT LControl::SetBounds(const RectD& rect)
{
    if (rect == mRect)
        return 1;
    RCPtr<LControl> self = Self();
    SaveRootBounds();
    const bool sizeChanged = rect.width != mRect.width || rect.height != mRect.height;
    Invalidate();
    if (mUnclippedCount > 0)
        InvalidateUnclipped();
    mRect = rect;
    for (int i = 0; i < mLooks.GetCount(); ++i)
        if (mLooks[i])
            mLooks[i]->SetSize(static_cast<int>(rect.width), static_cast<int>(rect.height));
    if (sizeChanged && !mInSetBounds) {
        mInSetBounds = true;
        for (int i = 0; i < mChildren.GetCount(); ++i)
            mChildren.GetAt(i)->Relayout();
        Relayout();
        mInSetBounds = false;
    }
    if (mParent) {
        const int index = mParent->mChildren.IndexOf(this);
        if (index < 0)
            ReportAssertion(kControlUnit, 574);
        for (int i = index + 1; index >= 0 && i < mParent->mChildren.GetCount(); ++i)
            if (mParent->mChildren.GetAt(i)->Relayout() != 1)
                break;
        mParent->OnChildLayoutChanged(self);
        mParent->OnChildBoundsChanged(self);
    } else if (RCPtr<LRootWindow> window = mRootWindow) {
        window->SetBounds(ToRectI(rect));
    }
    if ((rect.width <= 0 || rect.height <= 0) && (mHasFocus || mContainsFocus) && mParent)
        mParent->SetFocus(true);
    Invalidate();
    if (mUnclippedCount > 0)
        InvalidateUnclipped();
    UpdateOffscreenSurface();
    OnRectChanged();
    return NX_OK;
}

NXRESULT LControl::Relayout()
{
    if (!mLayout) {
        ReportAssertion(kControlUnit, 4385);
        return NX_E_FAIL;
    }
    RectD computed;
    if (!mParent) {
        RCPtr<LRootWindow> window = mRootWindow;
        if (!window)
            if (LFrameworkApp* app = LFrameworkApp::GetCurrent())
                window = app->GetRootWindow(0);
        if (!window)
            return NX_E_FAIL;
        const PointI client = window->GetClientSize();
        if (CalcRectangle(mLayout, RCPtr<LControl>(), RectD(0, 0, client.x, client.y),
                          PointD(client.x, client.y), PointD(), computed) < 0)
            ReportAssertion(kControlUnit, 4420);
    } else if (CalcRectangle(mLayout, mParent, RectD(), PointD(), PointD(), computed) < 0) {
        ReportAssertion(kControlUnit, 4427);
    }
    PointD position = computed.GetOrigin();
    PointD size = computed.GetSize();
    if (ApplyMinSize(position, size) < 0)
        ReportAssertion(kControlUnit, 4440);
    if (ApplyMaxSize(position, size) < 0)
        ReportAssertion(kControlUnit, 4441);
    RectD rect(position, size);
    rect.Normalize();
    return SetBounds(rect);
}

void LControl::SetScrollOffset(const PointD& offset)
{
    const PointD rounded(MathUtils::RoundHalfAway(offset.x), MathUtils::RoundHalfAway(offset.y));
    if (rounded.x == mScrollOffset.x && rounded.y == mScrollOffset.y)
        return;
    RCPtr<LControl> self = Self();
    mInSetScrollOffset = true;
    InvalidateUnclipped();
    const PointD old = mScrollOffset;
    mScrollOffset = rounded;
    for (int i = 0; i < mChildren.GetCount(); ++i)
        mChildren.GetAt(i)->OnParentScrolled(old, rounded);
    Invalidate();
    ScrollOffscreenSurface();
    Send("NID_SCROLL_OFFSET_CHANGE");
    CheckHoverUnderPointer();
    mInSetScrollOffset = false;
}

void LControl::CheckHoverUnderPointer()
{
    RCPtr<LRootWindow> window = GetRootWindow();
    if (!window || !window->GetOSServices() || !window->IsOSWindowActive())
        return;
    const PointI mouse = window->GetMousePosition();
    RectD visible(GetRectInRootWindow(), mRect.GetSize());
    if (!visible.Contains(ToPointD(mouse)))
        return;
    PointI out;
    window->ControlFromPoint(mouse, out, true);
}

void LControl::SetScrollOffsetOnAxis(int axis, double value)
{
    PointD offset = mScrollOffset;
    (axis == 0 ? offset.x : offset.y) = value;
    SetScrollOffset(offset);
}

void LControl::OnParentScrolled(const PointD&, const PointD&)
{
    if (IsDocked(kDockedEither))
        Relayout();
}

void LControl::AdjustUnclippedChain(int delta)
{
    for (LControl* c = mParent.Get(); c; c = c->mParent.Get())
        c->mUnclippedCount += delta;
}

bool LControl::SetClipped(bool clipped)
{
    if (!mLayout || mLayout->ClipToParent == clipped)
        return clipped;
    if (clipped) {
        if (mParent)
            Invalidate();
        mLayout->ClipToParent = true;
        if (mParent) {
            mParent->mChildren.Touch();
            AdjustUnclippedChain(-1);
        }
    } else {
        mLayout->ClipToParent = false;
        if (mParent) {
            mParent->mChildren.Touch();
            AdjustUnclippedChain(1);
        }
        Invalidate();
    }
    return clipped;
}

bool LControl::IsDocked(int kind) const
{
    if (!mLayout)
        return false;
    const bool x = mLayout->XIsDocked;
    const bool y = mLayout->YIsDocked;
    switch (kind) {
    case kDockedX: return x;
    case kDockedY: return y;
    case kDockedOne: return x != y;
    case kDockedBoth: return x && y;
    case kDockedEither: return x || y;
    default: ReportAssertion(kControlHeader, 528); return false;
    }
}

NXRESULT LControl::GetAxisLayout(int axis, LayoutPositionEntry& position,
                                 LayoutSizeEntry& size) const
{
    if (!mLayout)
        return NX_E_FAIL;
    return mLayout->GetAxisLayout(axis, position, size);
}

NXRESULT LControl::ApplyLayoutAxis(int axis, const LayoutPositionEntry& position,
                                   const LayoutSizeEntry& size)
{
    if (!mLayout)
        return NX_E_FAIL;
    if (mLayout->IsDocked(axis) != position.docked && mParent)
        mParent->mChildren.Touch();
    const NXRESULT written = mLayout->SetAxisLayout(axis, position, size);
    if (written < 0)
        return written;
    Relayout();
    LayoutPositionEntry readPosition;
    LayoutSizeEntry readSize;
    mLayout->GetAxisLayout(axis, readPosition, readSize);
    return (readPosition != position || readSize != size) ? 1 : 0;
}

NXRESULT LControl::SetLayoutAxes(const LayoutPositionEntry& xPosition, const LayoutSizeEntry& xSize,
                                 const LayoutPositionEntry& yPosition, const LayoutSizeEntry& ySize)
{
    const NXRESULT x = ApplyLayoutAxis(0, xPosition, xSize);
    const NXRESULT y = ApplyLayoutAxis(1, yPosition, ySize);
    return (x != 0 || y != 0) ? 1 : 0;
}

NXRESULT LControl::SetAxisLimits(int axis, const LayoutLimitEntry& minimum,
                                 const LayoutLimitEntry& maximum)
{
    if (!mLayout)
        return NX_E_FAIL;
    const NXRESULT written = mLayout->SetAxisLimits(axis, minimum, maximum);
    if (written < 0)
        return written;
    Relayout();
    LayoutLimitEntry readMin, readMax;
    mLayout->GetAxisLimits(axis, readMin, readMax);
    return (readMin != minimum || readMax != maximum) ? 1 : 0;
}

PointD LControl::GetNaturalSize()
{
    PointD natural;
    if (!mLayout)
        return natural;
    for (int axis = 0; axis < 2; ++axis) {
        LayoutPositionEntry position;
        LayoutSizeEntry previous;
        mLayout->GetAxisLayout(axis, position, previous);
        LayoutSizeEntry self;
        self.reference = kSizeSelf;
        self.abs = 0.0;
        ApplyLayoutAxis(axis, position, self);
        (axis == 0 ? natural.x : natural.y) = axis == 0 ? mRect.width : mRect.height;
        ApplyLayoutAxis(axis, position, previous);
    }
    return natural;
}

PointD LControl::GetMaximumSize()
{
    PointD maximum;
    if (!mLayout)
        return maximum;
    for (int axis = 0; axis < 2; ++axis) {
        const LayoutLimitEntry& entry = mLayout->MaxSize(axis);
        if (entry.reference != kLimitSelf) {
            ReportAssertion(kControlUnit, axis == 0 ? 5065 : 5076);
            continue;
        }
        (axis == 0 ? maximum.x : maximum.y) = entry.abs;
    }
    return maximum;
}

RectD LControl::GetContentRect()
{
    const RCPtr<LLook> look = GetLook(-1);
    if (!look)
        return control_geometry::LocalBounds(mRect);
    RectD content = ToRectD(look->GetContentRect());
    content.Offset(PointD(look->GetRect().x, look->GetRect().y));
    return content;
}

RectD LControl::GetLookRect(int index)
{
    if (mLooks.GetCount() == 0)
        return control_geometry::LocalBounds(mRect);
    const RCPtr<LLook> look = GetLook(index);
    if (!look)
        return control_geometry::LocalBounds(mRect);
    const RectI& r = look->GetRect();
    return RectD(MathUtils::SafeCastToDouble(static_cast<double>(r.x)),
                 MathUtils::SafeCastToDouble(static_cast<double>(r.y)),
                 MathUtils::SafeCastToDouble(static_cast<double>(r.width)),
                 MathUtils::SafeCastToDouble(static_cast<double>(r.height)));
}

PointD LControl::GetRectInParent() const
{
    if (!mParent)
        return mRect.GetOrigin();
    const PointD client = mParent->GetLookRect(-1).GetOrigin();
    return PointD(mRect.x - mParent->mScrollOffset.x + client.x,
                  mRect.y - mParent->mScrollOffset.y + client.y);
}

PointD LControl::GetRectInRootWindow() const
{
    PointD origin = mRect.GetOrigin();
    for (LControl* a = mParent.Get(); a; a = a->mParent.Get()) {
        const PointD client = a->GetLookRect(-1).GetOrigin();
        origin.x += client.x - a->mScrollOffset.x + a->mRect.x;
        origin.y += client.y - a->mScrollOffset.y + a->mRect.y;
    }
    return origin;
}

PointD LControl::MapPointTo(const LControl* other, const PointD& point) const
{
    const PointD mine = GetRectInRootWindow();
    const PointD theirs = other ? other->GetRectInRootWindow() : PointD();
    return PointD(point.x + mine.x - theirs.x, point.y + mine.y - theirs.y);
}

// ---------------------------------------------------------------------------------------------
// Hit tests

bool LControl::ContainsPoint(const PointD& point) const
{
    return mRect.x <= point.x && point.x < mRect.x + mRect.width && mRect.y <= point.y &&
           point.y < mRect.y + mRect.height;
}

uint32_t LControl::GetLookPixel(const PointD& point, int look)
{
    const RCPtr<LLook> entry = (look >= 0 && look < mLooks.GetCount()) ? mLooks[look] : nullptr;
    return entry ? entry->GetColorAt(point) : 0xffffff;
}

bool LControl::IsTransparentAt(const PointD& point)
{
    for (int i = 0; i < mLooks.GetCount(); ++i)
        if (mLooks[i] && GetLookWeight(i) > 0.0f && GetLookPixel(point, i) >= 0x1000000)
            return false;
    return true;
}

int LControl::GetEffectiveZOrder() const
{
    int depth = INT_MIN;
    for (const LControl* c = this; c; c = c->mParent.Get())
        if (c->mLayout && !c->mLayout->ClipToParent)
            depth = std::max(depth, c->mLayout->Z_Order);
    return depth;
}

RCPtr<LControl> LControl::ControlAtPoint(const PointD& point, bool includeClipped, PointD& outPoint,
                                         int& outDepth)
{
    outPoint = PointD();
    if (mInterceptsPresses)
        mPressChild = nullptr;
    if (!IsVisible(false))
        return RCPtr<LControl>();
    const bool inside = ContainsPoint(point);
    const PointD local(point.x - mRect.x, point.y - mRect.y);
    const int myDepth = GetEffectiveZOrder();
    RCPtr<LControl> candidate;
    int candidateDepth = INT_MIN;
    PointD candidatePoint;

    if ((inside || mUnclippedCount > 0) && mChildren.GetCount() > 0) {
        std::vector<RectD> areas;
        for (int i = 0; i < mLooks.GetCount(); ++i)
            if (GetLookWeight(i) > 0.0f)
                areas.push_back(GetLookRect(i));
        if (areas.empty())
            areas.push_back(control_geometry::LocalBounds(mRect));
        for (const RectD& lookArea : areas) {
            RectD content = GetContentRect();
            if (mLooks.GetCount() > 0)
                content.Offset(
                    PointD(lookArea.x - GetLookRect(-1).x, lookArea.y - GetLookRect(-1).y));
            const bool inContent = content.Contains(local);
            for (int z = mChildren.GetCount() - 1; z >= 0; --z) {
                const RCPtr<LControl> child = mChildren.GetAt(z, kZOrder);
                const bool dockedBoth = child->IsDocked(kDockedBoth);
                const bool tryClipped = inside && includeClipped && (inContent || dockedBoth);
                const bool tryIt = (!candidate && (tryClipped || myDepth != INT_MIN)) ||
                                   !child->IsClipped() || child->mUnclippedCount > 0;
                if (!tryIt)
                    continue;
                PointD childPoint(local.x - content.x, local.y - content.y);
                if (!dockedBoth) {
                    childPoint.x += mScrollOffset.x;
                    childPoint.y += mScrollOffset.y;
                }
                PointD found;
                int depth = INT_MIN;
                RCPtr<LControl> hit =
                    child->ControlAtPoint(childPoint, inside && includeClipped, found, depth);
                if (hit && (!candidate || depth > candidateDepth)) {
                    candidate = hit;
                    candidateDepth = depth;
                    candidatePoint = found;
                }
            }
        }
    }
    if (candidate) {
        if (!mInterceptsPresses) {
            outPoint = candidatePoint;
            outDepth = candidateDepth;
            return candidate;
        }
        mPressChild = candidate;
        mPressDepth = candidateDepth;
        mPressChildPoint = ToPointI(candidatePoint);
    }

    bool insideParentContent = true;
    if (mParent && IsClipped() && !IsDocked(kDockedBoth)) {
        const RectD parentContent = mParent->GetContentRect();
        const RectD area(mParent->mScrollOffset.x, mParent->mScrollOffset.y, parentContent.width,
                         parentContent.height);
        insideParentContent = area.Contains(point);
    }
    const bool depthOk = (myDepth != INT_MIN && (!candidate || myDepth > candidateDepth)) ||
                         (myDepth == INT_MIN && includeClipped);
    if (inside && !mHitTestExcluded && insideParentContent && depthOk && !IsTransparentAt(local)) {
        outPoint = local;
        outDepth = myDepth;
        return Self();
    }
    if (candidate) {
        outPoint = candidatePoint;
        outDepth = candidateDepth;
    }
    return candidate;
}

RCPtr<LControl> LControl::ChildAtPoint(const PointD& point)
{
    for (int i = mChildren.GetCount() - 1; i >= 0; --i) {
        const RCPtr<LControl> child = mChildren.GetAt(i);
        const PointD local(point.x - child->mRect.x, point.y - child->mRect.y);
        if (child->ContainsPoint(point) && !child->IsTransparentAt(local))
            return child;
    }
    return RCPtr<LControl>();
}

HitTestExclusionGuard::HitTestExclusionGuard(const RCPtr<LControl>& control) : mControl(control)
{
    if (!mControl)
        ReportAssertion(kControlHeader, 1885);
    else
        mControl->SetHitTestExcluded(true);
}

HitTestExclusionGuard::~HitTestExclusionGuard()
{
    if (!mControl)
        ReportAssertion(kControlHeader, 1893);
    else
        mControl->SetHitTestExcluded(false);
}

// ---------------------------------------------------------------------------------------------
// Invalidation

NXRESULT LControl::Invalidate()
{
    return InvalidateRect(control_geometry::LocalBounds(mRect), IsClipped());
}

NXRESULT LControl::InvalidateRect(const RectD& rect, bool clip)
{
    return InvalidateInParent(rect, clip, rect);
}

NXRESULT LControl::InvalidateInParent(const RectD& rect, bool clip, const RectD&)
{
    if (mOffscreen && !mSavedBoundsValid && !mInSetScrollOffset) {
        RectD dirty = rect;
        dirty.Offset(mScrollOffset);
        mSurfaceDirty.AddRect(EdgeRect::FromRect(dirty));
    }
    if (!IsVisible(false))
        return 1;
    RectD area = rect;
    if (clip && IsClipped() && !area.Intersect(control_geometry::LocalBounds(mRect)))
        return 1;
    if (mParent) {
        area.Offset(GetRectInParent());
        return mParent->InvalidateInParent(area, clip, area);
    }
    RCPtr<LRootWindow> window = mRootWindow;
    if (!window)
        return NX_OK;
    area.Offset(mRect.GetOrigin());
    const RectI r = ToRectI(area);
    window->InvalidateRect(r.x, r.y, r.width, r.height);
    return NX_OK;
}

void LControl::AddUnclippedDescendants(RCPtrArray<LControl, 1, 0>& out)
{
    for (int i = 0; i < mChildren.GetCount(); ++i) {
        const RCPtr<LControl>& child = mChildren.GetAt(i);
        if (!child->IsClipped())
            out.Add(child);
        if (child->mUnclippedCount > 0)
            child->AddUnclippedDescendants(out);
    }
}

void LControl::InvalidateUnclipped()
{
    if (mUnclippedCount < 1) {
        if (!IsClipped())
            Invalidate();
        return;
    }
    RCPtrArray<LControl, 1, 0> unclipped;
    AddUnclippedDescendants(unclipped);
    for (int i = 0; i < unclipped.GetCount(); ++i)
        unclipped[i]->Invalidate();
}

// ---------------------------------------------------------------------------------------------
// Painting

NXRESULT LControl::Paint(const RCPtr<LRenderer>& renderer, const RgnLight& dirty,
                         RCPtrArray<LControl, 1, 0>& overlays, int pass)
{
    if ((pass == 0) != IsClipped()) {
        ReportAssertion(kControlUnit, 3405);
        return NX_E_INVALIDARG;
    }
    if (!IsVisible(false))
        return NX_OK;
    RectD area = mRect;
    if (pass == 0 && !area.Intersect(renderer->GetClipRect())) {
        if (mUnclippedCount > 0)
            AddUnclippedDescendants(overlays);
        return NX_OK;
    }
    RectD device = area;
    device.Offset(renderer->GetTranslation());
    const float outerOpacity = renderer->GetOpacity();
    renderer->PushRelativeState(mRect.GetOrigin(), area);
    renderer->SetOpacity(outerOpacity * mOpacity);
    if (!dirty.Intersects(device)) {
        if (mUnclippedCount > 0)
            AddUnclippedDescendants(overlays);
        renderer->SetOpacity(outerOpacity);
        renderer->PopState();
        return NX_OK;
    }
    if (static_cast<size_t>(mLooks.GetCount()) != mLookWeights.size())
        ReportAssertion(kControlUnit, 3480);
    const float base = renderer->GetOpacity();
    for (int pass2 = 0; pass2 < 2; ++pass2)
        for (int i = 0; i < mLooks.GetCount(); ++i) {
            const float weight = GetLookWeight(i);
            if (!mLooks[i] || weight <= 0.0f)
                continue;
            renderer->SetOpacity(base * weight);
            if (pass2 == 0)
                mLooks[i]->PaintFirstPass(renderer, dirty);
            else
                mLooks[i]->PaintSecondPass(renderer, dirty);
        }
    renderer->SetOpacity(base);
    const RectD clip = renderer->GetClipRect();
    const PointD translation = renderer->GetTranslation();
    auto forEachDirty = [&](const std::function<void(const RectD&)>& fn) {
        for (const EdgeRect& r : dirty.GetRects()) {
            RectD local = r.ToRect();
            local.Offset(PointD(-translation.x, -translation.y));
            if (local.Intersect(clip))
                fn(local);
        }
    };
    forEachDirty([&](const RectD& r) { PaintContent(renderer, r); });

    bool paintedChildren = false;
    for (int i = 0; i < mLooks.GetCount(); ++i) {
        const float weight = GetLookWeight(i);
        if (weight <= 0.0f)
            continue;
        renderer->SetOpacity(base * weight);
        if (mLooks[i])
            mLooks[i]->PaintContent(renderer, dirty, mLooksFollowScroll ? mScrollOffset : PointD());
        if (mChildren.GetCount() > 0) {
            RectD content = ToRectD(mLooks[i] ? mLooks[i]->GetContentRect()
                                              : RectI(0, 0, static_cast<int>(mRect.width),
                                                      static_cast<int>(mRect.height)));
            if (mLooks[i])
                content.Offset(PointD(mLooks[i]->GetRect().x, mLooks[i]->GetRect().y));
            PaintChildren(renderer, dirty, overlays, content);
            paintedChildren = true;
        }
    }
    renderer->SetOpacity(base);
    // Without an active look the children fill the control's whole area.
    if (!paintedChildren && mChildren.GetCount() > 0 && GetActiveLookIndex() < 0)
        PaintChildren(renderer, dirty, overlays, control_geometry::LocalBounds(mRect));
    forEachDirty([&](const RectD& r) { PaintOverlay(renderer, r); });
    for (int i = 0; i < mChildren.GetCount(); ++i) {
        const RCPtr<LControl>& child = mChildren.GetAt(i);
        if (!child->IsClipped() && child->IsVisible(false))
            overlays.Add(child);
    }
    renderer->SetOpacity(outerOpacity);
    renderer->PopState();
    return NX_OK;
}

void LControl::PaintChildren(const RCPtr<LRenderer>& renderer, const RgnLight& dirty,
                             RCPtrArray<LControl, 1, 0>& overlays, const RectD& contentArea)
{
    for (int z = 0; z < mChildren.GetCount(); ++z) {
        const RCPtr<LControl> child = mChildren.GetAt(z, kZOrder);
        if (!child->IsClipped())
            break; // unclipped children are painted above the tree
        const bool dockedBoth = child->IsDocked(kDockedBoth);
        PointD offset = contentArea.GetOrigin();
        if (!dockedBoth)
            offset -= mScrollOffset;
        renderer->PushRelativeState(offset, contentArea);
        const RectD clip = renderer->GetClipRect();
        if (child->mRect.Overlaps(clip))
            child->Paint(renderer, dirty, overlays, 0);
        else if (child->mUnclippedCount > 0)
            child->AddUnclippedDescendants(overlays);
        renderer->PopState();
    }
}

NXRESULT LControl::EnableOffscreen(bool enable)
{
    if (!enable) {
        mOffscreen = false;
        mSurface = nullptr;
        Invalidate();
        return NX_OK;
    }
    if (mSurface)
        return NX_OK;
    RCPtr<LRootWindow> window = GetRootWindow();
    if (!window || !window->GetRenderer())
        return NX_E_FAIL;
    RCPtr<LRenderContextInfo> surface;
    const NXRESULT result = window->GetRenderer()->CreateSurface(PointD(128, 128), surface);
    if (result < 0)
        return result;
    const RectD needed = GetScrolledContentRect(RCPtr<LControl>());
    if (!SurfaceFits(needed))
        return NX_E_FAIL;
    mSurface = surface;
    mOffscreen = true;
    mSurfaceRect = needed;
    mSurface->SetBounds(needed);
    mSurfaceDirty.Clear();
    mSurfaceDirty.AddRect(EdgeRect::FromRect(needed));
    Invalidate();
    return NX_OK;
}

bool LControl::SurfaceFits(const RectD& needed)
{
    RCPtr<LRootWindow> window = GetRootWindow();
    const PointD maximum = window && window->GetRenderer()
                               ? window->GetRenderer()->GetMaxSurfaceSize()
                               : PointD(4096, 4096);
    return needed.width <= maximum.x && needed.height <= maximum.y;
}

void LControl::RebuildOffscreenSurface()
{
    if (!mOffscreen) {
        ReportAssertion(kControlUnit, 5857);
        return;
    }
    if (!mSurface) {
        ReportAssertion(kControlUnit, 5858);
        return;
    }
    const RectD needed = GetScrolledContentRect(RCPtr<LControl>());
    if (!SurfaceFits(needed)) {
        DebugTracer::GetInstance().TraceLine(
            1, "Needed offscreen surface size is larger than max size renderer supports.");
        DebugTracer::GetInstance().TraceLine(
            1, "Offscreen rendering will be shut off for the control \"%s\"",
            mName.GetString());
        mOffscreen = false;
        mSurface = nullptr;
        return;
    }
    mSurfaceRect = needed;
    mSurface->SetBounds(needed);
    mSurfaceDirty.Clear();
    mSurfaceDirty.AddRect(EdgeRect::FromRect(needed));
}

void LControl::RefreshOffscreenSurface()
{
    if (!mOffscreen) {
        ReportAssertion(kControlUnit, 5917);
        return;
    }
    RebuildOffscreenSurface();
}

void LControl::SaveRootBounds()
{
    mSavedRootBounds = RectD(GetRectInRootWindow(), GetContentRect().GetSize());
    mSavedBoundsValid = true;
}

void LControl::UpdateOffscreenSurface()
{
    mSavedBoundsValid = false;
    if (!mOffscreen)
        return;
    const RectD current(GetRectInRootWindow(), GetContentRect().GetSize());
    if (current != mSavedRootBounds)
        RebuildOffscreenSurface();
}

void LControl::OnChildBoundsChanged(const RCPtr<LControl>& child)
{
    if (!mOffscreen || !child)
        return;
    if (child->IsDocked(kDockedEither) || (!mSavedBoundsValid && !mInSetScrollOffset)) {
        RectD r = child->mRect;
        r.Offset(PointD(-mScrollOffset.x, -mScrollOffset.y));
        mSurfaceDirty.AddRect(EdgeRect::FromRect(r));
    }
}

RectD LControl::GetScrolledContentRect(const RCPtr<LControl>&)
{
    const RectD content = GetContentRect();
    return RectD(mScrollOffset.x, mScrollOffset.y, content.width, content.height);
}

// ---------------------------------------------------------------------------------------------
// Looks

int LControl::AddLook(const RCPtr<LLook>& look)
{
    if (static_cast<size_t>(mLooks.GetCount()) != mLookWeights.size())
        ReportAssertion(kControlHeader, 1048);
    mLooks.Add(look);
    mLookWeights.push_back(0.0f);
    return mLooks.GetCount() - 1;
}

NXRESULT LControl::SetLookWeight(int index, bool exclusive, float weight)
{
    if (index < 0 || static_cast<size_t>(index) >= mLookWeights.size()) {
        ReportAssertion(kControlUnit, 4287);
        return NX_E_INVALIDARG;
    }
    bool changed = false;
    if (weight < 0.0f || weight > 1.0f) {
        ReportAssertion(kControlUnit, 4292);
    } else if (mLookWeights[static_cast<size_t>(index)] != weight) {
        mLookWeights[static_cast<size_t>(index)] = weight;
        changed = true;
    }
    if (exclusive)
        for (size_t i = 0; i < mLookWeights.size(); ++i)
            if (static_cast<int>(i) != index && mLookWeights[i] != 0.0f) {
                mLookWeights[i] = 0.0f;
                changed = true;
            }
    if (changed)
        Invalidate();
    return NX_OK;
}

float LControl::GetLookWeight(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= mLookWeights.size()) {
        ReportAssertion(kControlHeader, 999);
        return 0.0f;
    }
    return mLookWeights[static_cast<size_t>(index)];
}

RCPtr<LLook> LControl::GetLook(int index) const
{
    if (mLooks.GetCount() == 0) {
        ReportAssertion(kControlUnit, 4237);
        return RCPtr<LLook>();
    }
    if (index >= 0 && index < mLooks.GetCount())
        return mLooks[index];
    for (int i = 0; i < mLooks.GetCount(); ++i)
        if (mLooks[i] && mLookWeights[static_cast<size_t>(i)] > 0.0f)
            return mLooks[i];
    for (int i = 0; i < mLooks.GetCount(); ++i)
        if (mLooks[i])
            return mLooks[i];
    return RCPtr<LLook>();
}

int LControl::GetActiveLookIndex() const
{
    for (int i = 0; i < mLooks.GetCount(); ++i)
        if (mLooks[i] && mLookWeights[static_cast<size_t>(i)] > 0.0f)
            return i;
    return -1;
}

bool LControl::HasLook(int index) const
{
    return index >= 0 && index < static_cast<int>(GetLookCount()) && mLooks[index];
}

uint32_t LControl::GetLookCount() const
{
    if (static_cast<size_t>(mLooks.GetCount()) != mLookWeights.size())
        ReportAssertion(kControlHeader, 988);
    return static_cast<uint32_t>(mLooks.GetCount());
}

NXRESULT LControl::SetLookBitmap(const RCPtr<LBitmap>& bitmap, int mode, int index, int value)
{
    if (index < 0 || index >= mLooks.GetCount()) {
        ReportAssertion(kControlUnit, 4807);
        return NX_E_INVALIDARG;
    }
    if (!mLooks[index])
        return NX_E_FAIL;
    const int result = mLooks[index]->SetBitmap(bitmap, mode, value);
    if (index == GetActiveLookIndex() && result != 1)
        Invalidate();
    return NX_OK;
}

NXRESULT LControl::SetBitmapAllLooks(const RCPtr<LBitmap>& bitmap, int mode, int value)
{
    NXRESULT first = NX_OK;
    for (int i = 0; i < mLooks.GetCount(); ++i) {
        const NXRESULT result = SetLookBitmap(bitmap, mode, i, value);
        if (result < 0 && first >= 0)
            first = result;
    }
    return first;
}

String LControl::GetLookText(int index) const
{
    if (!HasLook(index))
        return String();
    const LFontText* text = mLooks[index]->GetFontText();
    return text ? text->GetText() : String();
}

NXRESULT LControl::SetLookObject(const RCPtr<LLook>& look, int index)
{
    if (index < 0 || index >= mLooks.GetCount()) {
        ReportAssertion(kControlUnit, 4807);
        return NX_E_INVALIDARG;
    }
    if (look) {
        look->SetSize(static_cast<int>(mRect.width), static_cast<int>(mRect.height));
        if (mFont)
            look->SetFont(mFont);
        look->SetText(mText);
    }
    *mLooks.GetPointerAt(index) = look;
    if (mLookWeights[static_cast<size_t>(index)] > 0.0f)
        Invalidate();
    return NX_OK;
}

NXRESULT LControl::SetLookRegion(int index, const RgnLight& region)
{
    if (!HasLook(index))
        return NX_E_INVALIDARG;
    mLooks[index]->GetUpdateRegion() = region;
    Invalidate();
    return NX_OK;
}

NXRESULT LControl::ClearLookRegion(int index)
{
    if (!HasLook(index))
        return NX_E_INVALIDARG;
    mLooks[index]->GetUpdateRegion().Clear();
    return NX_OK;
}

NXRESULT LControl::CopyLookRegion(int from, int to)
{
    if (!HasLook(from) || !HasLook(to))
        return NX_E_INVALIDARG;
    mLooks[to]->GetUpdateRegion() = mLooks[from]->GetUpdateRegion();
    Invalidate();
    return NX_OK;
}

// ---------------------------------------------------------------------------------------------
// Text and font

int LControl::SetText(const String& text, bool relayout)
{
    if (text == mText)
        return 0;
    if (!mParent)
        if (RCPtr<LRootWindow> window = mRootWindow)
            window->SetTitle(text);
    mText = text;
    for (int i = mLooks.GetCount() - 1; i >= 0; --i)
        if (mLooks[i])
            mLooks[i]->SetText(text);
    if (relayout && mLayout) {
        for (int axis = 0; axis < 2; ++axis)
            if (mLayout->TextOverflow(axis) != kOverflowClip &&
                mLayout->MinSize(axis).reference == kLimitSelf) {
                Relayout();
                break;
            }
    }
    Invalidate();
    return 1;
}

bool LControl::IsTextTruncated() const
{
    const RCPtr<LLook> look = mLooks.GetCount() > 0 ? GetLook(-1) : RCPtr<LLook>();
    if (!look) {
        ReportAssertion(kControlUnit, 492);
        return false;
    }
    RectD area;
    const double defaultRoom = 0.0;
    const double room = look->GetTextRect(area) ? area.width : defaultRoom;
    const LFontText* text = look->GetFontText();
    if (text && text->HasLines()) {
        const std::vector<String>& lines = text->GetLines(static_cast<int>(room));
        if (lines.empty()) {
            ReportAssertion("_Build/../Utilities/Graphics/FontText", 158);
            return defaultRoom > room;
        }
        LFontText first;
        first.SetFont(text->GetFont());
        first.SetText(lines.front());
        return first.GetNaturalWidth() > room;
    }
    return mText.IsEmpty() ? room < 0 : true;
}

NXRESULT LControl::SetFont(const RCPtr<LFont>& font)
{
    if (!font)
        return NX_E_INVALIDARG;
    for (int i = 0; i < mLooks.GetCount(); ++i)
        if (mLooks[i])
            mLooks[i]->SetFont(font);
    if (mFont && mFont->Equals(*font))
        return 1;
    mFont = font;
    mFontNameFromParent = mFontSizeFromParent = mFontStyleFromParent = false;
    OnFontChanged();
    for (int i = 0; i < mChildren.GetCount(); ++i)
        mChildren.GetAt(i)->OnParentFontChanged();
    Relayout();
    Invalidate();
    return NX_OK;
}

NXRESULT LControl::SetFontByName(const String& name, int style, bool sizeRelative, float size)
{
    RCPtr<LFont> base;
    if (mUseParentFont && mParent)
        base = mParent->mFont;
    if (!base)
        if (LFrameworkApp* app = LFrameworkApp::GetCurrent())
            base = app->GetDefaultFont();
    if (!base)
        base = LFont::GetFont(String(), 0, 14.0f);
    const bool nameFromBase = name.IsEmpty();
    const bool styleFromBase = style == -1;
    const bool sizeFromBase = size <= 0.0f || sizeRelative;
    const String useName = nameFromBase ? base->GetName() : name;
    const int useStyle = styleFromBase ? base->GetStyle() : style;
    float useSize = size <= 0.0f ? base->GetSize() : size;
    if (sizeRelative)
        useSize = base->GetSize() * (size <= 0.0f ? 1.0f : size);
    const RCPtr<LFont> font =
        (useName == base->GetName() && useStyle == base->GetStyle() && useSize == base->GetSize())
            ? base
            : LFont::GetFont(useName, useStyle, useSize);
    if (!font)
        return NX_E_FAIL;
    const NXRESULT result = SetFont(font);
    mFontNameFromParent = nameFromBase;
    mFontStyleFromParent = styleFromBase;
    mFontSizeFromParent = sizeFromBase;
    mFontSizeRelative = sizeRelative;
    mFontSizeFactor = sizeRelative ? (size <= 0.0f ? 1.0f : size) : 1.0f;
    return result;
}

void LControl::OnParentFontChanged()
{
    if (!mUseParentFont || !(mFontNameFromParent || mFontSizeFromParent || mFontStyleFromParent) ||
        !mFont)
        return;
    SetFontByName(mFontNameFromParent ? String() : mFont->GetName(),
                  mFontStyleFromParent ? -1 : mFont->GetStyle(), mFontSizeRelative,
                  mFontSizeRelative ? mFontSizeFactor
                                    : (mFontSizeFromParent ? 0.0f : mFont->GetSize()));
}

} // namespace NX
