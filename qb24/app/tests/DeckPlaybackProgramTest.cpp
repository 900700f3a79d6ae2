// The built QB24 program on a private JACK server with the dummy driver, driven as a user would
// through the property tree (the property console on its standard input): a track written by the
// test is loaded on deck 1 through "/Didiro/Deck1/Track/TrackName" and started with
// "/Didiro/Deck1/Play"; a JACK client of the test records the program's first output pair (deck
// 1's output, and the main output of the player) and finds the track's audio in it. Pausing gives
// silence; the quit property ends the program with the quit reason's code.
#include "ProgramTestSupport.h"
#include "testsupport/JackCapture.h"
#include "testsupport/JackServer.h"
#include "testsupport/PlayerProcess.h"
#include "testsupport/SignalAnalysis.h"
#include "testsupport/TempDir.h"
#include "testsupport/WavFile.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <random>

using namespace programtest;

namespace {

// Seeded stereo white noise: any stretch of it is found in a recording only where it was played.
qbtest::WavData makeNoise(double seconds)
{
    qbtest::WavData data;
    data.sampleRate = kRate;
    data.channels = 2;
    data.bitsPerSample = 16;
    data.samples.resize(size_t(seconds * kRate) * 2);
    std::mt19937 random(23);
    std::uniform_real_distribution<float> value(-0.25f, 0.25f);
    for (size_t i = 0; i < data.samples.size(); i += 2)
        data.samples[i] = data.samples[i + 1] = value(random);
    return data;
}

} // namespace

TEST(DeckPlaybackProgram, ATrackLoadedAndPlayedOnDeckOneIsWhatTheOutputCarries)
{
    qbtest::JackServer server;
    ASSERT_TRUE(server.start(kRate, 256, 4, 2)) << "the JACK dummy server did not start";
    const qbtest::TempDir root;
    const qbtest::WavData noise = makeNoise(20.0);
    const QString track = root.filePath(QStringLiteral("noise.wav"));
    ASSERT_TRUE(qbtest::WavFile::write(track, noise));

    qbtest::PlayerProcess player(kTimeoutMs);
    ASSERT_TRUE(player.start(QStringLiteral(QB24_BINARY),
                             qbtest::PlayerProcess::environment(root.path(), server.name())));
    ASSERT_TRUE(player.waitForLog(QStringLiteral("The didiro renders the audio blocks")))
        << player.log().toStdString();
    if (player.log().contains(QStringLiteral("No track data factory")))
        GTEST_SKIP() << "The player has no track data factory: its decks cannot load tracks";

    // The user chooses the track for deck 1.
    EXPECT_TRUE(
        player
            .command(
                QStringLiteral("set /Didiro/Deck1/Track/TrackName {\"string\":\"%1\"}").arg(track))
            .startsWith(QStringLiteral("ok")));
    ASSERT_TRUE(player.waitForValue(QStringLiteral("/Didiro/Deck1/Track/SongLoaded"),
                                    QStringLiteral("\"state\":true"),
                                    QStringLiteral("/Didiro/Deck1/Track/SongLoadingFailed")))
        << player.log().toStdString();

    // The first output pair carries deck 1.
    qbtest::JackCapture capture(2, 30.0);
    ASSERT_TRUE(capture.open());
    ASSERT_EQ(capture.connectFrom(QStringLiteral("Didiro Audio:outport")), 2);
    capture.start();
    // Key lock off: the deck plays the file's samples as they are (with key lock the stretcher
    // keeps the pitch but not the waveform of noise).
    ASSERT_TRUE(player.command(QStringLiteral("set /Didiro/Deck1/Track/KeyLock {\"state\":false}"))
                    .startsWith(QStringLiteral("ok")));
    ASSERT_TRUE(player.command(QStringLiteral("set /Didiro/Deck1/Play {\"state\":true}"))
                    .startsWith(QStringLiteral("ok")));
    ASSERT_TRUE(player.waitForValue(QStringLiteral("/Didiro/Deck1/PlayState"),
                                    QStringLiteral("\"state\":true")));
    ASSERT_TRUE(capture.waitForFrames(size_t(4 * kRate), kTimeoutMs));
    capture.stop();
    const std::vector<float> recorded = capture.channel(0);
    // The last two seconds of what was recorded after the start, in quarter seconds.
    ASSERT_GE(recorded.size(), size_t(4 * kRate));
    const std::vector<float> excerpt(recorded.end() - 2 * kRate, recorded.end());
    const qbtest::CorrelationMatch match =
        qbtest::bestExcerptMatch(qbtest::channelOf(noise.samples, 2, 0), excerpt, kRate / 4);
    EXPECT_GT(match.correlation, 0.9) << "lag " << match.lag;
    EXPECT_GT(qbtest::rms(excerpt), 0.01);

    // Pause: silence.
    ASSERT_TRUE(player.command(QStringLiteral("set /Didiro/Deck1/Play {\"state\":false}"))
                    .startsWith(QStringLiteral("ok")));
    ASSERT_TRUE(player.waitForValue(QStringLiteral("/Didiro/Deck1/PlayState"),
                                    QStringLiteral("\"state\":false")));
    ASSERT_TRUE(
        player.waitForValue(QStringLiteral("/Didiro/Silent"), QStringLiteral("\"state\":true")));
    capture.start();
    ASSERT_TRUE(capture.waitForFrames(size_t(kRate / 2), kTimeoutMs));
    capture.stop();
    EXPECT_LT(qbtest::rms(capture.channel(0)), 1e-4);

    // Quit through the quit property: the program ends with the quit reason's code (power off).
    ASSERT_TRUE(player.quit()) << player.log().toStdString();
    EXPECT_EQ(player.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player.process().exitCode(), 0) << player.log().toStdString();
    EXPECT_FALSE(player.log().contains(QStringLiteral("failed to process an audio block")));
}
