// LFillDescription: how a visual part is filled when it is not a bitmap: a solid colour or a
// linear or radial gradient, colours as floats from 0 to 1. Message thread.
#pragma once

#include "ObjectBase/RefCountedObject.h"
#include "Utilities/Graphics/ColorT.h"

namespace NX {

class LFillDescription : public virtual LRefCountedObject
{
public:
    enum FillType { kSolid = 0, kLinearGradient = 1, kRadialGradient = 2 };

    LFillDescription(int type = kSolid, const ColorT& c = ColorT()) : fillType(type), color(c) {}
    ~LFillDescription() override = default;

    int fillType;
    ColorT color;
    ColorT gradientEndColor;
    float gradientStartX = 0.0f;
    float gradientStartY = 0.0f;
    float gradientEndX = 1.0f;
    float gradientEndY = 1.0f;
};

// LColorizer: a skin's colouriser, a mask bitmap that colouring tints.
class LBitmap;
class LColorizer : public virtual LRefCountedObject
{
public:
    explicit LColorizer(const RCPtr<LBitmap>& mask);
    ~LColorizer() override;
    const RCPtr<LBitmap>& GetMask() const { return mMask; }

private:
    RCPtr<LBitmap> mMask;
};

} // namespace NX
