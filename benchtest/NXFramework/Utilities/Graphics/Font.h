// LFont: a font by face name, style flags (1 bold, 2 italic, 4 underlined) and size, shared
// through a process-wide registry that hands out one LFont per description (names compared
// without letter case). Each font has a serial id and learns its line metrics once, on first use,
// from the JUCE font the renderer draws with. Message thread.
#pragma once

#include "ObjectBase/RefCountedObject.h"
#include "Utilities/Storage/StringT.h"

#include <juce_graphics/juce_graphics.h>

namespace NX {

class LFont : public virtual LRefCountedObject
{
public:
    enum Style { kBold = 1, kItalic = 2, kUnderlined = 4 };

    LFont(const String& name, int style, float size);
    ~LFont() override = default;

    // The registered font for (name, style, size): an equal one is reused, else one is made and
    // registered until the program ends.
    static RCPtr<LFont> Create(const String& name, int style, float size);
    static RCPtr<LFont> GetFont(const String& name, int style, float size)
    {
        return Create(name, style, size);
    }
    // The registry index of a description (searched last to first), else -1.
    static int FindIndex(const String& name, int style, float size);
    static RCPtr<LFont> FindById(int id);
    // Takes the font out of the registry: 0, or an assertion and 0x80000008 when not there.
    NXRESULT RemoveContainedReferences() override;

    const String& GetName() const { return mName; }
    int GetStyle() const { return mStyle; }
    float GetSize() const { return mSize; }
    int GetId() const { return mId; }
    bool Equals(const LFont& other) const
    {
        return String::CompareStrings(mName.GetString(), other.mName.GetString(), false) == 0 &&
               mSize == other.mSize && mStyle == other.mStyle;
    }
    // Line metrics in whole pixels, measured once: height, ascent (negative, from the baseline)
    // and descent.
    int GetHeight() const;
    int GetAscent() const;
    int GetDescent() const;
    // How often the metrics were measured (once at most).
    int GetMeasureCount() const { return mMeasureCount; }
    // The JUCE font for measuring and drawing.
    juce::Font ToJuceFont() const;

private:
    void Measure() const;

    String mName;
    int mStyle;
    float mSize;
    mutable int mHeight = -1;
    mutable int mAscent = 0;
    mutable int mDescent = 0;
    mutable int mMeasureCount = 0;
    int mId;
};

} // namespace NX
