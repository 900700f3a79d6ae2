// The layout calculation: a control's rectangle from its position and size rules, then its
// minimum rules (with growth to fit its text) and its maximum rules.
#include "ControlBase/Control.h"
#include "Include/Assert.h"
#include "Utilities/Computation/MathUtils.h"

#include <cmath>

namespace NX {

namespace calc_rectangle {

const char* const kCalcRectangleUnit = "ControlBase/CalcRectangle";

double Round(double v)
{
    return MathUtils::RoundHalfAway(v);
}

double Axis(const PointD& p, int axis)
{
    return axis == 0 ? p.x : p.y;
}

double& Axis(PointD& p, int axis)
{
    return axis == 0 ? p.x : p.y;
}

double Start(const RectD& r, int axis)
{
    return axis == 0 ? r.x : r.y;
}

double Length(const RectD& r, int axis)
{
    return axis == 0 ? r.width : r.height;
}

// The sibling named by a reference, with its start (moved back by the scroll offset when docked)
// and length on the axis; false when it is missing.
bool SiblingOnAxis(const RCPtr<LControl>& parent, const String& name, int axis,
                   const PointD& scroll, double& start, double& length)
{
    const RCPtr<LControl> sibling = parent->FindChild(name);
    if (!sibling)
        return false;
    start = Start(sibling->GetRect(), axis);
    if (sibling->IsDocked(axis))
        start -= Axis(scroll, axis);
    length = Length(sibling->GetRect(), axis);
    return true;
}

// The reference rectangle of a limit that names a child of the control, or "Children".
RectD ReferenceRect(LControl& control, const LayoutLimitEntry& entry, int axis, double anchor,
                    const PointD& position, bool forMaximum)
{
    const RCPtr<LControl> named = control.FindChild(entry.name);
    auto moved = [&](const RCPtr<LControl>& child) {
        RectD r(child->GetRectInParent(), child->GetRect().GetSize());
        r.Offset(position);
        if (child->IsDocked(axis))
            (axis == 0 ? r.x : r.y) -= Axis(control.GetScrollOffset(), axis);
        return r;
    };
    if (named)
        return moved(named);
    if (!(entry.name == "Children") || control.GetChildCount() == 0)
        return RectD();
    const RCPtr<LControl> first = control.GetChild(0);
    if (forMaximum && first->IsDocked(LControl::kDockedBoth))
        return RectD();
    RectD r = moved(first);
    for (int i = control.GetChildCount() - 1; i >= 1; --i) {
        const RCPtr<LControl> child = control.GetChild(i);
        if (!forMaximum && !child->IsClipped())
            continue;
        const RectD c = moved(child);
        const double start = std::min(Start(r, axis), Start(c, axis));
        const double end =
            std::max(Start(r, axis) + Length(r, axis), Start(c, axis) + Length(c, axis));
        if (axis == 0) {
            r.x = start;
            r.width = end - start;
        } else {
            r.y = start;
            r.height = end - start;
        }
    }
    r.x = position.x - anchor * r.width;
    r.y = position.y - anchor * r.height;
    return r;
}

// The look border added for a "Children" reference: the control's size less the look's.
void AddLookBorder(LControl& control, const LayoutLimitEntry& entry, int axis, PointD& size,
                   int missingLookLine)
{
    const RCPtr<LLook> look = control.GetLookCount() > 0 ? control.GetLook(-1) : RCPtr<LLook>();
    if (!look) {
        ReportAssertion(kCalcRectangleUnit, missingLookLine);
        return;
    }
    if (!(entry.name == "Children"))
        return;
    const RectI& lookRect = look->GetRect();
    const double lookLength = MathUtils::SafeCastToDouble(
        static_cast<double>(axis == 0 ? lookRect.width : lookRect.height));
    Axis(size, axis) += Length(control.GetRect(), axis) - lookLength;
}

} // namespace calc_rectangle

using calc_rectangle::Axis;

NXRESULT CalcRectangle(const RCPtr<LLayoutDescriptor>& descriptor, const RCPtr<LControl>& parent,
                       const RectD& frameRect, const PointD& clientSize,
                       const PointD& referencePoint, RectD& out)
{
    if (!descriptor)
        return NX_E_INVALIDARG;
    RectD frame = frameRect;
    PointD client = clientSize;
    PointD scroll;
    if (parent) {
        const RectD parentClient = parent->GetLookRect(-1);
        frame = RectD(-parentClient.x, -parentClient.y, parent->GetRect().width,
                      parent->GetRect().height);
        client = parentClient.GetSize();
        scroll = parent->GetScrollOffset();
    }
    double start[2] = {0, 0};
    double length[2] = {0, 0};
    for (int axis = 0; axis < 2; ++axis) {
        const LayoutPositionEntry& position = descriptor->Position(axis);
        const LayoutSizeEntry& size = descriptor->Size(axis);
        const double anchor = position.anchor;
        double base = 0.0;
        double extent = 0.0;
        switch (position.reference) {
        case kPositionParent:
            base = calc_rectangle::Start(frame, axis);
            extent = calc_rectangle::Length(frame, axis);
            break;
        case kPositionClient:
            base = 0.0;
            extent = Axis(client, axis);
            break;
        default:
            if (position.reference != kPositionControl)
                ReportAssertion(calc_rectangle::kCalcRectangleUnit, 102);
            if (parent) {
                if (!calc_rectangle::SiblingOnAxis(parent, position.name, axis, scroll, base,
                                                   extent)) {
                    ReportAssertion(calc_rectangle::kCalcRectangleUnit, 108);
                    base = extent = 0.0;
                }
            } else {
                base = Axis(referencePoint, axis);
                extent = 0.0;
            }
        }
        const double pos = base + calc_rectangle::Round(position.rel * extent) + position.abs;
        double len = 0.0;
        if (size.reference == kSizeSelf) {
            len = size.abs;
            if (len < 0) {
                ReportAssertion(calc_rectangle::kCalcRectangleUnit, 140);
                len = 0.0;
            }
        } else {
            double origin = 0.0;
            double reference = 0.0;
            if (size.reference == kSizeParent) {
                origin = calc_rectangle::Start(frame, axis);
                reference = calc_rectangle::Length(frame, axis);
            } else if (size.reference == kSizeClient) {
                reference = Axis(client, axis);
            } else {
                if (size.reference != kSizeControl)
                    ReportAssertion(calc_rectangle::kCalcRectangleUnit, 159);
                if (parent) {
                    if (!calc_rectangle::SiblingOnAxis(parent, size.name, axis, scroll, origin,
                                                       reference)) {
                        ReportAssertion(calc_rectangle::kCalcRectangleUnit, 164);
                        origin = reference = 0.0;
                    }
                } else {
                    origin = Axis(referencePoint, axis);
                }
            }
            const double far = origin + calc_rectangle::Round(size.rel * reference) + size.abs;
            const double d = far - pos;
            if (d > 0 && anchor >= 0 && anchor < 1)
                len = d / (1 - anchor);
            else if (d < 0 && anchor > 0 && anchor <= 1)
                len = d / -anchor;
        }
        double s = pos - anchor * len;
        if (descriptor->IsDocked(axis))
            s += Axis(scroll, axis);
        start[axis] = s;
        length[axis] = len;
    }
    out.x = calc_rectangle::Round(start[0]);
    out.y = calc_rectangle::Round(start[1]);
    out.width = calc_rectangle::Round(start[0] + length[0]) - out.x;
    out.height = calc_rectangle::Round(start[1] + length[1]) - out.y;
    return NX_OK;
}

NXRESULT LControl::ApplyMinSize(PointD& position, PointD& size)
{
    if (!mLayout)
        return NX_OK;
    NXRESULT result = NX_OK;
    for (int axis = 0; axis < 2; ++axis) {
        const LayoutLimitEntry& entry = mLayout->MinSize(axis);
        const double anchor = mLayout->Position(axis).anchor;
        if (entry.reference == kLimitSelf) {
            double m = entry.abs;
            const int32_t overflow = mLayout->TextOverflow(axis);
            const RCPtr<LLook> look = mLooks.GetCount() > 0 ? GetLook(-1) : RCPtr<LLook>();
            LFontText* text = look ? look->GetFontText() : nullptr;
            if (overflow != kOverflowClip && text) {
                RectD area;
                const bool hasArea = look->GetTextRect(area);
                const float areaWidth = hasArea ? MathUtils::SafeCastToFloat(area.width) : 0.0f;
                const float areaHeight = hasArea ? MathUtils::SafeCastToFloat(area.height) : 0.0f;
                const RelativeRect& textRect = look->GetDescriptor()->textRect;
                if (axis == 0) {
                    if (overflow == kOverflowExpand) {
                        text->SetWrap(false);
                        const float missing =
                            std::ceil(static_cast<float>(text->GetNaturalWidth()) - areaWidth);
                        if (missing > 0) {
                            const float span = textRect.rightRel - textRect.leftRel;
                            const int grow = span != 0.0f
                                                 ? static_cast<int>(std::ceil(missing / span))
                                                 : static_cast<int>(missing);
                            if (size.x + grow > m)
                                m = size.x + grow;
                            const LayoutLimitEntry& maximum = mLayout->MaxSize(0);
                            if (maximum.reference == kLimitSelf && maximum.abs > 0 &&
                                maximum.abs < m) {
                                m = maximum.abs;
                                text->SetWrap(true);
                            }
                        }
                    } else if (overflow != kOverflowWrap) {
                        ReportAssertion(calc_rectangle::kCalcRectangleUnit, 305);
                    }
                } else {
                    const float missing = std::ceil(
                        static_cast<float>(text->GetHeightForWidth(static_cast<int>(size.x))) -
                        areaHeight);
                    if (missing > 0) {
                        const float span = textRect.bottomRel - textRect.topRel;
                        const int grow = span != 0.0f ? static_cast<int>(std::ceil(missing / span))
                                                      : static_cast<int>(missing);
                        if (size.y + grow > m)
                            m = size.y + grow;
                    }
                }
            }
            if (m > Axis(size, axis)) {
                const double old = Axis(size, axis);
                Axis(size, axis) = m;
                Axis(position, axis) -= calc_rectangle::Round((m - old) * anchor);
                if (result == NX_OK)
                    result = 1;
            }
            continue;
        }
        if (mChildren.GetCount() == 0)
            continue;
        const RectD r = calc_rectangle::ReferenceRect(*this, entry, axis, anchor, position, false);
        if (calc_rectangle::Length(r, axis) <= 0)
            continue;
        const double edge = calc_rectangle::Start(r, axis) +
                            entry.rel * calc_rectangle::Length(r, axis) + entry.abs;
        double& pos = Axis(position, axis);
        double& len = Axis(size, axis);
        if (edge < pos) {
            if (anchor > 0 && anchor <= 1) {
                len += calc_rectangle::Round((pos - edge) / anchor);
                pos = edge;
                if (result == NX_OK)
                    result = 1;
            } else {
                ReportAssertion(calc_rectangle::kCalcRectangleUnit, 419);
                result = NX_E_FAIL;
            }
        } else if (edge > pos + len) {
            if (anchor >= 0 && anchor < 1) {
                const double shift =
                    calc_rectangle::Round((edge - (pos + len)) * anchor / (1 - anchor));
                pos -= shift;
                len = calc_rectangle::Round(edge) - pos;
                if (result == NX_OK)
                    result = 1;
            } else {
                ReportAssertion(calc_rectangle::kCalcRectangleUnit, 434);
                result = NX_E_FAIL;
            }
        }
        calc_rectangle::AddLookBorder(*this, entry, axis, size, 449);
    }
    return result;
}

NXRESULT LControl::ApplyMaxSize(PointD& position, PointD& size)
{
    if (!mLayout)
        return NX_OK;
    NXRESULT result = NX_OK;
    for (int axis = 0; axis < 2; ++axis) {
        const LayoutLimitEntry& entry = mLayout->MaxSize(axis);
        const double anchor = mLayout->Position(axis).anchor;
        double& pos = Axis(position, axis);
        double& len = Axis(size, axis);
        if (entry.reference == kLimitSelf) {
            if (entry.abs != 0 && entry.abs < len) {
                const double old = len;
                len = entry.abs;
                pos -= calc_rectangle::Round((entry.abs - old) * anchor);
                result = 1;
            }
            continue;
        }
        if (mChildren.GetCount() == 0)
            continue;
        const RectD r = calc_rectangle::ReferenceRect(*this, entry, axis, anchor, position, true);
        if (!(r.width > kGeometryEpsilon && r.height > kGeometryEpsilon))
            continue;
        const double edge = calc_rectangle::Start(r, axis) +
                            calc_rectangle::Length(r, axis) * entry.rel + entry.abs;
        if (pos < edge && edge < pos + len) {
            // Cut at the edge: the side beyond the anchor point moves to it.
            const double anchorPoint = pos + anchor * len;
            if (edge < anchorPoint && anchor > 0) {
                const double oldPos = pos;
                pos = calc_rectangle::Round(edge);
                len += calc_rectangle::Round((oldPos - edge) / anchor);
            } else if (edge > anchorPoint && anchor < 1) {
                const double shift = calc_rectangle::Round((edge - (pos + len)) * anchor);
                pos -= shift;
                len = calc_rectangle::Round(edge) - pos;
            } else {
                ReportAssertion(calc_rectangle::kCalcRectangleUnit, 616);
                pos = anchorPoint;
                len = 0;
            }
            result = 1;
        }
        calc_rectangle::AddLookBorder(*this, entry, axis, size, 624);
    }
    return result;
}

} // namespace NX
