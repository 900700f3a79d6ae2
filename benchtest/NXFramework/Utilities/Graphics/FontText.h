// LFontText: a text with its font, broken into lines for a box (split at "\n", and wrapped after
// the last fitting blank or hyphen with the wrap flag) and placed in the box by a horizontal and a
// vertical alignment factor. Lines and line rectangles are cached in two levels: the lines follow
// the text, font, wrap and (wrapping) width; the rectangles also the alignment and box size.
// Widths are measured with the JUCE font, as the JUCE renderer draws. Message thread.
#pragma once

#include "Utilities/Graphics/Font.h"
#include "Utilities/Graphics/RectT.h"

#include <vector>

namespace NX {

typedef RectT<float> RectF;

class LFontText
{
public:
    LFontText() = default;
    LFontText(const String& text, const RCPtr<LFont>& font) : mText(text), mFont(font) {}

    // Setters discard what the change affects.
    void SetText(const String& text);
    const String& GetText() const { return mText; }
    void SetFont(const RCPtr<LFont>& font);
    const RCPtr<LFont>& GetFont() const { return mFont; }
    void SetWrap(bool wrap);
    bool GetWrap() const { return mWrap; }
    // Alignment factors (0 left/top, 0.5 centred, 1 right/bottom); a change re-places the lines.
    void SetAlignment(float horizontal, float vertical);
    float GetHAlign() const { return mHAlign; }
    float GetVAlign() const { return mVAlign; }
    // The box the text is laid out in; a change discards the layout.
    void SetAvailableSize(int width, int height);
    int GetAvailableWidth() const { return mAvailableWidth; }
    int GetAvailableHeight() const { return mAvailableHeight; }

    void InvalidateLayout() const;
    // The number of placed lines, laying the text out first when needed.
    int GetLineCount() const;
    // Out of range asserts and gives an empty text or rectangle.
    const String& GetLine(int index) const;
    const RectF& GetLineRect(int index) const;
    // The widest line split at "\n" only (+0.99, truncated).
    int GetMaxLineWidth() const;
    // Line height times the lines the text breaks into at that width.
    int GetTextHeight(int width) const;
    // The smallest rectangle holding (0, 0) and every line rectangle, rounded.
    PointI GetTextExtent() const;

    // Former names the layout code uses.
    int GetNaturalWidth() const { return GetMaxLineWidth(); }
    int GetHeightForWidth(int width) const { return mText.IsEmpty() ? 0 : GetTextHeight(width); }
    float GetLineHeight() const;
    // The lines for a width (split at "\n", and wrapped with the wrap flag).
    const std::vector<String>& GetLines(int width) const;
    bool HasLines() const { return !mText.IsEmpty(); }

    // How many leading characters of text fit a line of width (never splitting a first word).
    size_t FitLength(const std::string& text, int width) const;
    // The text broken for a width: each paragraph at least one line, blanks between lines dropped.
    std::vector<String> WrapLines(int width) const;
    float MeasureWidth(const String& line) const;

private:
    void LayoutLineRects() const;
    std::vector<String> BreakLines(int width) const;

    String mText;
    RCPtr<LFont> mFont;
    float mHAlign = 0.0f;
    float mVAlign = 0.0f;
    bool mWrap = false;
    int mAvailableWidth = 0;
    int mAvailableHeight = 0;
    mutable bool mHaveLines = false;
    mutable std::vector<String> mLines;
    mutable std::vector<RectF> mLineRects;
    // GetLines' own cache for other widths.
    mutable int mLinesWidth = -1;
    mutable std::vector<String> mWidthLines;
};

} // namespace NX
