// The whole player as a user meets it: the built QB24 program on a private JACK server with the
// dummy driver, a data root with a demo drive folder written by scripts/make-demo-drive.sh, and
// the property tree driven through the program's property console the way the skin drives it.
// The drive gets its library with the demo tracks in it (through the import of
// "/Client/Librarian/AddToDatabaseAndLoadToDeck<N>"), deck 1 plays the WAV track, and a JACK
// client of the test records the output: the track's audio at speed 1, its tempo at +8 %, its
// pitch kept by the key lock, silence after a pause. The quit property ends the program with
// the quit reason's code; a second start finds the same library and the saved client state.
#include "ProgramTestSupport.h"
#include "testsupport/JackCapture.h"
#include "testsupport/JackServer.h"
#include "testsupport/PlayerProcess.h"
#include "testsupport/SignalAnalysis.h"
#include "testsupport/TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace programtest;

namespace {

constexpr int kFileRate = 44100;

const QString kDeck1 = QStringLiteral("/Didiro/Deck1");
const QString kDeck2 = QStringLiteral("/Didiro/Deck2");

// The first channel of an audio file decoded by FFmpeg at its own rate.
std::vector<float> decodeFirstChannel(const QString& file)
{
    const QByteArray raw =
        run(QStringLiteral("ffmpeg"),
            {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
             QStringLiteral("-i"), file, QStringLiteral("-f"), QStringLiteral("f32le"),
             QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-")});
    std::vector<float> interleaved(size_t(raw.size()) / sizeof(float));
    if (!interleaved.empty())
        std::memcpy(interleaved.data(), raw.constData(), interleaved.size() * sizeof(float));
    return qbtest::channelOf(interleaved, 2, 0);
}

// Two seconds of deck 1's output, recorded after a second of settling.
std::vector<float> recordSeconds(qbtest::JackCapture& capture)
{
    capture.start();
    const bool full = capture.waitForFrames(size_t(3 * kRate), kTimeoutMs);
    capture.stop();
    const std::vector<float> recorded = capture.channel(0);
    if (!full || recorded.size() < size_t(2 * kRate))
        return {};
    return std::vector<float>(recorded.end() - 2 * kRate, recorded.end());
}

class PlayerEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
#ifdef QB_SANITIZED_BUILD
        // An unoptimised program under the sanitizers cannot keep the output in real time at
        // +8 % with key lock: the road is checked in the normal build.
        GTEST_SKIP() << "needs real-time audio from an optimised build";
#endif
        ASSERT_TRUE(server.start(kRate, 256, 4, 2)) << "the JACK dummy server did not start";
        // The unit's folders under the data root, as scripts/run.sh lays them out.
        for (const char* folder : {"media/wm55-internal/.config", "media/DEMO", "tmp"})
            ASSERT_TRUE(QDir().mkpath(root.filePath(QString::fromLatin1(folder))));
        drive = root.filePath(QStringLiteral("media/DEMO"));
        ASSERT_FALSE(run(QStringLiteral("bash"),
                         {QStringLiteral(QB24_SOURCE_DIR "/scripts/make-demo-drive.sh"), drive})
                         .isEmpty())
            << "the demo tracks could not be written";
        database = drive + QStringLiteral("/Korvel Library/m.db");
    }

    // Starts the program and waits until its audio runs and the demo drive has its library.
    void startPlayer(qbtest::PlayerProcess& player)
    {
        ASSERT_TRUE(player.start(QStringLiteral(QB24_BINARY),
                                 qbtest::PlayerProcess::environment(root.path(), server.name())));
        ASSERT_TRUE(player.waitForLog(QStringLiteral("The didiro renders the audio blocks")))
            << player.log().toStdString();
        ASSERT_TRUE(waitWhileRunning(player, [&] { return QFileInfo::exists(database); }))
            << "the demo drive got no library\n"
            << player.log().toStdString();
    }

    QString demoTrack(const char* name) const
    {
        return drive + QStringLiteral("/Demo/") + QString::fromUtf8(name);
    }

    // Adds a demo track to the library through a deck and waits until the deck has it loaded.
    void addAndLoad(qbtest::PlayerProcess& player, const QString& deck, int deckNumber,
                    const char* file, const char* title)
    {
        ASSERT_TRUE(player.set(
            QStringLiteral("/Client/Librarian/AddToDatabaseAndLoadToDeck%1").arg(deckNumber),
            urlJson(demoTrack(file))));
        ASSERT_TRUE(
            player.waitForValue(deck + QStringLiteral("/Track/SongName"), QString::fromUtf8(title)))
            << player.log().toStdString();
        ASSERT_TRUE(player.waitForValue(deck + QStringLiteral("/Track/SongLoaded"),
                                        QStringLiteral("\"state\":true"),
                                        deck + QStringLiteral("/Track/SongLoadingFailed")))
            << player.log().toStdString();
    }

    qbtest::JackServer server;
    const qbtest::TempDir root;
    QString drive;
    QString database;
};

} // namespace

TEST_F(PlayerEndToEnd, DemoTracksAreAddedToTheDrivesLibraryPlayedOnDeckOneAndRemembered)
{
    QString libraryId;
    {
        qbtest::PlayerProcess player(kTimeoutMs);
        startPlayer(player);
        if (HasFatalFailure())
            return;
        libraryId = query(database, QStringLiteral("SELECT uuid FROM Information;"));
        EXPECT_FALSE(libraryId.isEmpty());

        // The three demo tracks go into the drive's library, two of them through deck 2.
        addAndLoad(player, kDeck2, 2, "Demo Tone 124.flac", "Demo Tone 124");
        if (HasFatalFailure())
            return;
        addAndLoad(player, kDeck2, 2, "Demo Pulse 128.mp3", "Demo Pulse 128");
        if (HasFatalFailure())
            return;
        addAndLoad(player, kDeck1, 1, "Demo Beat 120.wav", "Demo Beat 120");
        if (HasFatalFailure())
            return;
        EXPECT_EQ(query(database, QStringLiteral("SELECT COUNT(*) FROM Track;")),
                  QStringLiteral("3"));
        EXPECT_TRUE(player.get(kDeck1 + QStringLiteral("/Track/ArtistName"))
                        .contains(QStringLiteral("QB24 Demo")));
        EXPECT_TRUE(
            player.get(kDeck1 + QStringLiteral("/CurrentBPM")).contains(QStringLiteral("120")))
            << player.get(kDeck1 + QStringLiteral("/CurrentBPM")).toStdString();
        // The offline analyzer gives deck 2's track its own tempo (not the 120 of a track
        // without analysis).
        // The tempo a deck shows, to one decimal.
        const auto shownBpm = [&](const QString& deck) {
            const QJsonObject value =
                QJsonDocument::fromJson(player.get(deck + QStringLiteral("/CurrentBPM")).toUtf8())
                    .object();
            return std::round(value.value(QStringLiteral("value")).toDouble() * 10.0) / 10.0;
        };
        EXPECT_TRUE(waitWhileRunning(player, [&] { return shownBpm(kDeck2) == 128.0; }))
            << player.get(kDeck2 + QStringLiteral("/CurrentBPM")).toStdString();
        // The library's analysis controller takes the command to analyse every unanalysed track
        // (a track whose analysis its deck stopped by loading the next one is analysed there).
        const QString analyzer = QStringLiteral("/Client/Librarian/Analyzer/");
        ASSERT_TRUE(player.set(analyzer + QStringLiteral("AnalyzeUnanalyzed"),
                               QStringLiteral("{\"state\":true}")));
        EXPECT_TRUE(player.waitForValue(analyzer + QStringLiteral("AnalyzeUnanalyzed"),
                                        QStringLiteral("\"state\":false")))
            << player.get(analyzer + QStringLiteral("AnalyzeUnanalyzed")).toStdString();

        // Deck 1 plays, key lock off: the output carries the file's samples at speed 1.
        qbtest::JackCapture capture(2, 30.0);
        ASSERT_TRUE(capture.open());
        ASSERT_EQ(capture.connectFrom(QStringLiteral("Didiro Audio:outport")), 2);
        const std::vector<float> file = decodeFirstChannel(demoTrack("Demo Beat 120.wav"));
        ASSERT_GT(file.size(), size_t(30 * kFileRate));
        ASSERT_TRUE(player.set(kDeck1 + QStringLiteral("/Track/KeyLock"),
                               QStringLiteral("{\"state\":false}")));
        ASSERT_TRUE(
            player.set(kDeck1 + QStringLiteral("/Play"), QStringLiteral("{\"state\":true}")));
        ASSERT_TRUE(player.waitForValue(kDeck1 + QStringLiteral("/PlayState"),
                                        QStringLiteral("\"state\":true")));
        const QString positionBefore = player.get(kDeck1 + QStringLiteral("/Track/ElapsedTime"));
        std::vector<float> recorded = recordSeconds(capture);
        ASSERT_FALSE(recorded.empty());
        const qbtest::CorrelationMatch atSpeedOne = qbtest::bestExcerptMatch(
            qbtest::resample(file, kFileRate, kRate, 1.0), recorded, kRate / 4);
        EXPECT_GT(atSpeedOne.correlation, 0.9) << "lag " << atSpeedOne.lag;
        EXPECT_NEAR(qbtest::dominantExcerptFrequency(recorded, kRate, 300.0, 700.0, kRate / 4),
                    440.0, 4.4);
        EXPECT_NE(player.get(kDeck1 + QStringLiteral("/Track/ElapsedTime")), positionBefore)
            << "the position moves while the deck plays";

        // +8 %: the slider at the end of its default range of 8 %. The tempo and the pitch rise.
        ASSERT_TRUE(
            player.set(kDeck1 + QStringLiteral("/Speed"), QStringLiteral("{\"value\":1.0}")));
        EXPECT_TRUE(waitWhileRunning(player, [&] { return shownBpm(kDeck1) == 129.6; }))
            << player.get(kDeck1 + QStringLiteral("/CurrentBPM")).toStdString();
        recorded = recordSeconds(capture);
        ASSERT_FALSE(recorded.empty());
        const qbtest::CorrelationMatch faster = qbtest::bestExcerptMatch(
            qbtest::resample(file, kFileRate, kRate, 1.08), recorded, kRate / 4);
        EXPECT_GT(faster.correlation, 0.9) << "lag " << faster.lag;
        EXPECT_NEAR(qbtest::dominantExcerptFrequency(recorded, kRate, 300.0, 700.0, kRate / 4),
                    440.0 * 1.08, 4.4);

        // Key lock on at +8 %: the tone keeps its pitch.
        ASSERT_TRUE(player.set(kDeck1 + QStringLiteral("/Track/KeyLock"),
                               QStringLiteral("{\"state\":true}")));
        recorded = recordSeconds(capture);
        ASSERT_FALSE(recorded.empty());
        EXPECT_NEAR(qbtest::dominantExcerptFrequency(recorded, kRate, 300.0, 700.0, kRate / 4),
                    440.0, 4.4);

        // Pause: silence.
        ASSERT_TRUE(
            player.set(kDeck1 + QStringLiteral("/Play"), QStringLiteral("{\"state\":false}")));
        ASSERT_TRUE(player.waitForValue(kDeck1 + QStringLiteral("/PlayState"),
                                        QStringLiteral("\"state\":false")));
        ASSERT_TRUE(player.waitForValue(QStringLiteral("/Didiro/Silent"),
                                        QStringLiteral("\"state\":true")));
        capture.start();
        ASSERT_TRUE(capture.waitForFrames(size_t(kRate / 2), kTimeoutMs));
        capture.stop();
        EXPECT_LT(qbtest::rms(capture.channel(0)), 1e-4);

        // A client setting that the state file keeps.
        ASSERT_TRUE(player.set(QStringLiteral("/Client/EnablePageCacheStatistics"),
                               QStringLiteral("{\"state\":true}")));

        // No analysis is left running.
        EXPECT_TRUE(player.waitForValue(analyzer + QStringLiteral("TracksInProgress"),
                                        QStringLiteral("\"value\":0")))
            << player.get(analyzer + QStringLiteral("TracksInProgress")).toStdString();

        // Quit: the program ends in order with the quit reason's code (power off).
        ASSERT_TRUE(player.quit()) << player.log().toStdString();
        EXPECT_EQ(player.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(player.process().exitCode(), 0) << player.log().toStdString();
        EXPECT_FALSE(player.log().contains(QStringLiteral("failed to process an audio block")));

        // Every demo track was analysed and its analysis stored.
        const QString performance = drive + QStringLiteral("/Korvel Library/p.db");
        EXPECT_EQ(
            query(performance,
                  QStringLiteral("SELECT COUNT(*) FROM PerformanceData WHERE isAnalyzed = 1;")),
            QStringLiteral("3"));
        EXPECT_EQ(query(database, QStringLiteral("SELECT group_concat(tempo, ' ') FROM (SELECT "
                                                 "printf('%.1f', bpmAnalyzed) AS tempo FROM Track "
                                                 "ORDER BY filename);")),
                  QStringLiteral("120.0 128.0 124.0"));
    }

    // A second start: the same library, its tracks, and the saved setting.
    qbtest::PlayerProcess player(kTimeoutMs);
    startPlayer(player);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(query(database, QStringLiteral("SELECT uuid FROM Information;")), libraryId);
    EXPECT_EQ(query(database, QStringLiteral("SELECT COUNT(*) FROM Track;")), QStringLiteral("3"));
    EXPECT_TRUE(player.get(QStringLiteral("/Client/EnablePageCacheStatistics"))
                    .contains(QStringLiteral("\"state\":true")));
    ASSERT_TRUE(player.quit()) << player.log().toStdString();
    EXPECT_EQ(player.process().exitCode(), 0);
}
