#include "Utilities/Graphics/Font.h"

#include <vector>

namespace NX {

RCPtr<LFont> LFont::GetFont(const String& name, int style, float size)
{
    // Kept for the process: fonts are few and controls hold them until exit.
    static std::vector<RCPtr<LFont>>* fonts = new std::vector<RCPtr<LFont>>;
    const LFont wanted(name, style, size);
    for (const RCPtr<LFont>& font : *fonts)
        if (font->Equals(wanted))
            return font;
    RCPtr<LFont> font(new LFont(name, style, size));
    fonts->push_back(font);
    return font;
}

juce::Font LFont::ToJuceFont() const
{
    int flags = juce::Font::plain;
    if (mStyle & kBold)
        flags |= juce::Font::bold;
    if (mStyle & kItalic)
        flags |= juce::Font::italic;
    if (mStyle & kUnderlined)
        flags |= juce::Font::underlined;
    if (mName.IsEmpty())
        return juce::Font(mSize, flags);
    return juce::Font(juce::String::fromUTF8(mName.GetString()), mSize, flags);
}

} // namespace NX
