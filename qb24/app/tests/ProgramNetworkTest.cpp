// Two runs of the program as two units on one machine: each in a network namespace of its own,
// joined by a veth pair, each with its own data root (and so its own "NetworkUuid") and instance
// key, both on the null audio output. They find each other through discovery, connect their
// exchange, list each other's beat information, carry it once subscribed, and a unit that quits
// is withdrawn. Skips where namespaces cannot be made.
#include "ProgramTestSupport.h"

#include "testsupport/NetworkNamespacePair.h"
#include "testsupport/PlayerProcess.h"
#include "testsupport/TempDir.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

using namespace programtest;

namespace {

// One unit: a program started inside namespace `side` of the pair.
struct UnitRun
{
    UnitRun(const qbtest::NetworkNamespacePair& pair, int side) : player(kTimeoutMs)
    {
        QProcessEnvironment env = qbtest::PlayerProcess::environment(
            root.path(), QStringLiteral("qbtest-absent-") + QUuid::createUuid().toString(QUuid::Id128));
        env.insert(QStringLiteral("JACK_NO_START_SERVER"), QStringLiteral("1"));
        env.remove(QStringLiteral("QB24_NETWORK_OFF"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"),
                   QStringLiteral("zul.brellix.info=true\nzul.brellix.network.info=true"));
        started = player.start(QStringLiteral("ip"),
                               {QStringLiteral("netns"), QStringLiteral("exec"), pair.name(side),
                                QStringLiteral(QB24_BINARY)},
                               env) &&
                  player.waitForLog(QStringLiteral("Start-up complete"));
    }
    // The text of a String property (empty when there is none).
    QString text(const QString& path)
    {
        return QJsonDocument::fromJson(player.get(path).toUtf8())
            .object()
            .value(QStringLiteral("string"))
            .toString();
    }

    qbtest::TempDir root;
    qbtest::PlayerProcess player;
    bool started = false;
};

TEST(ProgramsOnTwoUnits, FindEachOtherCarryBeatInfoAndWithdrawAUnitThatQuits)
{
    qbtest::NetworkNamespacePair pair;
    if (!pair.isReady())
        GTEST_SKIP() << "No network namespaces here: " << pair.error().toStdString();
    UnitRun a(pair, 0);
    UnitRun b(pair, 1);
    ASSERT_TRUE(a.started) << a.player.log().toStdString();
    ASSERT_TRUE(b.started) << b.player.log().toStdString();

    const QString idA = a.text(QStringLiteral("/Network/NetworkId"));
    const QString idB = b.text(QStringLiteral("/Network/NetworkId"));
    ASSERT_EQ(idA.size(), 38) << idA.toStdString(); // with braces
    ASSERT_NE(idA, idB);
    EXPECT_TRUE(a.player.log().contains(QStringLiteral("Local UUID: ") + idA));
    EXPECT_TRUE(a.player.log().contains(QStringLiteral("Syncing Over Network enabled!")));

    // Each lists the other: the directory connection, and the other's beat-info node with its
    // name.
    const QString nodeOfB = QStringLiteral("/Didiro/BeatInfoSenderControl/") + idB;
    const QString nodeOfA = QStringLiteral("/Didiro/BeatInfoSenderControl/") + idA;
    ASSERT_TRUE(a.player.waitForValue(nodeOfB + QStringLiteral("/Id"), QStringLiteral("string")));
    ASSERT_TRUE(b.player.waitForValue(nodeOfA + QStringLiteral("/Id"), QStringLiteral("string")));
    EXPECT_FALSE(a.text(nodeOfB + QStringLiteral("/Id")).isEmpty());
    EXPECT_EQ(a.player.get(QStringLiteral("/Network/NumberOfDirectorySockets")),
              QStringLiteral("{\"value\":1}"));
    EXPECT_TRUE(a.player.log().contains(QStringLiteral("Number of directory sockets changed: 1")));

    // Not subscribed: A shows the defaults. Subscribed: B's decks (no track: all zero) arrive.
    EXPECT_EQ(a.player.get(nodeOfB + QStringLiteral("/Tempo1")), QStringLiteral("{\"value\":128}"));
    EXPECT_EQ(a.player.get(nodeOfB + QStringLiteral("/PositionInSamples2")),
              QStringLiteral("{\"value\":-1}"));
    ASSERT_TRUE(a.player.set(nodeOfB + QStringLiteral("/Enabled"), QStringLiteral("{\"state\":true}")));
    ASSERT_TRUE(a.player.waitForValue(nodeOfB + QStringLiteral("/Tempo1"),
                                      QStringLiteral("{\"value\":0}")));
    EXPECT_TRUE(a.player.waitForValue(nodeOfB + QStringLiteral("/PositionInSamples2"),
                                      QStringLiteral("{\"value\":0}")));
    // B's own view of A was not subscribed.
    EXPECT_EQ(b.player.get(nodeOfA + QStringLiteral("/Tempo1")), QStringLiteral("{\"value\":128}"));

    // B quits in order; A withdraws B's node and its directory connection.
    ASSERT_TRUE(b.player.quit());
    EXPECT_TRUE(b.player.log().contains(QStringLiteral("Brellix shut down.")));
    EXPECT_TRUE(waitWhileRunning(a.player, [&] {
        return a.player.get(nodeOfB + QStringLiteral("/Id")).isEmpty() &&
               a.player.get(QStringLiteral("/Network/NumberOfDirectorySockets")) ==
                   QStringLiteral("{\"value\":0}");
    }));
    ASSERT_TRUE(a.player.quit());
    EXPECT_TRUE(a.player.log().contains(QStringLiteral("Brellix shut down.")));
}

} // namespace
