#include "Utilities/Graphics/FontText.h"

#include <cmath>
#include <string>

namespace NX {

namespace font_text {

std::vector<std::string> SplitLines(const char* text)
{
    std::vector<std::string> lines;
    std::string current;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') {
            lines.push_back(current);
            current.clear();
        } else {
            current += *p;
        }
    }
    lines.push_back(current);
    return lines;
}

} // namespace font_text

void LFontText::SetText(const String& text)
{
    mText = text;
    mLinesWidth = -1;
}

void LFontText::SetFont(const RCPtr<LFont>& font)
{
    mFont = font;
    mLinesWidth = -1;
}

void LFontText::SetWrap(bool wrap)
{
    if (wrap == mWrap)
        return;
    mWrap = wrap;
    mLinesWidth = -1;
    mLines.clear();
}

float LFontText::MeasureWidth(const String& line) const
{
    const juce::Font font = mFont ? mFont->ToJuceFont() : juce::Font(14.0f);
    return font.getStringWidthFloat(juce::String::fromUTF8(line.GetString()));
}

float LFontText::GetLineHeight() const
{
    const juce::Font font = mFont ? mFont->ToJuceFont() : juce::Font(14.0f);
    return font.getHeight();
}

int LFontText::GetNaturalWidth() const
{
    float widest = 0.0f;
    for (const std::string& line : font_text::SplitLines(mText.GetString()))
        widest = std::max(widest, MeasureWidth(String(line.c_str())));
    return static_cast<int>(widest + 0.99f);
}

const std::vector<String>& LFontText::GetLines(int width) const
{
    if (width == mLinesWidth)
        return mLines;
    mLines.clear();
    mLinesWidth = width;
    for (const std::string& line : font_text::SplitLines(mText.GetString())) {
        if (!mWrap) {
            mLines.push_back(String(line.c_str()));
            continue;
        }
        std::string current;
        size_t start = 0;
        while (start <= line.size()) {
            size_t end = line.find(' ', start);
            const std::string word =
                line.substr(start, end == std::string::npos ? std::string::npos : end - start);
            const std::string candidate = current.empty() ? word : current + " " + word;
            if (!current.empty() && MeasureWidth(String(candidate.c_str())) > width) {
                mLines.push_back(String(current.c_str()));
                current = word;
            } else {
                current = candidate;
            }
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        mLines.push_back(String(current.c_str()));
    }
    return mLines;
}

int LFontText::GetHeightForWidth(int width) const
{
    if (mText.IsEmpty())
        return 0;
    return static_cast<int>(
        std::ceil(GetLineHeight() * static_cast<float>(GetLines(width).size())));
}

} // namespace NX
