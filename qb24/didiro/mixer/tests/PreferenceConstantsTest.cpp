// The constants shared by the preference controls and the library filter box.
#include "didiro/mixer/PreferenceConstants.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(PreferenceConstantsTest, OnOffValuesAndProfiles)
{
    EXPECT_EQ(PreferenceConstants::onValue(), QStringLiteral("On"));
    EXPECT_EQ(PreferenceConstants::offValue(), QStringLiteral("Off"));
    EXPECT_TRUE(PreferenceConstants::isOn(QStringLiteral("On")));
    EXPECT_FALSE(PreferenceConstants::isOn(QStringLiteral("on")));
    EXPECT_FALSE(PreferenceConstants::isOn(QStringLiteral("Off")));
    EXPECT_EQ(PreferenceConstants::applicationProfileName(), "Application");
    EXPECT_EQ(PreferenceConstants::userProfileName(), "User");
    EXPECT_EQ(PreferenceConstants::keyMatchingModes(),
              QStringList({QStringLiteral("Match"), QStringLiteral("Compatible")}));
    EXPECT_EQ(PreferenceConstants::compatibleModeIndex(), 1);
}

TEST(PreferenceConstantsTest, TempoFilterRanges)
{
    EXPECT_EQ(PreferenceConstants::tempoToleranceSteps(),
              (std::vector<int>{0, 1, 2, 3, 5, 10, 15}));
    struct Case
    {
        double tempo;
        int step;
        bool ok;
        int lowest;
        int highest;
    };
    const Case cases[] = {
        {127.6, 0, true, 128, 128}, // one criterion
        {90.2, 6, true, 75, 105},   // 31 criteria
        {90.5, 4, true, 86, 96},    {120.0, 7, false, 0, 0},
        {120.0, -1, false, 0, 0},   {std::nan(""), 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        int lowest = 0;
        int highest = 0;
        EXPECT_EQ(PreferenceConstants::tempoFilterRange(c.tempo, c.step, lowest, highest), c.ok)
            << c.tempo << " " << c.step;
        if (c.ok) {
            EXPECT_EQ(lowest, c.lowest);
            EXPECT_EQ(highest, c.highest);
        }
    }
}

TEST(PreferenceConstantsTest, DefaultProfileColours)
{
    const QColor blue(QStringLiteral("#2b84ef"));
    const QColor green(QStringLiteral("#02c63e"));
    const auto& colours = PreferenceConstants::defaultProfileColours();
    for (int pair = 0; pair < 4; ++pair) {
        EXPECT_EQ(colours[size_t(2 * pair)], blue);
        EXPECT_EQ(colours[size_t(2 * pair + 1)], green);
    }
    EXPECT_EQ(colours[8], blue);
    EXPECT_EQ(colours[9], blue);
    EXPECT_EQ(colours[10], green);
    EXPECT_EQ(colours[11], green);
}

} // namespace
