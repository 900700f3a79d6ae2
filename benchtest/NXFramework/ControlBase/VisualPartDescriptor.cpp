#include "ControlBase/VisualPartDescriptor.h"

namespace NX {

RCPtr<LVisualPart> LVisualPartDescriptor::GetVisualPart()
{
    if (!mPart) {
        mPart = new LVisualPart(name, bitmap, fillMode, opacity, fill, width, height, colorizer);
        mPart->SetDescriptor(RCPtr<LVisualPartDescriptor>(this));
    }
    return mPart;
}

} // namespace NX
