// The mixer simulator "/Mixer": channel count and assignment properties, assignments kept unique
// across channels, and the refused channel counts.
#include "devices/MixerSimulator.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/StringTranslator.h"

#include "HostTestSupport.h"

#include <gtest/gtest.h>

namespace {

QString text(StateMap* map, const std::string& path)
{
    return map->getProperty(path)->translatorAs<StringTranslator>()->string();
}

void setText(StateMap* map, const std::string& path, const QString& value)
{
    map->getProperty(path)->translatorAs<StringTranslator>()->setString(value);
}

TEST(MixerSimulator, PublishesTheChannelCountAndOneAssignmentPerChannel)
{
    zul::refptr<StateMap> map = hosttest::makeStateMap();
    zul::refptr<MixerSimulator> simulator(new MixerSimulator(map.get(), QStringLiteral("2")));
    EXPECT_EQ(map->getProperty("/Mixer/NumberOfChannels")
                  ->translatorAs<IntegerTranslator>()
                  ->unnormalizedValue(),
              2);
    EXPECT_TRUE(map->findProperty("/Mixer/ChannelAssignment1"));
    EXPECT_TRUE(map->findProperty("/Mixer/ChannelAssignment2"));
    EXPECT_FALSE(map->findProperty("/Mixer/ChannelAssignment3"));
}

TEST(MixerSimulator, AnAssignmentIsTakenFromEveryOtherChannel)
{
    zul::refptr<StateMap> map = hosttest::makeStateMap();
    zul::refptr<MixerSimulator> simulator(new MixerSimulator(map.get(), QStringLiteral("4")));
    setText(map.get(), "/Mixer/ChannelAssignment1", QStringLiteral("deck-a"));
    setText(map.get(), "/Mixer/ChannelAssignment3", QStringLiteral("deck-b"));
    setText(map.get(), "/Mixer/ChannelAssignment4", QStringLiteral("deck-a"));
    // Channel 4 took "deck-a" from channel 1.
    EXPECT_EQ(text(map.get(), "/Mixer/ChannelAssignment1"), QString());
    setText(map.get(), "/Mixer/ChannelAssignment1", QStringLiteral("deck-a"));
    setText(map.get(), "/Mixer/ChannelAssignment2", QStringLiteral("deck-a"));
    EXPECT_EQ(text(map.get(), "/Mixer/ChannelAssignment1"), QString());
    EXPECT_EQ(text(map.get(), "/Mixer/ChannelAssignment2"), QStringLiteral("deck-a"));
    EXPECT_EQ(text(map.get(), "/Mixer/ChannelAssignment3"), QStringLiteral("deck-b"));
    EXPECT_EQ(text(map.get(), "/Mixer/ChannelAssignment4"), QString());

    // Clearing a channel touches no other.
    setText(map.get(), "/Mixer/ChannelAssignment3", QString());
    EXPECT_EQ(text(map.get(), "/Mixer/ChannelAssignment2"), QStringLiteral("deck-a"));
}

using MixerSimulatorDeathTest = ::testing::TestWithParam<const char*>;

TEST_P(MixerSimulatorDeathTest, ChannelCountsOutsideOneToFourEndTheProgram)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEATH(
        {
            zul::refptr<StateMap> map = hosttest::makeStateMap();
            MixerSimulator simulator(map.get(), QString::fromLatin1(GetParam()));
        },
        "Wrong number of simulated mixer channels");
}

INSTANTIATE_TEST_SUITE_P(Counts, MixerSimulatorDeathTest, ::testing::Values("5", "0", "two"));

} // namespace
