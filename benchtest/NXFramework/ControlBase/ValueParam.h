// LValueParam: a changed value, normalized (0..1) and in the control's own range, sent with
// "NID_VALUE_CHANGE". Allocated from a pool of 4. Message thread.
#pragma once

#include "Utilities/Storage/StringT.h"
#include "ObjectBase/RefCountedObject.h"
#include "Utilities/Storage/ReuseAllocator.h"

namespace NX {

class LValueParam : public virtual LRefCountedObject
{
    NX_DECLARE_REUSE_ALLOCATION(LValueParam, 4, false)
public:
    LValueParam(double normalized = 0.0, double mapped = 0.0)
        : normalizedValue(normalized), value(mapped)
    {}
    ~LValueParam() override = default;
    // "ValueParam = %lf" with the normalized value.
    String ToString() const override { return String::Format("ValueParam = %lf", normalizedValue); }

    double normalizedValue;
    double value;
};

} // namespace NX
