// LLayoutDescriptor: where a control sits and how large it is: per axis a position entry (anchor,
// reference, rel, abs, docked) and size, minimum and maximum entries, plus clipping, z-order, tab
// index, visible and enabled state and text-driven sizing. The skin fills one per control
// description; every control works on its own clone. Message thread.
#pragma once

#include "ObjectBase/RefCountedObject.h"
#include "Utilities/Storage/StringT.h"

#include <cstdint>

namespace NX {

enum PositionReference : int32_t { kPositionParent = 0, kPositionClient = 1, kPositionControl = 2 };
enum SizeReference : int32_t { kSizeParent = 0, kSizeClient = 1, kSizeSelf = 2, kSizeControl = 3 };
enum LimitReference : uint8_t { kLimitSelf = 0, kLimitControl = 1 };
enum TextOverflowType : int32_t { kOverflowClip = 0, kOverflowExpand = 1, kOverflowWrap = 2 };

struct LayoutPositionEntry
{
    float anchor = 0.0f;
    int32_t reference = kPositionClient;
    String name;
    float rel = 0.0f;
    double abs = 0.0;
    bool docked = false;

    bool operator==(const LayoutPositionEntry& o) const
    {
        return anchor == o.anchor && reference == o.reference && rel == o.rel && abs == o.abs &&
               docked == o.docked && (reference != kPositionControl || name == o.name);
    }
    bool operator!=(const LayoutPositionEntry& o) const { return !(*this == o); }
};

struct LayoutSizeEntry
{
    int32_t reference = kSizeSelf;
    String name;
    float rel = 0.0f;
    double abs = 0.0;

    bool operator==(const LayoutSizeEntry& o) const
    {
        return reference == o.reference && rel == o.rel && abs == o.abs &&
               (reference != kSizeControl || name == o.name);
    }
    bool operator!=(const LayoutSizeEntry& o) const { return !(*this == o); }
};

struct LayoutLimitEntry
{
    uint8_t reference = kLimitSelf;
    String name;
    float rel = 0.0f;
    double abs = 0.0;

    bool operator==(const LayoutLimitEntry& o) const
    {
        return reference == o.reference && rel == o.rel && abs == o.abs &&
               (reference != kLimitControl || name == o.name);
    }
    bool operator!=(const LayoutLimitEntry& o) const { return !(*this == o); }
};

class LLayoutDescriptor : public virtual LRefCountedObject
{
public:
    LLayoutDescriptor();
    ~LLayoutDescriptor() override = default;

    // A new descriptor with every field copied.
    static RCPtr<LLayoutDescriptor> Clone(const RCPtr<LLayoutDescriptor>& source);
    // The rules (clipping, order, anchors, docking, references, rel values); without rulesOnly also
    // the state flags, the abs values and the text settings.
    void CopyLayoutFrom(const LLayoutDescriptor& source, bool rulesOnly);

    // Axis 0 X, 1 Y; another axis logs a failed check and gives 0x80000003.
    NXRESULT GetAxisLayout(int axis, LayoutPositionEntry& position, LayoutSizeEntry& size) const;
    NXRESULT SetAxisLayout(int axis, const LayoutPositionEntry& position,
                           const LayoutSizeEntry& size);
    NXRESULT GetAxisLimits(int axis, LayoutLimitEntry& minimum, LayoutLimitEntry& maximum) const;
    NXRESULT SetAxisLimits(int axis, const LayoutLimitEntry& minimum,
                           const LayoutLimitEntry& maximum);
    // Replaces the old name in the position and size entries of both axes; 0 when one was
    // replaced, else 1.
    int RenameReference(const String& oldName, const String& newName);

    // Direct access by axis.
    LayoutPositionEntry& Position(int axis) { return axis == 0 ? XPosition : YPosition; }
    LayoutSizeEntry& Size(int axis) { return axis == 0 ? XSize : YSize; }
    LayoutLimitEntry& MinSize(int axis) { return axis == 0 ? XMinSize : YMinSize; }
    LayoutLimitEntry& MaxSize(int axis) { return axis == 0 ? XMaxSize : YMaxSize; }
    const LayoutPositionEntry& Position(int axis) const
    {
        return axis == 0 ? XPosition : YPosition;
    }
    const LayoutSizeEntry& Size(int axis) const { return axis == 0 ? XSize : YSize; }
    const LayoutLimitEntry& MinSize(int axis) const { return axis == 0 ? XMinSize : YMinSize; }
    const LayoutLimitEntry& MaxSize(int axis) const { return axis == 0 ? XMaxSize : YMaxSize; }
    bool IsDocked(int axis) const { return axis == 0 ? XIsDocked : YIsDocked; }
    void SetDocked(int axis, bool docked);
    int32_t TextOverflow(int axis) const
    {
        return axis == 0 ? TextOverflowXType : TextOverflowYType;
    }

    bool ClipToParent = true;
    int32_t Z_Order = 0;
    int32_t TabStop = 0;
    bool IsVisible = true;
    bool IsEnabled = true;
    bool XIsDocked = false;
    bool YIsDocked = false;
    LayoutPositionEntry XPosition;
    LayoutPositionEntry YPosition;
    LayoutSizeEntry XSize;
    LayoutSizeEntry YSize;
    LayoutLimitEntry XMinSize;
    LayoutLimitEntry YMinSize;
    LayoutLimitEntry XMaxSize;
    LayoutLimitEntry YMaxSize;
    String TextDecoration;
    int32_t TextOverflowXType = kOverflowClip;
    int32_t TextOverflowYType = kOverflowClip;
    int32_t LayoutOrder = 0;
};

} // namespace NX
