// LFont: a font by name, style flags (1 bold, 2 italic, 4 underlined) and size, and the
// process-wide font list that hands out one LFont per equal (name, style, size). Message thread.
#pragma once

#include "ObjectBase/RefCountedObject.h"
#include "Utilities/Storage/StringT.h"

#include <juce_graphics/juce_graphics.h>

namespace NX {

class LFont : public virtual LRefCountedObject
{
public:
    enum Style { kBold = 1, kItalic = 2, kUnderlined = 4 };

    LFont(const String& name, int style, float size) : mName(name), mStyle(style), mSize(size) {}
    ~LFont() override = default;

    // The list's font for (name, style, size): an equal one is reused, else one is made and kept.
    static RCPtr<LFont> GetFont(const String& name, int style, float size);

    const String& GetName() const { return mName; }
    int GetStyle() const { return mStyle; }
    float GetSize() const { return mSize; }
    bool Equals(const LFont& other) const
    {
        return mName == other.mName && mSize == other.mSize && mStyle == other.mStyle;
    }
    // The JUCE font for measuring and drawing.
    juce::Font ToJuceFont() const;

private:
    String mName;
    int mStyle;
    float mSize;
};

} // namespace NX
