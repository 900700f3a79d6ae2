#include "dsp/framework/yqParameterTypeFloat.h"
#include "dsp/framework/yqParameterTypeInt.h"
#include "dsp/framework/yqParameterTypeString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

std::string valueWithUnit(const yqParameterType& type, float x)
{
    char buffer[64];
    type.formatValueWithUnit(buffer, sizeof buffer, x);
    return buffer;
}

TEST(yqParameterType, FloatTextsAndParsing)
{
    const yqParameterTypeFloat percent(0.0f, 100.0f, "%.0f", "%");
    const yqParameterTypeFloat cutBoost(-12.0f, 12.0f, "%+.1f", "dB");
    const yqParameterTypeFloat semis(-24.0f, 24.0f, "%+.2f", "Semi");
    const struct Case
    {
        const yqParameterTypeFloat& type;
        float x;
        const char* text;
    } texts[] = {
        {percent, 0.5f, "50"},     {percent, 1.0f, "100"},    {cutBoost, 0.5f, "0.0"},
        {cutBoost, 1.0f, "+12.0"}, {cutBoost, 0.0f, "-12.0"}, {semis, 0.5f, "0.00"},
        {semis, 0.75f, "+12.00"},
    };
    for (const Case& c : texts)
        EXPECT_EQ(c.type.valueText(c.x), c.text) << c.x;
    EXPECT_EQ(percent.unitText(0.5f), "%");
    EXPECT_EQ(valueWithUnit(cutBoost, 1.0f), "+12.0 dB");

    EXPECT_FLOAT_EQ(percent.parseValue("150", 0.2f), 1.0f);
    EXPECT_FLOAT_EQ(percent.parseValue("25", 0.2f), 0.25f);
    EXPECT_FLOAT_EQ(percent.parseValue("abc", 0.2f), 0.2f);
    EXPECT_FLOAT_EQ(cutBoost.parseValue("-6", 0.0f), 0.25f);
    const yqParameterTypeFloat flat(3.0f, 3.0f, "%.1f", "");
    EXPECT_FLOAT_EQ(flat.parseValue("3", 0.7f), 0.0f);
}

TEST(yqParameterType, UnsafeFormatsFallBackToPlainNumbers)
{
    const yqParameterTypeFloat withText(0.0f, 1.0f, "%s", "");
    const yqParameterTypeFloat twoConversions(0.0f, 1.0f, "%f %f", "");
    const yqParameterTypeInt intAsFloat(0, 4, "%f");
    const yqParameterTypeInt star(0, 4, "%*d");
    EXPECT_STREQ(withText.format(), "%.2f");
    EXPECT_EQ(withText.valueText(0.5f), "0.50");
    EXPECT_EQ(twoConversions.valueText(0.5f), "0.50");
    EXPECT_EQ(intAsFloat.valueText(0.5f), "2");
    EXPECT_EQ(star.valueText(1.0f), "4");
    // Plain text and "%%" are fine.
    const yqParameterTypeFloat literal(0.0f, 100.0f, "%.0f %%", "");
    EXPECT_EQ(literal.valueText(0.5f), "50 %");
}

TEST(yqParameterType, IndexMappingOfSteppedTypes)
{
    const yqParameterTypeInt semitones(-12, 24, "%+d", "st");
    const struct Case
    {
        float x;
        int index;
        const char* text;
    } cases[] = {
        {0.0f, -12, "-12"}, {0.5f, 0, "0"},    {1.0f, 12, "+12"},   {0.52f, 0, "0"},
        {0.53f, 1, "+1"},   {2.0f, 12, "+12"}, {-1.0f, -12, "-12"}, {std::nanf(""), -12, "-12"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(semitones.normalizedToIndex(c.x), c.index) << c.x;
        EXPECT_EQ(semitones.valueText(c.x), c.text) << c.x;
    }
    EXPECT_FLOAT_EQ(semitones.indexToNormalized(-20), 0.0f);
    EXPECT_FLOAT_EQ(semitones.indexToNormalized(0), 0.5f);
    EXPECT_FLOAT_EQ(semitones.indexToNormalized(30), 1.0f);
    EXPECT_FLOAT_EQ(semitones.normalizedToValue(0.75f), 6.0f);

    EXPECT_FLOAT_EQ(semitones.parseValue("6", 0.0f), 0.75f);
    EXPECT_FLOAT_EQ(semitones.parseValue("-40", 0.5f), 0.0f);
    EXPECT_FLOAT_EQ(semitones.parseValue("40", 0.5f), 1.0f);
    EXPECT_FLOAT_EQ(semitones.parseValue("x", 0.25f), 0.25f);

    EXPECT_EQ(semitones.coarseStep(), 12);
    EXPECT_FLOAT_EQ(semitones.stepNormalized(1, 2, 0.25f), 0.75f);
    EXPECT_FLOAT_EQ(semitones.stepNormalized(-1, 0, 0.5f), 11.0f / 24.0f);
    EXPECT_EQ(yqParameterTypeInt(0, 25, "%d").coarseStep(), 10);
    EXPECT_EQ(yqParameterTypeInt(0, 19, "%d").coarseStep(), 1);

    // Without steps every index past the minimum is 1 and no division happens.
    const yqParameterTypeInt none(3, 0, "%d");
    EXPECT_FLOAT_EQ(none.indexToNormalized(4), 1.0f);
    EXPECT_FLOAT_EQ(none.parseValue("9", 0.0f), 0.0f);

    const yqParameterTypeFloat continuous(0.0f, 1.0f, "%.2f", "");
    EXPECT_FLOAT_EQ(continuous.stepNormalized(3, 0, 0.5f), 0.515f);
    EXPECT_FLOAT_EQ(continuous.stepNormalized(-30, 2, 0.5f), 0.0f);
}

TEST(yqParameterType, StringChoicesMatchTypedText)
{
    const yqParameterTypeString modes("Repitch|ElastiquePro|Drum/Perc|Solo/Vocals");
    int count = 0;
    const char* const* texts = modes.valueTexts(count);
    ASSERT_EQ(count, 4);
    EXPECT_STREQ(texts[2], "Drum/Perc");
    EXPECT_EQ(modes.stepCount(), 3);
    EXPECT_EQ(modes.coarseStep(), 1);
    EXPECT_EQ(modes.valueText(1.0f / 3.0f), "ElastiquePro");

    const float current = 0.0f;
    const struct Case
    {
        const char* text;
        float expected;
    } cases[] = {
        {"drum", 2.0f / 3.0f}, {"  SOLO / voc", 1.0f}, {"Elastique Pro", 1.0f / 3.0f},
        {"xyz", current},      {"", current},          {"r", 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(modes.parseValue(c.text, current), c.expected) << c.text;

    // The first entry wins a tie; a whole match beats a longer entry with the same prefix.
    const yqParameterTypeString tie("Drum|Drum/Perc");
    EXPECT_FLOAT_EQ(tie.parseValue("drum", 0.5f), 0.0f);
    EXPECT_FLOAT_EQ(tie.parseValue("drum/", 0.0f), 1.0f);

    const yqParameterTypeString empty("");
    EXPECT_EQ(empty.entryCount(), 0);
    EXPECT_EQ(empty.stepCount(), -1);
    EXPECT_EQ(empty.valueText(0.5f), "");
    EXPECT_FLOAT_EQ(empty.parseValue("a", 0.4f), 0.4f);
    EXPECT_EQ(yqParameterTypeString("A||B|").entryCount(), 4);
}

} // namespace
