// RenderState: one saved drawing state of a render context: the origin and the clip in the
// context's device coordinates, and the opacity in force. Plain value; message thread.
#pragma once

#include "Utilities/Graphics/RectT.h"

namespace NX {

struct RenderState
{
    PointD origin;
    RectD clip;
    float opacity = 1.0f;
};

} // namespace NX
