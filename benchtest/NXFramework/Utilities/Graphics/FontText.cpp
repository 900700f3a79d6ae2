#include "Utilities/Graphics/FontText.h"

#include "Include/Assert.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace NX {

namespace font_text {

const char* const kFontTextUnit = "Utilities/Graphics/FontText";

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

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace font_text

void LFontText::SetText(const String& text)
{
    if (text == mText)
        return;
    mText = text;
    InvalidateLayout();
}

void LFontText::SetFont(const RCPtr<LFont>& font)
{
    mFont = font;
    InvalidateLayout();
}

void LFontText::SetWrap(bool wrap)
{
    if (wrap == mWrap)
        return;
    mWrap = wrap;
    InvalidateLayout();
}

void LFontText::SetAlignment(float horizontal, float vertical)
{
    if (horizontal == mHAlign && vertical == mVAlign)
        return;
    mHAlign = horizontal;
    mVAlign = vertical;
    mLineRects.clear();
}

void LFontText::SetAvailableSize(int width, int height)
{
    if (width == mAvailableWidth && height == mAvailableHeight)
        return;
    mAvailableWidth = width;
    mAvailableHeight = height;
    InvalidateLayout();
}

void LFontText::InvalidateLayout() const
{
    mHaveLines = false;
    mLines.clear();
    mLineRects.clear();
    mLinesWidth = -1;
    mWidthLines.clear();
}

float LFontText::MeasureWidth(const String& line) const
{
    const juce::Font font = mFont ? mFont->ToJuceFont() : juce::Font(14.0f);
    return font.getStringWidthFloat(juce::String::fromUTF8(line.GetString()));
}

float LFontText::GetLineHeight() const
{
    if (mFont)
        return static_cast<float>(mFont->GetHeight());
    return std::ceil(juce::Font(14.0f).getHeight());
}

size_t LFontText::FitLength(const std::string& text, int width) const
{
    const float w = static_cast<float>(width);
    const auto measure = [this](const std::string& s) { return MeasureWidth(String(s.c_str())); };
    if (measure(text) < w)
        return text.size();
    std::string s = text;
    for (;;) {
        const size_t space = s.rfind(' ');
        if (space == std::string::npos || space < 1) {
            // No blank to break at: after the last hyphen that is not the last character.
            const size_t hyphen = s.empty() ? std::string::npos : s.rfind('-', s.size() - 2);
            if (s.size() < 2 || hyphen == std::string::npos)
                return s.size();
            const std::string p = s.substr(0, hyphen + 1);
            if (measure(p) <= w)
                return p.size();
            s = p;
            continue;
        }
        const std::string p = s.substr(0, space);
        if (measure(p) <= w) {
            const size_t hyphen = s.rfind('-');
            const size_t k = hyphen == std::string::npos ? 0 : hyphen + 1;
            if (k > p.size() && measure(s.substr(0, k)) <= w)
                return k;
            return p.size();
        }
        s = p;
    }
}

std::vector<String> LFontText::WrapLines(int width) const
{
    std::vector<String> out;
    for (const std::string& paragraph : font_text::SplitLines(mText.GetString())) {
        size_t n = FitLength(paragraph, width);
        std::string line = paragraph.substr(0, n);
        std::string rest = n < paragraph.size() ? paragraph.substr(n) : std::string();
        while (!rest.empty()) {
            size_t first = 0;
            while (first < rest.size() && font_text::IsBlank(rest[first]))
                ++first;
            if (first < rest.size())
                rest = rest.substr(first);
            out.push_back(String(line.c_str()));
            n = FitLength(rest, width);
            line = rest.substr(0, n);
            rest = n < rest.size() ? rest.substr(n) : std::string();
        }
        out.push_back(String(line.c_str()));
    }
    return out;
}

std::vector<String> LFontText::BreakLines(int width) const
{
    if (mWrap)
        return WrapLines(width);
    std::vector<String> lines;
    for (const std::string& line : font_text::SplitLines(mText.GetString()))
        lines.push_back(String(line.c_str()));
    return lines;
}

void LFontText::LayoutLineRects() const
{
    mLineRects.clear();
    if (mLines.empty()) {
        ReportAssertion(font_text::kFontTextUnit, 161);
        mLines.push_back(String());
    }
    const float h = GetLineHeight();
    const float n = static_cast<float>(mLines.size());
    const float boxHeight = static_cast<float>(mAvailableHeight);
    const float boxWidth = static_cast<float>(mAvailableWidth);
    for (size_t i = 0; i < mLines.size(); ++i) {
        const float w = MeasureWidth(mLines[i]);
        mLineRects.push_back(RectF((boxWidth - w) * mHAlign,
                                   static_cast<float>(i) * h + (boxHeight - n * h) * mVAlign, w,
                                   h));
    }
}

int LFontText::GetLineCount() const
{
    if (!mHaveLines) {
        mLines = BreakLines(mAvailableWidth);
        mHaveLines = true;
    }
    if (mLineRects.empty())
        LayoutLineRects();
    return static_cast<int>(mLineRects.size());
}

const String& LFontText::GetLine(int index) const
{
    static const String* empty = new String;
    if (index < 0 || index >= GetLineCount()) {
        ReportAssertion(font_text::kFontTextUnit, 149);
        return *empty;
    }
    return mLines[static_cast<size_t>(index)];
}

const RectF& LFontText::GetLineRect(int index) const
{
    static const RectF* zero = new RectF;
    if (index < 0 || index >= GetLineCount()) {
        ReportAssertion(font_text::kFontTextUnit, 158);
        return *zero;
    }
    return mLineRects[static_cast<size_t>(index)];
}

int LFontText::GetMaxLineWidth() const
{
    float widest = 0.0f;
    for (const std::string& line : font_text::SplitLines(mText.GetString()))
        widest = std::max(widest, MeasureWidth(String(line.c_str())));
    return static_cast<int>(widest + 0.99f);
}

const std::vector<String>& LFontText::GetLines(int width) const
{
    if (width != mLinesWidth) {
        mWidthLines = BreakLines(width);
        mLinesWidth = width;
    }
    return mWidthLines;
}

int LFontText::GetTextHeight(int width) const
{
    return static_cast<int>(
        std::ceil(GetLineHeight() * static_cast<float>(GetLines(width).size())));
}

PointI LFontText::GetTextExtent() const
{
    const int count = GetLineCount();
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    for (int i = 0; i < count; ++i) {
        const RectF& r = mLineRects[static_cast<size_t>(i)];
        left = std::min(left, r.x);
        top = std::min(top, r.y);
        right = std::max(right, r.x + r.width);
        bottom = std::max(bottom, r.y + r.height);
    }
    const auto limit = [](float v) {
        const double clamped = std::max(-8388608.0, std::min(8388608.0, static_cast<double>(v)));
        return static_cast<int>(clamped < 0 ? -std::floor(-clamped + 0.5)
                                            : std::floor(clamped + 0.5));
    };
    return PointI(limit(right - left), limit(bottom - top));
}

} // namespace NX
