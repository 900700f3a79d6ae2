// LPointWithModifiersParam: a pointer position with the modifier bits and the index (0..9) of the
// input source; allocated from a pool of 32 so that mouse traffic does not reach the heap.
// Message thread.
#pragma once

#include "ControlBase/PointParam.h"
#include "Utilities/Storage/ReuseAllocator.h"

namespace NX {

class LPointWithModifiersParam : public LPointParam
{
    NX_DECLARE_REUSE_ALLOCATION(LPointWithModifiersParam, 32, false)
public:
    LPointWithModifiersParam(int px = 0, int py = 0, uint32_t mods = 0, int32_t index = 0)
        : LPointParam(px, py), modifiers(mods), pointerIndex(index)
    {}
    ~LPointWithModifiersParam() override = default;
    // The point's text, then "  modifiers: 0x%08x".
    String ToString() const override
    {
        return LPointParam::ToString() + String::Format("  modifiers: 0x%08x", modifiers);
    }

    uint32_t modifiers;
    int32_t pointerIndex;
};

inline RCPtr<LPointWithModifiersParam>
CreatePointWithModifiersParam(const PointI& point, uint32_t modifiers, int32_t pointerIndex)
{
    return RCPtr<LPointWithModifiersParam>(
        new LPointWithModifiersParam(point.x, point.y, modifiers, pointerIndex));
}

} // namespace NX
