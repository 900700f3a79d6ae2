// LFontText: a look's text with its font: the natural width (widest line split at "\n", plus 0.99,
// truncated), the height laid out for a width (line height x lines, wrapped when the wrap flag is
// set) and the lines. Message thread.
#pragma once

#include "Utilities/Graphics/Font.h"
#include "Utilities/Graphics/RectT.h"

#include <vector>

namespace NX {

class LFontText
{
public:
    LFontText() = default;

    void SetText(const String& text);
    const String& GetText() const { return mText; }
    void SetFont(const RCPtr<LFont>& font);
    const RCPtr<LFont>& GetFont() const { return mFont; }
    // Changing the flag clears the cached lines.
    void SetWrap(bool wrap);
    bool GetWrap() const { return mWrap; }

    int GetNaturalWidth() const;
    int GetHeightForWidth(int width) const;
    float GetLineHeight() const;
    // The lines laid out for a width (split at "\n", and wrapped at blanks with the wrap flag).
    const std::vector<String>& GetLines(int width) const;
    bool HasLines() const { return !mText.IsEmpty(); }

private:
    float MeasureWidth(const String& line) const;

    String mText;
    RCPtr<LFont> mFont;
    bool mWrap = false;
    mutable int mLinesWidth = -1;
    mutable std::vector<String> mLines;
};

} // namespace NX
