#include "ControlBase/LayoutDescriptor.h"

#include "Include/Assert.h"

namespace NX {

static const char* const kDescriptorHeader = "Application/../ControlBase/ControlDescriptor";

LLayoutDescriptor::LLayoutDescriptor()
{
    XSize.abs = 16.0;
    YSize.abs = 40.0;
}

RCPtr<LLayoutDescriptor> LLayoutDescriptor::Clone(const RCPtr<LLayoutDescriptor>& source)
{
    RCPtr<LLayoutDescriptor> copy(new LLayoutDescriptor);
    if (source)
        copy->CopyLayoutFrom(*source, false);
    return copy;
}

void LLayoutDescriptor::CopyLayoutFrom(const LLayoutDescriptor& source, bool rulesOnly)
{
    ClipToParent = source.ClipToParent;
    Z_Order = source.Z_Order;
    TabStop = source.TabStop;
    LayoutOrder = source.LayoutOrder;
    XIsDocked = source.XIsDocked;
    YIsDocked = source.YIsDocked;
    auto copyPosition = [rulesOnly](LayoutPositionEntry& to, const LayoutPositionEntry& from) {
        to.anchor = from.anchor;
        to.reference = from.reference;
        to.name = from.name;
        to.rel = from.rel;
        to.docked = from.docked;
        if (!rulesOnly)
            to.abs = from.abs;
    };
    auto copySize = [rulesOnly](auto& to, const auto& from) {
        to.reference = from.reference;
        to.name = from.name;
        to.rel = from.rel;
        if (!rulesOnly)
            to.abs = from.abs;
    };
    copyPosition(XPosition, source.XPosition);
    copyPosition(YPosition, source.YPosition);
    copySize(XSize, source.XSize);
    copySize(YSize, source.YSize);
    copySize(XMinSize, source.XMinSize);
    copySize(YMinSize, source.YMinSize);
    copySize(XMaxSize, source.XMaxSize);
    copySize(YMaxSize, source.YMaxSize);
    if (!rulesOnly) {
        IsVisible = source.IsVisible;
        IsEnabled = source.IsEnabled;
        TextDecoration = source.TextDecoration;
        TextOverflowXType = source.TextOverflowXType;
        TextOverflowYType = source.TextOverflowYType;
    }
}

NXRESULT LLayoutDescriptor::GetAxisLayout(int axis, LayoutPositionEntry& position,
                                          LayoutSizeEntry& size) const
{
    if (axis != 0 && axis != 1) {
        ReportAssertion(kDescriptorHeader, 217);
        return NX_E_INVALIDARG;
    }
    position = Position(axis);
    position.docked = IsDocked(axis);
    size = Size(axis);
    return NX_OK;
}

NXRESULT LLayoutDescriptor::SetAxisLayout(int axis, const LayoutPositionEntry& position,
                                          const LayoutSizeEntry& size)
{
    if (axis != 0 && axis != 1) {
        ReportAssertion(kDescriptorHeader, 255);
        return NX_E_INVALIDARG;
    }
    Position(axis) = position;
    SetDocked(axis, position.docked);
    Size(axis) = size;
    return NX_OK;
}

NXRESULT LLayoutDescriptor::GetAxisLimits(int axis, LayoutLimitEntry& minimum,
                                          LayoutLimitEntry& maximum) const
{
    if (axis != 0 && axis != 1) {
        ReportAssertion(kDescriptorHeader, 289);
        return NX_E_INVALIDARG;
    }
    minimum = MinSize(axis);
    maximum = MaxSize(axis);
    return NX_OK;
}

NXRESULT LLayoutDescriptor::SetAxisLimits(int axis, const LayoutLimitEntry& minimum,
                                          const LayoutLimitEntry& maximum)
{
    if (axis != 0 && axis != 1) {
        ReportAssertion(kDescriptorHeader, 323);
        return NX_E_INVALIDARG;
    }
    MinSize(axis) = minimum;
    MaxSize(axis) = maximum;
    return NX_OK;
}

void LLayoutDescriptor::SetDocked(int axis, bool docked)
{
    (axis == 0 ? XIsDocked : YIsDocked) = docked;
    Position(axis).docked = docked;
}

int LLayoutDescriptor::RenameReference(const String& oldName, const String& newName)
{
    int result = 1;
    auto rename = [&](String& name) {
        if (name == oldName) {
            name = newName;
            result = 0;
        }
    };
    rename(XPosition.name);
    rename(XSize.name);
    rename(YPosition.name);
    rename(YSize.name);
    return result;
}

} // namespace NX
