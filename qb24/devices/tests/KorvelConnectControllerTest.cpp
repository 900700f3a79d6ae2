// The mixer link "/Client/KorvelConnect": mixers announced by the network exchange's host
// enumerator set and clear "MixerUuid"; other units leave it alone.
#include "devices/KorvelConnectController.h"
#include "network/exchange/NetworkExchangeHost.h"
#include "network/exchange/NetworkExchangeHostEnumerator.h"
#include "network/exchange/MemoryNetwork.h"
#include "statemap/tree/StateNode.h"

#include "HostTestSupport.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

zul::refptr<zulNetworkExchange::Host> makeHost(const QString& name)
{
    zul::refptr<zulNetworkExchange::Host> host(new zulNetworkExchange::Host(QUuid::createUuid()));
    host->setObjectName(name);
    return host;
}

class KorvelConnectTest : public ::testing::Test
{
protected:
    zul::refptr<StateMap> map = hosttest::makeStateMap();
    zul::refptr<StateNode> client{new StateNode(nullptr, "Client", map.get(), 0)};
};

TEST_F(KorvelConnectTest, FollowsTheLastMixerSeenUntilItLeaves)
{
    zul::refptr<KorvelConnectController> link(new KorvelConnectController(client.get(), map.get()));
    EXPECT_TRUE(map->findProperty("/Client/KorvelConnect/StartConnectTo"));
    const auto first = makeHost(QStringLiteral("VX-T4400Kestra"));
    const auto second = makeHost(QStringLiteral("VX-T4400Kestra"));

    link->hostAdded(first);
    EXPECT_EQ(link->mixerUuid(), first->uuid().toString());
    link->hostAdded(second);
    EXPECT_EQ(link->mixerUuid(), second->uuid().toString());
    link->hostRemoved(first);
    EXPECT_EQ(link->mixerUuid(), second->uuid().toString());
    link->hostRemoved(second);
    EXPECT_EQ(link->mixerUuid(), QString());
}

TEST_F(KorvelConnectTest, OtherUnitsAreIgnored)
{
    zul::refptr<KorvelConnectController> link(new KorvelConnectController(client.get(), map.get()));
    for (const char* name : {"vx-t4400kestra", "RK7300V Kestra", ""})
        link->hostAdded(makeHost(QString::fromLatin1(name)));
    EXPECT_EQ(link->mixerUuid(), QString());
    // The braced lower-case form of QUuid.
    const auto mixer = makeHost(QStringLiteral("VX-T4400Kestra"));
    link->hostAdded(mixer);
    EXPECT_TRUE(link->mixerUuid().startsWith(QLatin1Char('{')));
    EXPECT_EQ(link->mixerUuid(), link->mixerUuid().toLower());
}

TEST_F(KorvelConnectTest, AMixerKnownBeforeTheControllerIsReportedByTheEnumerator)
{
    zul::refptr<zulNetworkExchange::MemoryNetwork> network(new zulNetworkExchange::MemoryNetwork());
    const auto mixer = makeHost(QStringLiteral("VX-T4400Kestra"));
    network->addHost(mixer);
    zulNetworkExchange::HostEnumerator hosts(network, QStringList(), 0);
    zul::refptr<KorvelConnectController> link(
        new KorvelConnectController(client.get(), map.get(), &hosts));
    for (int i = 0; i < 100 && link->mixerUuid().isEmpty(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(link->mixerUuid(), mixer->uuid().toString());
}

} // namespace
