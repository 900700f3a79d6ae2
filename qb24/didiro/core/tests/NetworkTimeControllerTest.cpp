// Time synchronisation between units: the offset estimate from request/reply stamps (the numbers
// of the protocol's description as a table), replies to requests this unit never sent, hostile
// packets, and two units over the in-memory exchange estimating each other's clock.
#include "didiro/core/NetworkTimeController.h"
#include "network/exchange/MemoryLink.h"
#include "testsupport/EventLoopWait.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using networkService::HostTimeController;
using networkService::NetworkTimeController;

struct Reply
{
    int64_t t0, t1, t3;
    int64_t offset;   // expected afterwards
    int64_t bestHalf; // expected afterwards
};

TEST(TimeSynchronization, TheOffsetFollowsTheReplyWithTheSmallestRoundTrip)
{
    zul::refptr<NetworkTimeController> owner(new NetworkTimeController(nullptr));
    HostTimeController host(zul::refptr<zulNetworkExchange::Service>(), owner.get());
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    const Reply replies[] = {
        // A round trip of 0 never sets an estimate.
        {1000000000, 5000000000, 1000000000, 0, kMax},
        // 200 us round trip: half 100 us, offset 1,000,200,000 - 5,000,100,000.
        {1000000000, 5000000000, 1000200000, -3999900000LL, 100000},
        // 300 us round trip: not better, the best half ages by 3152 ns.
        {1100000000, 5100000000, 1100300000, -3999900000LL, 103152},
        // A peer time older than the last one used: re-derived from the best half round trip.
        {1200000000, 5050000000, 1200100000, 1200100000 - 5050000000LL - 103152, 103152},
    };
    for (const Reply& r : replies) {
        SCOPED_TRACE(r.t3);
        // Only replies to requests this unit sent count.
        EXPECT_FALSE(host.takeReply(r.t0, r.t1, r.t3));
        host.sendRequest(r.t0); // no service: remembered, nothing sent
        EXPECT_TRUE(host.takeReply(r.t0, r.t1, r.t3));
        EXPECT_EQ(host.clockOffset(), r.offset);
        EXPECT_EQ(host.bestHalfRoundTrip(), r.bestHalf);
        // The same reply again is not a reply to an outstanding request.
        EXPECT_FALSE(host.takeReply(r.t0, r.t1, r.t3));
    }
}

TEST(TimeSynchronization, MessagesDecodeOnlyWhole)
{
    int64_t t0 = 0, t1 = 0;
    const QByteArray reply = NetworkTimeController::encode(NetworkTimeController::eTimeReply, 7, 9);
    EXPECT_EQ(reply.size(), 4 + 8 + 8);
    EXPECT_EQ(NetworkTimeController::decode(reply, t0, t1), NetworkTimeController::eTimeReply);
    EXPECT_EQ(t0, 7);
    EXPECT_EQ(t1, 9);
    for (int cut = 0; cut < reply.size(); ++cut)
        EXPECT_EQ(NetworkTimeController::decode(reply.left(cut), t0, t1), 0) << cut;
    QByteArray unknown = reply;
    unknown[3] = 3;
    EXPECT_EQ(NetworkTimeController::decode(unknown, t0, t1), 0);
}

TEST(TimeSynchronization, TwoUnitsEstimateEachOthersClockOverTheExchange)
{
    zul::refptr<zulNetworkExchange::MemoryNetwork> a(new zulNetworkExchange::MemoryNetwork());
    zul::refptr<zulNetworkExchange::MemoryNetwork> b(new zulNetworkExchange::MemoryNetwork());
    const QUuid idA = QUuid::createUuid(), idB = QUuid::createUuid();
    zul::refptr<NetworkTimeController> timeA(new NetworkTimeController(a.get()));
    zul::refptr<NetworkTimeController> timeB(new NetworkTimeController(b.get()));
    zulNetworkExchange::MemoryLink link(a, idA, b, idB, QStringLiteral("TimeSynchronization"));
    link.link();
    // One clock on both sides: the estimate converges to about 0 once a reply came back.
    ASSERT_TRUE(qbtest::processEventsUntil([&] {
        const auto ofB = timeA->hostController(idB);
        const auto ofA = timeB->hostController(idA);
        return ofB && ofA && ofB->bestHalfRoundTrip() < std::numeric_limits<int64_t>::max() &&
               ofA->bestHalfRoundTrip() < std::numeric_limits<int64_t>::max();
    }));
    EXPECT_LT(std::llabs(timeA->clockOffset(idB)), 50000000LL);
    EXPECT_LT(std::llabs(timeB->clockOffset(idA)), 50000000LL);
    // A stray reply (t0 never sent) is dropped.
    link.serviceInB()->write(
        NetworkTimeController::encode(NetworkTimeController::eTimeReply, 12345, 1), false);
    ASSERT_TRUE(qbtest::processEventsUntil(
        [&] { return timeA->hostController(idB)->refusedReplies() > 0; }));
    link.unlink();
    ASSERT_TRUE(qbtest::processEventsUntil([&] { return !timeA->hostController(idB); }));
    EXPECT_EQ(timeA->clockOffset(idB), 0);
}

} // namespace
