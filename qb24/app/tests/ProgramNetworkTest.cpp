// Two runs of the program as two units on one machine: each in a network namespace of its own,
// joined by a veth pair, each with its own data root (and so its own "NetworkUuid") and instance
// key. On the null audio output they find each other through discovery, connect their
// exchange, list each other's beat information, carry it once subscribed, and a unit that quits
// is withdrawn. On one JACK dummy server, recorded by one JACK client in the same cycles, a
// synced deck of one follows the other's in tempo and phase, and takes the master role when the
// master stops. Skip where namespaces cannot be made.
#include "ProgramTestSupport.h"

#include "testsupport/JackCapture.h"
#include "testsupport/JackServer.h"
#include "testsupport/NetworkNamespacePair.h"
#include "testsupport/NetworkUnitProcess.h"
#include "testsupport/PlayerProcess.h"
#include "testsupport/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <vector>

using namespace programtest;

namespace {

// One unit: the program inside namespace `side` of the pair.
struct UnitRun : qbtest::NetworkUnitProcess
{
    UnitRun(const qbtest::NetworkNamespacePair& pair, int side,
            const QString& jackServer = QString())
        : NetworkUnitProcess(QStringLiteral(QB24_BINARY), pair, side, jackServer, kTimeoutMs)
    {}
};

// The distances (samples) from each of the follower's clicks to the nearest click of the
// leader, sorted; empty when either has fewer than four clicks.
std::vector<double> phaseErrors(const std::vector<float>& leader,
                                const std::vector<float>& follower)
{
    std::vector<double> errors =
        qbtest::onsetOffsets(qbtest::clickOnsets(leader), qbtest::clickOnsets(follower));
    for (double& e : errors)
        e = std::abs(e);
    std::sort(errors.begin(), errors.end());
    return errors;
}

TEST(ProgramsOnTwoUnits, FindEachOtherCarryBeatInfoAndWithdrawAUnitThatQuits)
{
    qbtest::NetworkNamespacePair pair;
    if (!pair.isReady())
        GTEST_SKIP() << "No network namespaces here: " << pair.error().toStdString();
    UnitRun a(pair, 0);
    UnitRun b(pair, 1);
    ASSERT_TRUE(a.isStarted()) << a.player().log().toStdString();
    ASSERT_TRUE(b.isStarted()) << b.player().log().toStdString();

    const QString idA = a.text(QStringLiteral("/Network/NetworkId"));
    const QString idB = b.text(QStringLiteral("/Network/NetworkId"));
    ASSERT_EQ(idA.size(), 38) << idA.toStdString(); // with braces
    ASSERT_NE(idA, idB);
    EXPECT_TRUE(a.player().log().contains(QStringLiteral("Local UUID: ") + idA));
    EXPECT_TRUE(a.player().log().contains(QStringLiteral("Syncing Over Network enabled!")));

    // Each lists the other: the directory connection, and the other's beat-info node with its
    // name.
    const QString nodeOfB = QStringLiteral("/Didiro/BeatInfoSenderControl/") + idB;
    const QString nodeOfA = QStringLiteral("/Didiro/BeatInfoSenderControl/") + idA;
    ASSERT_TRUE(a.player().waitForValue(nodeOfB + QStringLiteral("/Id"), QStringLiteral("string")));
    ASSERT_TRUE(b.player().waitForValue(nodeOfA + QStringLiteral("/Id"), QStringLiteral("string")));
    EXPECT_FALSE(a.text(nodeOfB + QStringLiteral("/Id")).isEmpty());
    EXPECT_EQ(a.player().get(QStringLiteral("/Network/NumberOfDirectorySockets")),
              QStringLiteral("{\"value\":1}"));
    EXPECT_TRUE(
        a.player().log().contains(QStringLiteral("Number of directory sockets changed: 1")));

    // Not subscribed: A shows the defaults. Subscribed: B's decks (no track: all zero) arrive.
    EXPECT_EQ(a.player().get(nodeOfB + QStringLiteral("/Tempo1")),
              QStringLiteral("{\"value\":128}"));
    EXPECT_EQ(a.player().get(nodeOfB + QStringLiteral("/PositionInSamples2")),
              QStringLiteral("{\"value\":-1}"));
    ASSERT_TRUE(
        a.player().set(nodeOfB + QStringLiteral("/Enabled"), QStringLiteral("{\"state\":true}")));
    ASSERT_TRUE(a.player().waitForValue(nodeOfB + QStringLiteral("/Tempo1"),
                                        QStringLiteral("{\"value\":0}")));
    EXPECT_TRUE(a.player().waitForValue(nodeOfB + QStringLiteral("/PositionInSamples2"),
                                        QStringLiteral("{\"value\":0}")));
    // B's own view of A was not subscribed.
    EXPECT_EQ(b.player().get(nodeOfA + QStringLiteral("/Tempo1")),
              QStringLiteral("{\"value\":128}"));

    // B quits in order; A withdraws B's node and its directory connection.
    ASSERT_TRUE(b.player().quit());
    EXPECT_TRUE(b.player().log().contains(QStringLiteral("Brellix shut down.")));
    EXPECT_TRUE(waitWhileRunning(a.player(), [&] {
        return a.player().get(nodeOfB + QStringLiteral("/Id")).isEmpty() &&
               a.player().get(QStringLiteral("/Network/NumberOfDirectorySockets")) ==
                   QStringLiteral("{\"value\":0}");
    }));
    ASSERT_TRUE(a.player().quit());
    EXPECT_TRUE(a.player().log().contains(QStringLiteral("Brellix shut down.")));
}

TEST(ProgramsOnTwoUnits, PlayInOnePhaseOverJackAndHandTheMasterRoleOver)
{
    qbtest::NetworkNamespacePair pair;
    if (!pair.isReady())
        GTEST_SKIP() << "No network namespaces here: " << pair.error().toStdString();
    qbtest::JackServer server;
    ASSERT_TRUE(server.start(kRate, 256, 4, 2)) << "the JACK dummy server did not start";
    UnitRun a(pair, 0, server.name());
    ASSERT_TRUE(a.isStarted()) << a.player().log().toStdString();
    ASSERT_TRUE(a.player().waitForLog(QStringLiteral("The didiro renders the audio blocks")));
    UnitRun b(pair, 1, server.name());
    ASSERT_TRUE(b.isStarted()) << b.player().log().toStdString();
    ASSERT_TRUE(b.player().waitForLog(QStringLiteral("The didiro renders the audio blocks")));
    // Both hear each other.
    const QString idA = a.text(QStringLiteral("/Network/NetworkId"));
    const QString idB = b.text(QStringLiteral("/Network/NetworkId"));
    ASSERT_TRUE(b.player().waitForValue(QStringLiteral("/Didiro/BeatInfoSenderControl/") + idA +
                                            QStringLiteral("/Id"),
                                        QStringLiteral("string")));
    ASSERT_TRUE(a.player().waitForValue(QStringLiteral("/Didiro/BeatInfoSenderControl/") + idB +
                                            QStringLiteral("/Id"),
                                        QStringLiteral("string")));

    // A plays 120 BPM clicks; B's clicks are 126 BPM and start a third of a beat later.
    ASSERT_TRUE(a.loadClicks(120.0, 0.0, kRate)) << a.player().log().toStdString();
    ASSERT_TRUE(b.loadClicks(126.0, 0.16, kRate)) << b.player().log().toStdString();
    ASSERT_TRUE(a.set(QStringLiteral("/Didiro/Deck1/Play"), QStringLiteral("{\"state\":true}")));
    ASSERT_TRUE(a.press(QStringLiteral("/Didiro/Deck1/Sync")));
    ASSERT_TRUE(a.player().waitForValue(QStringLiteral("/Didiro/Sync/Network/MasterStatus"),
                                        QStringLiteral("\"state\":true")));
    ASSERT_TRUE(b.press(QStringLiteral("/Didiro/Deck1/Sync")));
    ASSERT_TRUE(b.set(QStringLiteral("/Didiro/Deck1/Play"), QStringLiteral("{\"state\":true}")));
    // B takes A's tempo.
    const double tempoA = a.number(QStringLiteral("/Didiro/Deck1/CurrentBPM"));
    ASSERT_NEAR(tempoA, 120.0, 0.5);
    ASSERT_TRUE(waitWhileRunning(b.player(), [&] {
        return std::abs(b.number(QStringLiteral("/Didiro/Deck1/CurrentBPM")) - tempoA) < 0.01;
    })) << b.number(QStringLiteral("/Didiro/Deck1/CurrentBPM"));
    EXPECT_FALSE(b.isOn(QStringLiteral("/Didiro/Sync/Network/MasterStatus")));

    // Both programs' first outputs, recorded in the same JACK cycles: four seconds at a time
    // until B's clicks fall on A's (the follower may need a few beats to come into phase).
    qbtest::JackCapture capture(8, 6.0);
    ASSERT_TRUE(capture.open());
    const QStringList ports = capture.outputPorts();
    ASSERT_EQ(capture.connectFrom(QStringLiteral("Didiro Audio")), 8)
        << ports.join(' ').toStdString();
    // The first four inputs are the client listed first; A, started first, has the plain name.
    const QStringList ours = ports.filter(QStringLiteral("Didiro Audio"));
    const bool aFirst = ours.first().startsWith(QStringLiteral("Didiro Audio:"));
    std::vector<double> errors;
#ifdef QB_SANITIZED_BUILD
    const int attempts = 1;
#else
    const int attempts = 20;
#endif
    for (int attempt = 0; attempt < attempts; ++attempt) {
        capture.start();
        ASSERT_TRUE(capture.waitForFrames(size_t(4 * kRate), kTimeoutMs));
        capture.stop();
        const std::vector<float> first = capture.channel(0), second = capture.channel(4);
        errors = aFirst ? phaseErrors(first, second) : phaseErrors(second, first);
        if (!errors.empty() && errors[errors.size() * 3 / 4] < 256.0)
            break;
    }
    ASSERT_FALSE(errors.empty());
    std::cout << "phase error (samples): median " << errors[errors.size() / 2] << ", most "
              << errors.back() << "\n";
    // In phase: three clicks in four within one 256-frame block (a loaded machine's late block
    // may move a single click further).
#ifndef QB_SANITIZED_BUILD
    // (A sanitized build runs two programs far slower than the unit: its phase says nothing.)
    EXPECT_LT(errors[errors.size() / 2], 256.0);
    EXPECT_LT(errors[errors.size() * 3 / 4], 256.0);
#endif

    // A stops: B, still playing and synced, takes the master role.
    ASSERT_TRUE(a.set(QStringLiteral("/Didiro/Deck1/Play"), QStringLiteral("{\"state\":false}")));
    EXPECT_TRUE(b.player().waitForValue(QStringLiteral("/Didiro/Sync/Network/MasterStatus"),
                                        QStringLiteral("\"state\":true")));
    EXPECT_TRUE(a.player().waitForValue(QStringLiteral("/Didiro/Sync/Network/MasterStatus"),
                                        QStringLiteral("\"state\":false")));

    capture.close();
    ASSERT_TRUE(b.player().quit());
    ASSERT_TRUE(a.player().quit());
    EXPECT_FALSE(a.player().log().contains(QStringLiteral("failed to process an audio block")));
}

} // namespace
