// LLookDescriptor: a skin's description of one look of a control: its visual parts (bottom first),
// an optional text rectangle and content rectangle (each edge an absolute value plus a fraction
// of the control's size) and the text colour. Message thread.
#pragma once

#include "ControlBase/DockedPart.h"
#include "Utilities/Storage/RCPtrArray.h"

namespace NX {

// Edges of a rectangle inside a control: edge = abs + rel x the control's size.
struct RelativeRect
{
    bool present = false;
    float leftRel = 0.0f;
    int leftAbs = 0;
    float rightRel = 1.0f;
    int rightAbs = 0;
    float topRel = 0.0f;
    int topAbs = 0;
    float bottomRel = 1.0f;
    int bottomAbs = 0;

    // In single precision from the size, as the text measurement of the layout does.
    RectD Resolve(float width, float height) const
    {
        const float left = leftAbs + width * leftRel;
        const float right = rightAbs + width * rightRel;
        const float top = topAbs + height * topRel;
        const float bottom = bottomAbs + height * bottomRel;
        return RectD(left, top, right - left, bottom - top);
    }
};

class LLookDescriptor : public virtual LRefCountedObject
{
public:
    explicit LLookDescriptor(const String& lookName = String()) : name(lookName) {}
    ~LLookDescriptor() override = default;

    String name;
    // As the skin file gives them: the client part (docked to all four edges with its offsets),
    // the parts around it in declaration order, and where the text goes.
    RCPtr<LDockedPart> clientPart;
    RCPtrArray<LDockedPart, 1, 0> dockedParts;
    bool hasText = false;
    float textHAlign = 0.0f;
    float textVAlign = 0.0f;
    RCPtr<LVisualPartDescriptor> textForegroundPart;

    // What the look draws, bottom first, each over the whole look.
    RCPtrArray<LVisualPartDescriptor, 1, 0> visualParts;
    RelativeRect textRect;
    RelativeRect contentRect;
    ColorT textColor = ColorT(0, 0, 0, 1);
};

// A named, ordered list of looks that controls' skins refer to; entries are filled by index and
// may stay empty.
class LLookList : public virtual LRefCountedObject
{
public:
    explicit LLookList(int count) { looks.SetCount(count); }
    ~LLookList() override = default;

    RCPtrArray<LLookDescriptor, 1, 0> looks;
};

} // namespace NX
