// The built program tried as a careless or hostile user would: a FIFO given to a deck, signals
// repeated while it shuts down, a state folder that is missing or cannot be made, a URL that is no
// URL, and a second player importing into the same drive at the same time. Each run has its own
// data root, single-instance key and JACK dummy server.
#include "ProgramTestSupport.h"

#include "testsupport/JackServer.h"
#include "testsupport/PlayerProcess.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestSignals.h"
#include "testsupport/WavFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#include <sys/stat.h>

using namespace programtest;

namespace {

const QString kClientState =
    QStringLiteral("media/wm55-internal/AppDataUser/Vekmora/QB24/State/BrellixClientState.json");

class ProgramRobustness : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start(kRate, 256, 4, 2)) << "the JACK dummy server did not start";
        for (const char* folder : {"media/wm55-internal/.config", "media/DRIVE", "tmp"})
            ASSERT_TRUE(QDir().mkpath(root.filePath(QString::fromLatin1(folder))));
        drive = root.filePath(QStringLiteral("media/DRIVE"));
    }

    // Starts a player on the data root; false when it does not come up.
    bool start(qbtest::PlayerProcess& player,
               const std::function<void(QProcessEnvironment&)>& adjust = {})
    {
        QProcessEnvironment env = qbtest::PlayerProcess::environment(root.path(), server.name());
        if (adjust)
            adjust(env);
        return player.start(QStringLiteral(QB24_BINARY), env) &&
               player.waitForLog(QStringLiteral("The didiro renders the audio blocks"));
    }

    // A short WAV on the drive.
    QString writeTrack(const QString& name, double frequency = 440.0)
    {
        const QString path = drive + QLatin1Char('/') + name;
        return qbtest::WavFile::write(path, qbtest::makeSine(frequency, 1.0, 44100)) ? path
                                                                                     : QString();
    }

    // Waits for the program's end; its exit code, or -1 when it did not end normally in time.
    static int exitCode(qbtest::PlayerProcess& player)
    {
        if (!player.process().waitForFinished(kTimeoutMs) ||
            player.process().exitStatus() != QProcess::NormalExit)
            return -1;
        return player.process().exitCode();
    }

    qbtest::JackServer server;
    const qbtest::TempDir root;
    QString drive;
};

} // namespace

TEST_F(ProgramRobustness, AFifoOnADeckIsRefusedAndTheDeckAndTheQuitGoOn)
{
    const QString fifo = drive + QStringLiteral("/x.wav");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString track = writeTrack(QStringLiteral("tone.wav"));
    ASSERT_FALSE(track.isEmpty());
    qbtest::PlayerProcess player(kTimeoutMs);
    ASSERT_TRUE(start(player)) << player.log().toStdString();

    ASSERT_TRUE(player.set(QStringLiteral("/Didiro/Deck2/LoadToDeck"),
                           QStringLiteral("{\"string\":\"%1\"}").arg(fifo)));
    EXPECT_TRUE(player.waitForValue(QStringLiteral("/Didiro/Deck2/Track/SongLoadingFailed"),
                                    QStringLiteral("\"state\":true")))
        << player.log().toStdString();
    // The deck takes the next track.
    ASSERT_TRUE(player.set(QStringLiteral("/Didiro/Deck2/LoadToDeck"),
                           QStringLiteral("{\"string\":\"%1\"}").arg(track)));
    EXPECT_TRUE(player.waitForValue(QStringLiteral("/Didiro/Deck2/Track/SongLoaded"),
                                    QStringLiteral("\"state\":true")))
        << player.log().toStdString();

    // A text that is no URL is refused with its reason, not answered "ok".
    const QString answer = player.command(
        QStringLiteral("set /Client/Librarian/AddToDatabaseAndLoadToDeck1 {\"url\":\"::::%%%\"}"));
    EXPECT_TRUE(answer.startsWith(QStringLiteral("error")) && answer.contains("not a valid URL"))
        << answer.toStdString();

    EXPECT_TRUE(player.quit()) << player.log().toStdString();
    EXPECT_EQ(player.process().exitCode(), 0);
    EXPECT_TRUE(QFileInfo::exists(root.filePath(kClientState)));
}

TEST_F(ProgramRobustness, ASecondSignalWhileShuttingDownKeepsTheStateAndTheOrderedEnd)
{
    qbtest::PlayerProcess player(kTimeoutMs);
    ASSERT_TRUE(start(player)) << player.log().toStdString();
    const auto pid = static_cast<pid_t>(player.process().processId());
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(player.waitForLog(QStringLiteral("Brellix shutting down")))
        << player.log().toStdString();
    ::kill(pid, SIGTERM);
    ::kill(pid, SIGINT);
    EXPECT_EQ(exitCode(player), 0) << player.log().toStdString();
    EXPECT_TRUE(QFileInfo::exists(root.filePath(kClientState)));
    EXPECT_TRUE(player.log().contains(QStringLiteral("Brellix shut down.")))
        << player.log().toStdString();
}

TEST_F(ProgramRobustness, AMissingStateFolderIsMadeAndAnUnwritableOneIsReportedAsAnError)
{
    {
        qbtest::PlayerProcess player(kTimeoutMs);
        ASSERT_TRUE(start(player)) << player.log().toStdString();
        const QString folder = root.filePath(QStringLiteral("elsewhere/not/made/yet"));
        ASSERT_TRUE(player.set(QStringLiteral("/Client/Locations/StatePath"),
                               QStringLiteral("{\"string\":\"%1\"}").arg(folder)));
        EXPECT_TRUE(player.quit()) << player.log().toStdString();
        EXPECT_EQ(player.process().exitCode(), 0);
        EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/BrellixClientState.json")));
    }
    {
        // A regular file stands where the folder would be: the save fails and says so.
        ASSERT_TRUE(root.writeFile("blocker", "a file"));
        qbtest::PlayerProcess player(kTimeoutMs);
        ASSERT_TRUE(start(player)) << player.log().toStdString();
        ASSERT_TRUE(player.set(QStringLiteral("/Client/Locations/StatePath"),
                               QStringLiteral("{\"string\":\"%1\"}")
                                   .arg(root.filePath(QStringLiteral("blocker/state")))));
        EXPECT_TRUE(player.quit()) << player.log().toStdString();
        EXPECT_TRUE(player.log().contains(QStringLiteral("Could not write the client state")))
            << player.log().toStdString();
        EXPECT_EQ(root.readFile("blocker"), QByteArray("a file"));
    }
}

TEST_F(ProgramRobustness, TwoPlayersImportingIntoOneDriveKeepEveryTrackOnce)
{
    // Two players on one data root (two single-instance keys) add tracks to the same drive's
    // library at the same time: each waits for the other's writes.
    constexpr int kTracksEach = 12;
    QStringList tracks;
    for (int i = 0; i < 2 * kTracksEach; ++i) {
        tracks << writeTrack(QStringLiteral("track %1.wav").arg(i, 2, 10, QLatin1Char('0')),
                             220.0 + 10.0 * i);
        ASSERT_FALSE(tracks.last().isEmpty());
    }
    const QString database = drive + QStringLiteral("/Korvel Library/m.db");
    qbtest::PlayerProcess first(kTimeoutMs);
    ASSERT_TRUE(start(first)) << first.log().toStdString();
    ASSERT_TRUE(waitWhileRunning(first, [&] { return QFileInfo::exists(database); }));
    qbtest::PlayerProcess second(kTimeoutMs);
    ASSERT_TRUE(start(second)) << second.log().toStdString();

    for (int i = 0; i < kTracksEach; ++i) {
        ASSERT_TRUE(first.set(QStringLiteral("/Client/Librarian/AddToDatabaseAndLoadToDeck1"),
                              urlJson(tracks.at(i))));
        ASSERT_TRUE(second.set(QStringLiteral("/Client/Librarian/AddToDatabaseAndLoadToDeck2"),
                               urlJson(tracks.at(kTracksEach + i))));
    }
    const QString total = QString::number(2 * kTracksEach);
    EXPECT_TRUE(waitWhileRunning(
        first,
        [&] {
            return query(database, QStringLiteral("SELECT COUNT(DISTINCT path) FROM Track;")) ==
                   total;
        }))
        << first.log().toStdString() << second.log().toStdString();
    EXPECT_TRUE(first.quit());
    EXPECT_TRUE(second.quit());
    EXPECT_EQ(query(database, QStringLiteral("SELECT COUNT(*) FROM Track;")), total);
    EXPECT_EQ(query(database, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    EXPECT_EQ(query(database, QStringLiteral("PRAGMA foreign_key_check;")), QString());
}
