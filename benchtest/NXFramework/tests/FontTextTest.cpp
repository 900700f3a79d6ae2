// Text broken into lines for a box (at "\n", and with wrapping after the last fitting blank or
// hyphen) and placed by its alignment factors, measured with DejaVu Sans.
#include "Utilities/Graphics/FontText.h"

#include "TestSupport/NXTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace font_text_test {

using NX::RCPtr;

RCPtr<NX::LFont> Sans()
{
    return NX::LFont::GetFont("DejaVu Sans", 0, 12.0f);
}

std::vector<std::string> LinesOf(const NX::LFontText& text)
{
    std::vector<std::string> lines;
    for (int i = 0; i < text.GetLineCount(); ++i)
        lines.push_back(text.GetLine(i).GetString());
    return lines;
}

TEST(FontText, LinesBreakAtNewLinesAndWrapAfterTheLastFittingBlankOrHyphen)
{
    NX::LFontText probe(NX::String(), Sans());
    const auto width = [&probe](const char* s) { return probe.MeasureWidth(NX::String(s)); };
    const struct
    {
        const char* text;
        bool wrap;
        int boxWidth;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\n\nb", false, 5, {"a", "", "b"}},
        {"hello world", true, static_cast<int>(width("hello")) + 1, {"hello", "world"}},
        {"hello world", true, 1000, {"hello world"}},
        {"unbreakable", true, 5, {"unbreakable"}},
        {"well-known", true, static_cast<int>(width("well-")) + 1, {"well-", "known"}},
        {"one two\n\nthree", true, static_cast<int>(width("one")) + 1, {"one", "two", "", "three"}},
    };
    for (const auto& c : cases) {
        NX::LFontText text(NX::String(c.text), Sans());
        text.SetWrap(c.wrap);
        text.SetAvailableSize(c.boxWidth, 100);
        EXPECT_EQ(LinesOf(text), c.lines) << c.text;
    }
    // A text exactly as wide as the box does not fit; its first word of exactly that width does.
    NX::LFontText exact(NX::String("ab cd"), Sans());
    EXPECT_EQ(exact.FitLength("ab cd", static_cast<int>(width("ab cd"))), 2u);
    // A word of whole-pixel width (found by trying repetitions of a few letters).
    std::string word;
    float wordWidth = 0.0f;
    for (const char letter : {'W', '0', 'i', 'm'}) {
        for (size_t n = 1; n <= 1024 && word.empty(); ++n) {
            const std::string candidate(n, letter);
            const float w = width(candidate.c_str());
            if (w == static_cast<float>(static_cast<int>(w))) {
                word = candidate;
                wordWidth = w;
            }
        }
    }
    ASSERT_FALSE(word.empty()) << "no word of whole-pixel width";
    NX::LFontText fits(NX::String(), Sans());
    EXPECT_EQ(fits.FitLength(word + " x", static_cast<int>(wordWidth)), word.size());
    // Out of range asks assert and answer empty.
    nxtest::AssertionCapture assertions;
    EXPECT_STREQ(exact.GetLine(7).GetString(), "");
    EXPECT_EQ(exact.GetLineRect(-1), NX::RectF());
    EXPECT_EQ(assertions.Count("FontText", 149), 1);
    EXPECT_EQ(assertions.Count("FontText", 158), 1);
}

TEST(FontText, LinesArePlacedByTheAlignmentFactors)
{
    NX::LFontText text(NX::String("a\nbb\nccc"), Sans());
    const float h = text.GetLineHeight();
    const int lines = 3;
    const struct
    {
        float hAlign, vAlign;
        int boxHeight;
    } cases[] = {
        {0.0f, 0.5f, static_cast<int>(5 * h)}, // room for five: the first line one line down
        {0.0f, 0.5f, static_cast<int>(2 * h)}, // too tall: out at both ends, the first above 0
        {1.0f, 0.0f, static_cast<int>(2 * h)},
        {0.5f, 1.0f, static_cast<int>(4 * h)},
    };
    for (const auto& c : cases) {
        text.SetAlignment(c.hAlign, c.vAlign);
        text.SetAvailableSize(200, c.boxHeight);
        ASSERT_EQ(text.GetLineCount(), lines);
        const float firstY = c.vAlign * (static_cast<float>(c.boxHeight) - lines * h);
        if (c.vAlign == 0.5f) {
            EXPECT_EQ(text.GetLineRect(0).y > 0, c.boxHeight > 3 * h);
        }
        for (int i = 0; i < lines; ++i) {
            const NX::RectF& r = text.GetLineRect(i);
            EXPECT_NEAR(r.y, firstY + i * h, 1e-3);
            EXPECT_NEAR(r.x, (200 - r.width) * c.hAlign, 1e-3);
            EXPECT_FLOAT_EQ(r.height, h);
        }
    }
    // Top-left: the extent is the widest line by the lines' height.
    text.SetAlignment(0.0f, 0.0f);
    text.SetAvailableSize(200, 100);
    const NX::PointI extent = text.GetTextExtent();
    EXPECT_EQ(extent.x, static_cast<int>(text.GetLineRect(2).width + 0.5f));
    EXPECT_EQ(extent.y, static_cast<int>(3 * h + 0.5f));
    EXPECT_EQ(text.GetMaxLineWidth(), static_cast<int>(text.MeasureWidth(NX::String("ccc")) + 0.99f));
}

} // namespace font_text_test

namespace font_text_test {

TEST(Fonts, OneRegisteredFontPerDescriptionWithSerialIdsAndMetricsMeasuredOnce)
{
    const RCPtr<NX::LFont> first = NX::LFont::Create("Fonts Test Face", 0, 12.0f);
    const struct
    {
        const char* name;
        int style;
        float size;
        bool same;
    } cases[] = {
        {"Fonts Test Face", 0, 12.0f, true},
        {"FONTS TEST FACE", 0, 12.0f, true},
        {"Fonts Test Face", 0, 12.5f, false},
        {"Fonts Test Face", 1, 12.0f, false},
    };
    int lastId = first->GetId();
    for (const auto& c : cases) {
        const RCPtr<NX::LFont> font = NX::LFont::Create(c.name, c.style, c.size);
        EXPECT_EQ(font == first, c.same) << c.name << " " << c.style << " " << c.size;
        if (!c.same) {
            EXPECT_EQ(font->GetId(), lastId + 1);
            lastId = font->GetId();
        }
        EXPECT_EQ(NX::LFont::FindById(font->GetId()), font);
    }
    EXPECT_FALSE(NX::LFont::FindById(lastId + 1000));

    const RCPtr<NX::LFont> sans = NX::LFont::Create("DejaVu Sans", 0, 20.0f);
    const int height = sans->GetHeight();
    EXPECT_GE(height, 20);
    EXPECT_LT(sans->GetAscent(), 0);
    EXPECT_GT(sans->GetDescent(), 0);
    EXPECT_EQ(sans->GetHeight(), height);
    EXPECT_EQ(sans->GetMeasureCount(), 1);

    // Taken out of the registry, a description makes a new font; a second removal asserts.
    const RCPtr<NX::LFont> gone = NX::LFont::Create("Fonts Test Gone", 0, 9.0f);
    EXPECT_EQ(gone->RemoveContainedReferences(), NX::NX_OK);
    EXPECT_EQ(NX::LFont::FindIndex("Fonts Test Gone", 0, 9.0f), -1);
    nxtest::AssertionCapture assertions;
    EXPECT_EQ(gone->RemoveContainedReferences(), NX::NX_E_FAIL);
    EXPECT_EQ(assertions.Count("Font", 141), 1);
    EXPECT_NE(NX::LFont::Create("Fonts Test Gone", 0, 9.0f), gone);
}

} // namespace font_text_test
