// The time display: its rules as a table of deck readings and what they show, then a loaded
// deck's properties after playing, updated by the didiro timer's tick.
#include "didiro/deck/TimeDisplayControl.h"
#include "didiro/deck/tests/DeckAudioFixture.h"
#include "didiro/deck/tests/TrackDeckControlFixture.h"
#include "didiro/events/PositionModifierStack.h"
#include "statemap/translators/TimeTranslator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct DisplayCase
{
    const char* name;
    TimeDisplayControl::Reading reading;
    bool trackTime;
    int warningTime;
    double elapsed;
    double remaining;
    bool warning;
    int barsElapsed;
    int barsRemaining;
};

TimeDisplayControl::Reading at(double beat, double beatSeconds, double totalSeconds, bool playing,
                               double speed = 1.0)
{
    TimeDisplayControl::Reading r;
    r.beat = beat;
    r.beatSeconds = beatSeconds;
    r.totalSeconds = totalSeconds;
    r.lengthBeats = totalSeconds * 2.0; // 120 BPM
    r.playing = playing;
    r.speedFactor = speed;
    return r;
}

class TimeDisplayRules : public ::testing::TestWithParam<DisplayCase>
{
};

} // namespace

TEST_P(TimeDisplayRules, ReadingsShowTheirTimesWarningAndBars)
{
    const DisplayCase& c = GetParam();
    const TimeDisplayControl::Shown s =
        TimeDisplayControl::compute(c.reading, c.trackTime, c.warningTime);
    EXPECT_DOUBLE_EQ(s.elapsed, c.elapsed) << c.name;
    EXPECT_DOUBLE_EQ(s.remaining, c.remaining) << c.name;
    EXPECT_EQ(s.warning, c.warning) << c.name;
    EXPECT_EQ(s.barsElapsed, c.barsElapsed) << c.name;
    EXPECT_EQ(s.barsRemaining, c.barsRemaining) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, TimeDisplayRules,
    ::testing::Values(
        DisplayCase{"no warning time never flashes", at(190, 95, 100, true), true, 0, 95, -5, false,
                    48, 3},
        DisplayCase{"inside the warning time while playing", at(180, 90, 100, true), true, 30, 90,
                    -10, true, 46, 6},
        DisplayCase{"paused: no warning", at(180, 90, 100, false), true, 30, 90, -10, false, 46, 6},
        DisplayCase{"before the warning time", at(100, 50, 100, true), true, 30, 50, -50, false, 26,
                    26},
        DisplayCase{"a track not twice the warning time", at(70, 35, 45, true), true, 30, 35, -10,
                    false, 18, 6},
        DisplayCase{"at the end", at(200, 100, 100, true), true, 30, 100, 0, false, 51, 1},
        DisplayCase{"half speed in deck time", at(20, 10, 100, true, 0.5), false, 0, 20, -180,
                    false, 6, 46},
        DisplayCase{"half speed in track time", at(20, 10, 100, true, 0.5), true, 0, 10, -90, false,
                    6, 46},
        DisplayCase{"the beat before the first downbeat", at(-1, -0.5, 100, true), true, 0, -0.5,
                    -100.5, false, -1, 51},
        DisplayCase{"the first downbeat", at(0, 0, 100, true), true, 0, 0, -100, false, 1, 51},
        DisplayCase{"the last beat of bar 1", at(3.5, 1.75, 100, true), true, 0, 1.75, -98.25,
                    false, 1, 50}));

TEST(TimeDisplayRules, WarningTimesAreWholeSecondsOfThePreference)
{
    EXPECT_EQ(TimeDisplayControl::warningTimeOf(30.0000001), 30);
    EXPECT_EQ(TimeDisplayControl::warningTimeOf(29.999999), 30);
    EXPECT_EQ(TimeDisplayControl::warningTimeOf(29.6), 29);
    EXPECT_EQ(TimeDisplayControl::warningTimeOf(0.4), 0);
    EXPECT_EQ(TimeDisplayControl::warningTimeOf(NAN), 0);
}

TEST(TimeDisplay, APlayingDeckShowsItsTimeAndBarsAtTheIdleTick)
{
    tdc::ControlFixture f;
    const QString wav = f.writeWav(QStringLiteral("noise.wav"), deckaudio::makeNoise(30.0, 44100));
    ASSERT_TRUE(f.load(wav));
    f.setOn("PlayPause", true);
    f.setOn("PlayPause", false);
    f.pump();
    ASSERT_TRUE(f.waitFor([&] {
        f.render(4096);
        return f.trackDeck().lastBeatPosition() > 9.0;
    }));
    f.pump();
    const double beat = f.trackDeck().lastBeatPosition();
    const double seconds = beat / 2.0; // 120 BPM, beat 0 at the start
    EXPECT_NEAR(f.prop("ElapsedTime")->translatorAs<TimeTranslator>()->seconds(),
                std::floor(seconds), 1e-6);
    EXPECT_NEAR(f.prop("RemainingTime")->translatorAs<TimeTranslator>()->seconds(),
                -std::floor(30.0 - seconds + 0.005), 1.0);
    EXPECT_NEAR(f.unnormalized("SongPosition"), seconds / 30.0, 1e-3);
    EXPECT_EQ(f.integer("BarsElapsed"), int(std::floor(beat / 4.0)) + 1);
    EXPECT_EQ(f.integer("BarsRemaining"), int(1.0 + (60.0 - beat) / 4.0));
}
