// LPointParam: a point parameter (x, y in the receiving control's coordinates) carried by
// "NID_MOUSE_MOVE" and the controls' input operations. Message thread.
#pragma once

#include "ObjectBase/RefCountedObject.h"
#include "Utilities/Graphics/PointT.h"
#include "Utilities/Storage/StringT.h"

namespace NX {

class LPointParam : public virtual LRefCountedObject
{
public:
    LPointParam(int px = 0, int py = 0) : x(px), y(py) {}
    ~LPointParam() override = default;
    // "point(%d, %d)".
    String ToString() const override { return String::Format("point(%d, %d)", x, y); }
    PointI GetPoint() const { return PointI(x, y); }

    int32_t x;
    int32_t y;
};

} // namespace NX
