#include "Utilities/Graphics/Font.h"

#include "Include/Assert.h"

#include <atomic>
#include <cmath>
#include <vector>

namespace NX {

namespace font {

const char* const kFontUnit = "Utilities/Graphics/Font";

// Kept for the process: fonts are few and controls hold them until exit.
std::vector<RCPtr<LFont>>& Registry()
{
    static std::vector<RCPtr<LFont>>* fonts = new std::vector<RCPtr<LFont>>;
    return *fonts;
}

int NextId()
{
    static std::atomic<int> counter{0};
    return ++counter;
}

} // namespace font

LFont::LFont(const String& name, int style, float size)
    : mName(name), mStyle(style), mSize(size), mId(font::NextId())
{
}

int LFont::FindIndex(const String& name, int style, float size)
{
    const std::vector<RCPtr<LFont>>& fonts = font::Registry();
    for (int i = static_cast<int>(fonts.size()) - 1; i >= 0; --i) {
        const LFont& f = *fonts[static_cast<size_t>(i)];
        if (f.mSize == size && f.mStyle == style &&
            String::CompareStrings(f.mName.GetString(), name.GetString(), false) == 0)
            return i;
    }
    return -1;
}

RCPtr<LFont> LFont::Create(const String& name, int style, float size)
{
    const int index = FindIndex(name, style, size);
    if (index >= 0)
        return font::Registry()[static_cast<size_t>(index)];
    RCPtr<LFont> font(new LFont(name, style, size));
    font::Registry().push_back(font);
    return font;
}

RCPtr<LFont> LFont::FindById(int id)
{
    const std::vector<RCPtr<LFont>>& fonts = font::Registry();
    for (auto it = fonts.rbegin(); it != fonts.rend(); ++it)
        if ((*it)->mId == id)
            return *it;
    return RCPtr<LFont>();
}

NXRESULT LFont::RemoveContainedReferences()
{
    std::vector<RCPtr<LFont>>& fonts = font::Registry();
    for (auto it = fonts.rbegin(); it != fonts.rend(); ++it)
        if (it->Get() == this) {
            RCPtr<LFont> keep = *it;
            fonts.erase(std::next(it).base());
            return NX_OK;
        }
    ReportAssertion(font::kFontUnit, 141);
    return NX_E_FAIL;
}

void LFont::Measure() const
{
    if (mHeight >= 0)
        return;
    ++mMeasureCount;
    const juce::Font f = ToJuceFont();
    mHeight = static_cast<int>(std::ceil(f.getHeight()));
    mAscent = -static_cast<int>(std::ceil(f.getAscent()));
    mDescent = static_cast<int>(std::ceil(f.getDescent()));
    if (mHeight < 0)
        ReportAssertion(font::kFontUnit, 159);
}

int LFont::GetHeight() const
{
    Measure();
    return mHeight;
}

int LFont::GetAscent() const
{
    Measure();
    return mAscent;
}

int LFont::GetDescent() const
{
    Measure();
    return mDescent;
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
