// LDockedPart: a visual part placed against the edges of a look: which edges it is docked to
// (bit 0 left, 1 top, 2 right, 3 bottom), the offset from each, and an optional fixed width and
// height. Made once by the skin reader, shared by the looks. Message thread.
#pragma once

#include "ControlBase/VisualPartDescriptor.h"

namespace NX {

struct DockedPlacement
{
    int32_t flags = 0;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool hasWidth = false;
    int32_t width = 0;
    bool hasHeight = false;
    int32_t height = 0;
};

class LDockedPart : public virtual LRefCountedObject
{
public:
    enum Edges { kLeft = 1, kTop = 2, kRight = 4, kBottom = 8, kAllEdges = 15 };

    // Flags above 15 are reported and kept.
    static RCPtr<LDockedPart> Create(const RCPtr<LVisualPartDescriptor>& part,
                                     const DockedPlacement& placement);
    ~LDockedPart() override = default;

    const RCPtr<LVisualPartDescriptor>& GetPart() const { return mPart; }
    const DockedPlacement& GetPlacement() const { return mPlacement; }

private:
    LDockedPart(const RCPtr<LVisualPartDescriptor>& part, const DockedPlacement& placement)
        : mPart(part), mPlacement(placement)
    {}

    RCPtr<LVisualPartDescriptor> mPart;
    DockedPlacement mPlacement;
};

} // namespace NX
