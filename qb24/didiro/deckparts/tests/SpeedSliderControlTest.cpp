// The tempo slider on a real state map: "Speed" is the slider (normalised, centre 0.5) and
// "SpeedState" the deviation in percent; ranges, widening, tempo displays, neutral detection and
// its pulse, the flash, the offsets and the range preference.
#include "didiro/deckparts/SpeedSliderControl.h"

#include "DeckPartsFixture.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace deckparts_test;

namespace {

const std::string kDeck = "/Didiro/Deck1/";
const QStringList kPreferredRanges{"2", "4", "6", "8", "10", "12", "16", "25", "50", "100"};

class SpeedSliderTest : public ::testing::Test, public DeckPartsFixture
{
protected:
    SpeedSliderTest()
    {
        setList("/Client/Preferences/Profile/Application/DefaultSpeedRange", 3, kPreferredRanges);
        slider = zul::make_ref<SpeedSliderControl>(deckNode.get(), map.get(), 0);
        deck = zul::make_ref<TestDeck>();
        slider->setDeck(deck);
        slider->setTrackDeckControl(deck);
    }
    zul::refptr<NormalizedFloatTranslator> fader() { return normalized(kDeck + "Speed"); }
    float percent() { return normalized(kDeck + "SpeedState")->unnormalized(); }
    void moveFader(float v) { fader()->setValue(v, 0u, 0u); }
    int rangeIndex() { return stringList(kDeck + "SpeedRange")->index(); }

    zul::refptr<SpeedSliderControl> slider;
    zul::refptr<TestDeck> deck;
};

} // namespace

TEST_F(SpeedSliderTest, StartsNeutralAtTheTracksOwnTempoWithThePreferredRange)
{
    EXPECT_DOUBLE_EQ(slider->speed(), 1.0);
    EXPECT_DOUBLE_EQ(slider->currentTempo(), 120.0);
    EXPECT_EQ(rangeIndex(), 1) << "the preference's \"8\" is the slider's \"8\"";
    EXPECT_FLOAT_EQ(fader()->value(), 0.5f);
    EXPECT_FLOAT_EQ(fader()->minimum(), 0.0f);
    EXPECT_FLOAT_EQ(fader()->maximum(), 1.0f);
    EXPECT_FLOAT_EQ(normalized(kDeck + "SpeedState")->minimum(), -100.0f);
    EXPECT_FLOAT_EQ(normalized(kDeck + "SpeedState")->maximum(), 100.0f);
    EXPECT_TRUE(isOn(kDeck + "SpeedNeutral"));
    EXPECT_EQ(slider->flashInterval(), 250);
    EXPECT_EQ(stringList(kDeck + "SpeedRange")->entries(),
              (QStringList{"4", "8", "10", "20", "50", "100"}));
}

// Moving the fader: (range index, fader position) -> speed and the percent in "SpeedState".
struct FaderCase
{
    int range;
    float position;
    double speed;
    float percent;
};

class SpeedSliderFader : public SpeedSliderTest, public ::testing::WithParamInterface<FaderCase>
{
};

TEST_P(SpeedSliderFader, FaderPositionGivesSpeedInTheSelectedRange)
{
    const FaderCase c = GetParam();
    slider->setSpeedRangeIndex(c.range);
    moveFader(c.position);
    EXPECT_NEAR(slider->speed(), c.speed, 1e-6);
    EXPECT_NEAR(percent(), c.percent, 1e-4);
    EXPECT_EQ(rangeIndex(), c.range) << "a fader move never changes the range";
    ASSERT_FALSE(deck->deckTempos.empty());
    EXPECT_NEAR(deck->deckTempos.back(), 120.0 * c.speed, 1e-4);
    EXPECT_NEAR(deck->contentTempos.back(), 120.0 * c.speed, 1e-4);
    ASSERT_FALSE(deck->syncTempos.empty()) << "the deck's sync control learns the fader's tempo";
    EXPECT_NEAR(deck->syncTempos.back(), 120.0 * c.speed, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SpeedSliderFader,
    ::testing::Values(FaderCase{1, 0.75f, 1.04, 4.0f}, FaderCase{1, 0.0f, 0.92, -8.0f},
                      FaderCase{0, 1.0f, 1.04, 4.0f}, FaderCase{2, 0.25f, 0.95, -5.0f},
                      FaderCase{3, 0.6f, 1.04, 4.0f}, FaderCase{5, 1.0f, 2.0, 100.0f},
                      FaderCase{5, 0.0f, 0.0, -100.0f}));

// Asking for a tempo: the range widens until it holds the speed and the fader follows.
struct TempoCase
{
    double tempo;
    int range;
    float position;
};

class SpeedSliderTempo : public SpeedSliderTest, public ::testing::WithParamInterface<TempoCase>
{
};

TEST_P(SpeedSliderTempo, TempoWidensTheRangeAndMovesTheFader)
{
    const TempoCase c = GetParam();
    slider->setTempo(c.tempo);
    EXPECT_NEAR(slider->currentTempo(), c.tempo, 1e-9);
    EXPECT_EQ(rangeIndex(), c.range);
    EXPECT_NEAR(fader()->value(), c.position, 1e-5);
    // "SpeedState" shows at most +-100 %.
    EXPECT_NEAR(percent(), std::min(100.0f, float(c.tempo / 120.0 * 100.0 - 100.0)), 0.01);
}

INSTANTIATE_TEST_SUITE_P(Table, SpeedSliderTempo,
                         ::testing::Values(TempoCase{132.0, 2, 1.0f},    // 1.1: range 10
                                           TempoCase{123.6, 1, 0.6875f}, // 1.03: stays at 8
                                           TempoCase{60.0, 4, 0.0f},     // 0.5: range 50
                                           TempoCase{300.0, 5, 1.0f}));  // beyond 100 %: last

TEST_F(SpeedSliderTest, SpeedStateIsOnlyPublishedNotObeyed)
{
    normalized(kDeck + "SpeedState")->setUnnormalized(6.0f);
    EXPECT_DOUBLE_EQ(slider->speed(), 1.0);
    EXPECT_TRUE(deck->deckTempos.empty());
}

TEST_F(SpeedSliderTest, NeutralWindowIsOpenAtBothEnds)
{
    const std::pair<float, bool> cases[] = {
        {0.5f, true}, {0.4995f, true}, {0.5005f, true}, {0.499f, false}, {0.501f, false}};
    for (const auto& c : cases) {
        fader()->setValue(c.first, 0u, 0u);
        EXPECT_EQ(slider->isNeutral(), c.second) << c.first;
    }
}

struct DisplayCase
{
    double base;
    double speed;
    float mixerMin, mixerMax;
    float bpm, mixerBpm;
};

class SpeedSliderDisplays : public SpeedSliderTest,
                            public ::testing::WithParamInterface<DisplayCase>
{
};

TEST_P(SpeedSliderDisplays, TempoIsFoldedIntoTheMixersRange)
{
    const DisplayCase c = GetParam();
    normalized(kDeck + "CurrentMixerBPM")->setRange(c.mixerMin, c.mixerMax);
    slider->setBaseBpm(c.base);
    slider->setSpeed(false, c.speed);
    EXPECT_NEAR(normalized(kDeck + "CurrentBPM")->unnormalized(), c.bpm, 0.01);
    EXPECT_NEAR(normalized(kDeck + "CurrentMixerBPM")->unnormalized(), c.mixerBpm, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Table, SpeedSliderDisplays,
                         ::testing::Values(DisplayCase{120, 1.0, 60, 300, 120, 120},
                                           DisplayCase{120, 0.45, 60, 300, 54, 108},
                                           DisplayCase{174, 1.8, 60, 300, 313.2f, 156.6f},
                                           DisplayCase{45, 1.0, 60, 180, 45, 90},
                                           DisplayCase{200, 1.0, 60, 180, 200, 100}));

TEST_F(SpeedSliderTest, ZeroSpeedKeepsTheMixerTempoAndFoldingAlwaysEnds)
{
    slider->setSpeed(false, 0.5);
    const float before = normalized(kDeck + "CurrentMixerBPM")->unnormalized();
    slider->setSpeed(false, 0.0);
    EXPECT_FLOAT_EQ(normalized(kDeck + "CurrentBPM")->unnormalized(), 0.0f);
    EXPECT_FLOAT_EQ(normalized(kDeck + "CurrentMixerBPM")->unnormalized(), before);
    // A mixer range starting at 0 cannot be reached by doubling: the update still returns.
    normalized(kDeck + "CurrentMixerBPM")->setRange(0.0f, 300.0f);
    slider->setSpeed(false, 0.001);
    EXPECT_GT(normalized(kDeck + "CurrentMixerBPM")->unnormalized(), 0.0f);
}

TEST_F(SpeedSliderTest, UnusableTempoValuesAreIgnored)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double bad : {nan, inf, 0.0, -120.0})
        slider->setBaseBpm(bad);
    EXPECT_DOUBLE_EQ(slider->baseBpm(), 120.0);
    slider->setTempo(nan);
    slider->setSpeed(false, inf);
    EXPECT_DOUBLE_EQ(slider->speed(), 1.0);
    EXPECT_TRUE(deck->deckTempos.empty());
    EXPECT_TRUE(deck->syncTempos.empty());
}

TEST_F(SpeedSliderTest, FlashIntervalFollowsTheTempo)
{
    const std::pair<double, int> cases[] = {{120.0, 250},
                                            {20.0, 1500},
                                            {15.0, 2000},
                                            {10.0, 2000},
                                            {0.0, 2000},
                                            {-3.0, 2000},
                                            {std::numeric_limits<double>::quiet_NaN(), 2000}};
    for (const auto& c : cases)
        EXPECT_EQ(SpeedSliderControl::flashIntervalFor(c.first), c.second) << c.first;

    const bool before = isOn(kDeck + "TempoSyncedFlashState");
    slider->setBaseBpm(20.0);
    slider->updateTempoSyncedFlash();
    EXPECT_NE(isOn(kDeck + "TempoSyncedFlashState"), before);
    EXPECT_EQ(slider->flashInterval(), 1500);
}

TEST_F(SpeedSliderTest, RangeChangeKeepsTheTempoOfALoadedTrack)
{
    deck->trackLoaded = true;
    moveFader(0.75f);                              // range 8: 1.04
    stringList(kDeck + "SpeedRange")->setIndex(3); // 20
    EXPECT_NEAR(slider->speed(), 1.04, 1e-6);
    EXPECT_NEAR(fader()->value(), 0.6f, 1e-5);
}

TEST_F(SpeedSliderTest, RangeChangeWithoutTrackKeepsTheFader)
{
    moveFader(0.75f);
    stringList(kDeck + "SpeedRange")->setIndex(3);
    EXPECT_NEAR(slider->speed(), 1.10, 1e-6);
    EXPECT_NEAR(fader()->value(), 0.75f, 1e-6);
    EXPECT_NEAR(percent(), 10.0f, 1e-4);
}

TEST_F(SpeedSliderTest, SmallerRangeThanTheSpeedOfALoadedTrackWidensAgain)
{
    deck->trackLoaded = true;
    slider->setTempo(132.0);                       // 1.1, range 10
    stringList(kDeck + "SpeedRange")->setIndex(0); // 4 cannot hold 1.1
    EXPECT_NEAR(slider->speed(), 1.1, 1e-9);
    EXPECT_EQ(rangeIndex(), 2);
}

TEST_F(SpeedSliderTest, OffsetsShowTheSideOfTheCentreAndResetClearsThem)
{
    moveFader(0.3f);
    EXPECT_TRUE(isOn(kDeck + "SpeedOffsetUp"));
    EXPECT_FALSE(isOn(kDeck + "SpeedOffsetDown"));
    moveFader(0.7f);
    EXPECT_FALSE(isOn(kDeck + "SpeedOffsetUp"));
    EXPECT_TRUE(isOn(kDeck + "SpeedOffsetDown"));
    EXPECT_FALSE(isOn(kDeck + "SpeedNeutral"));

    slider->resetSpeed();
    EXPECT_FLOAT_EQ(fader()->value(), 0.5f);
    EXPECT_DOUBLE_EQ(slider->speed(), 1.0);
    EXPECT_FALSE(isOn(kDeck + "SpeedOffsetUp"));
    EXPECT_FALSE(isOn(kDeck + "SpeedOffsetDown"));
    EXPECT_TRUE(isOn(kDeck + "SpeedNeutral"));
}

TEST_F(SpeedSliderTest, PassingThroughTheCentreShowsNeutralForAMoment)
{
    moveFader(0.48f);
    ASSERT_FALSE(isOn(kDeck + "SpeedNeutral"));
    QSignalSpy neutral(twoState(kDeck + "SpeedNeutral").get(), &TwoStateTranslator::valueChanged);
    moveFader(0.52f); // from below 1 to above 1 in one step
    ASSERT_TRUE(neutral.wait(2000));
    EXPECT_TRUE(isOn(kDeck + "SpeedNeutral"));
    // While the pulse holds, a refresh cannot switch it off.
    slider->updateSpeedNeutral();
    EXPECT_TRUE(isOn(kDeck + "SpeedNeutral"));
    ASSERT_TRUE(neutral.wait(2000));
    EXPECT_FALSE(isOn(kDeck + "SpeedNeutral"));

    // Moving on the same side posts no pulse.
    neutral.clear();
    moveFader(0.51f);
    QCoreApplication::processEvents(); // a pulse would be queued without delay
    EXPECT_EQ(neutral.count(), 0);
    EXPECT_FALSE(isOn(kDeck + "SpeedNeutral"));
}

TEST_F(SpeedSliderTest, CurrentBpmEditableFlag)
{
    slider->setCurrentBpmEditable(false);
    EXPECT_FALSE(normalized(kDeck + "CurrentBPM")->editable());
    slider->setCurrentBpmEditable(true);
    EXPECT_TRUE(normalized(kDeck + "CurrentBPM")->editable());
}

// The range preference: neutral deck, running deck, stopped deck.
TEST_F(SpeedSliderTest, RangePreferenceOnANeutralDeckSelectsTheRange)
{
    stringList("/Client/Preferences/Profile/Application/DefaultSpeedRange")->setIndex(7); // 25
    EXPECT_EQ(rangeIndex(), 4) << "the first slider range holding 25 % is 50 %";
}

TEST_F(SpeedSliderTest, RangePreferenceOnARunningDeckKeepsItsSpeed)
{
    deck->trackLoaded = true;
    deck->running = true;
    slider->setTempo(132.0); // 1.1 in range 10
    stringList("/Client/Preferences/Profile/Application/DefaultSpeedRange")->setIndex(1); // 4
    EXPECT_EQ(rangeIndex(), 2) << "4 % cannot hold 1.1";
    EXPECT_NEAR(slider->speed(), 1.1, 1e-9);
    stringList("/Client/Preferences/Profile/Application/DefaultSpeedRange")->setIndex(8); // 50
    EXPECT_EQ(rangeIndex(), 4);
    EXPECT_NEAR(slider->speed(), 1.1, 1e-9);
}

TEST_F(SpeedSliderTest, RangePreferenceOnAStoppedDeckKeepsTheFader)
{
    deck->trackLoaded = true;
    moveFader(0.75f);                                                                     // 1.04
    stringList("/Client/Preferences/Profile/Application/DefaultSpeedRange")->setIndex(4); // 10
    EXPECT_EQ(rangeIndex(), 2);
    EXPECT_NEAR(fader()->value(), 0.75f, 1e-6);
    EXPECT_NEAR(slider->speed(), 1.05, 1e-6);
}
