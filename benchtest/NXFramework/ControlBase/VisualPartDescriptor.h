// LVisualPartDescriptor: a skin's description of a visual part (name, bitmap or fill, fill mode,
// opacity, size, colouriser). It makes its part on first use, keeps it and hands itself to it.
// Message thread.
#pragma once

#include "ControlBase/VisualPart.h"

namespace NX {

class LVisualPartDescriptor : public virtual LRefCountedObject
{
public:
    LVisualPartDescriptor() = default;
    ~LVisualPartDescriptor() override = default;

    // The part, made on first use.
    RCPtr<LVisualPart> GetVisualPart();
    bool HasVisualPart() const { return bool(mPart); }
    // Forgets the part (the part's side of the cycle).
    void DropVisualPart() { mPart = nullptr; }

    String name;
    RCPtr<LBitmap> bitmap;
    RCPtr<LFillDescription> fill;
    int fillMode = 0;
    float opacity = 1.0f;
    int width = 0;
    int height = 0;
    RCPtr<LColorizer> colorizer;

private:
    RCPtr<LVisualPart> mPart;
};

} // namespace NX
