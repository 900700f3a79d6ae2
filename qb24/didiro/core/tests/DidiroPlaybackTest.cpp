// The didiro with two real decks on a real property tree: a WAV written by the test is loaded on
// deck 1 through "/Didiro/Deck1/Track/TrackName", "PlayPause" is pressed, and the audio blocks run
// by the test carry exactly that audio to the output at the channel fader's gain; pausing gives
// silence, and the idle tick publishes the silence flag, the time display and the platter angle.
#include "didiro/mixer/Mixer.h"
#include "didiro/mixer/MixerChannelControl.h"
#include "didiro/mixer/MixerControl.h"
#include "didiro/mixer/VolumeControl.h"
#include "didiro/core/tests/DidiroFixture.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/TimeTranslator.h"

#include "testsupport/SignalAnalysis.h"

#include "didiro/deck/TrackDeckControl.h"
#include "didiro/deckcontrol/DeckControl.h"

#include <cmath>

namespace {

using namespace didirotest;

constexpr int kPlaybackRate = 44100;

// The left channel of a stereo recording.
std::vector<float> leftOf(const qbtest::WavData& data)
{
    return qbtest::channelOf(data.samples, data.channels, 0);
}

// Where `played` lies in `reference`, and the gain it was played at there.
struct Found
{
    qbtest::CorrelationMatch match;
    double gain = 0.0;
};

Found find(const std::vector<float>& reference, const std::vector<float>& played)
{
    Found found;
    found.match = qbtest::bestMatch(reference, played);
    if (found.match.lag < 0 || size_t(found.match.lag) + played.size() > reference.size())
        return found;
    const std::vector<float> excerpt(reference.begin() + found.match.lag,
                                     reference.begin() + found.match.lag + long(played.size()));
    found.gain = qbtest::rms(played) / qbtest::rms(excerpt);
    return found;
}

// A time value in seconds from its components.
double secondsOf(const TimeTranslator& time)
{
    int hours = 0, minutes = 0, seconds = 0, hundredths = 0;
    time.getTime(hours, minutes, seconds, hundredths);
    return hours * 3600.0 + minutes * 60.0 + seconds + hundredths / 100.0;
}

class DidiroPlaybackTest : public DidiroFixture
{
protected:
    DidiroPlaybackTest() : DidiroFixture(internalMixer()) {}

    float faderGain() const
    {
        MixerChannelControl* channel = didiro->mixerControl->channelControl(0);
        return channel && channel->volumeControl() ? channel->volumeControl()->fader()->targetGain()
                                                   : -1.0f;
    }
};

TEST_F(DidiroPlaybackTest, PlaysTheLoadedTrackAtTheFaderGainAndPauseGivesSilence)
{
    const qbtest::WavData noise = makeNoise(8.0, kPlaybackRate);
    const QString file = writeWav(QStringLiteral("noise.wav"), noise);
    ASSERT_FALSE(file.isEmpty());
    build(kPlaybackRate, 256);
    ASSERT_TRUE(load(file));
    EXPECT_EQ(text(deckPath(0, "Track/TrackName")), file);

    // Nothing plays yet: silence, and the idle tick says so.
    const std::vector<float> before = render(kPlaybackRate / 4);
    EXPECT_LT(qbtest::rms(before), 1e-5);
    idle();
    EXPECT_TRUE(isOn("/Didiro/Silent"));

    pressPlayPause();
    EXPECT_TRUE(isOn(deckPath(0, "PlayState")));
    render(kPlaybackRate / 2); // the transport and the faders settle
    const std::vector<float> played = render(kPlaybackRate / 2);
    const std::vector<float> reference = leftOf(noise);
    const Found atStart = find(reference, played);
    EXPECT_GT(atStart.match.correlation, 0.98);
    ASSERT_GT(faderGain(), 0.0f);
    const double otherStages = atStart.gain / faderGain();
    idle();
    EXPECT_FALSE(isOn("/Didiro/Silent"));

    // The channel fader moves: the output follows the fader's gain and nothing else.
    const float lowerGain = [&] {
        setInteger("/Didiro/Mixer/Channel1/Volume/Level", 64);
        return faderGain();
    }();
    ASSERT_GT(lowerGain, 0.0f);
    render(kPlaybackRate / 4); // the gain's smoother
    const Found lower = find(reference, render(kPlaybackRate / 2));
    EXPECT_GT(lower.match.correlation, 0.98);
    EXPECT_GT(lower.match.lag, atStart.match.lag);
    EXPECT_NEAR(lower.gain, otherStages * lowerGain, 0.02 * otherStages * lowerGain);

    // Pause: silence after the deck's short fade.
    pressPlayPause();
    EXPECT_FALSE(isOn(deckPath(0, "PlayState")));
    render(kPlaybackRate / 4);
    EXPECT_LT(qbtest::rms(render(kPlaybackRate / 4)), 1e-5);
    idle();
    EXPECT_TRUE(isOn("/Didiro/Silent"));
}

TEST_F(DidiroPlaybackTest, IdleTickShowsTheMovingPositionOfAPlayingDeck)
{
    const QString file = writeWav(QStringLiteral("noise.wav"), makeNoise(8.0, kPlaybackRate));
    build(kPlaybackRate, 256);
    ASSERT_TRUE(load(file));
    pressPlayPause();
    render(kPlaybackRate * 2);
    // Two ticks out of three update the time display.
    for (int i = 0; i < 3; ++i)
        idle();
    const double played =
        didiro->deckControls[0]->getTrackDeckControl()->deckStatus().samplePosition / kPlaybackRate;
    EXPECT_GT(played, 1.0);
    auto elapsed = property(deckPath(0, "Track/ElapsedTime"))->translatorAs<TimeTranslator>();
    ASSERT_TRUE(elapsed);
    EXPECT_NEAR(secondsOf(*elapsed), played, 0.011);
    EXPECT_FALSE(elapsed->shortString().isEmpty());
    auto remaining = property(deckPath(0, "Track/RemainingTime"))->translatorAs<TimeTranslator>();
    EXPECT_NEAR(secondsOf(*remaining), played - 8.0, 0.011);
    auto position =
        property(deckPath(0, "Track/SongPosition"))->translatorAs<NormalizedFloatTranslator>();
    ASSERT_TRUE(position);
    EXPECT_NEAR(position->value(), played / 8.0, 0.005);
    // The needle turns one revolution per 1.8 s from 30 degrees at the main cue (the start).
    auto needle =
        property(deckPath(0, "Track/NeedleAngle"))->translatorAs<NormalizedFloatTranslator>();
    const double turns = played / 1.8 + 30.0 / 360.0;
    EXPECT_NEAR(needle->value(), turns - std::floor(turns), 0.005);
}

} // namespace
