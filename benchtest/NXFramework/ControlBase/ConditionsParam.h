// LConditionsParam: a change of a control's condition bits (previous and current) with its press
// position, sent with "NID_CONDITION_CHANGE" and the per-group notifications; each control keeps
// one. Allocated from a pool of 4. Message thread.
#pragma once

#include "Utilities/Storage/StringT.h"
#include "ObjectBase/RefCountedObject.h"
#include "Utilities/Graphics/PointT.h"
#include "Utilities/Storage/ReuseAllocator.h"

namespace NX {

class LConditionsParam : public virtual LRefCountedObject
{
    NX_DECLARE_REUSE_ALLOCATION(LConditionsParam, 4, false)
public:
    LConditionsParam(uint32_t previous = 0, uint32_t current = 0, const PointD& point = PointD())
        : previousConditions(previous), conditions(current), position(point)
    {}
    ~LConditionsParam() override = default;
    // "(%g, %g)" with the position.
    String ToString() const override { return String::Format("(%g, %g)", position.x, position.y); }
    bool Changed(uint32_t bits) const { return ((previousConditions ^ conditions) & bits) != 0; }
    bool WasSet(uint32_t bits) const { return (previousConditions & bits) != 0; }
    bool IsSet(uint32_t bits) const { return (conditions & bits) != 0; }

    uint32_t previousConditions;
    uint32_t conditions;
    PointD position;
};

} // namespace NX
