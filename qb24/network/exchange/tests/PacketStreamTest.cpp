// The packet stream over a real TCP connection on 127.0.0.1: the test's client socket writes raw
// bytes (split where the case says), the server side's stream frames them into packets; hostile
// length fields end the connection, and a stream sends to another stream.
#include "network/exchange/PacketStream.h"

#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

namespace {

QByteArray lengthField(qint64 size)
{
    const quint32 v = quint32(size);
    const char field[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(field, 4);
}

QByteArray payloadOf(int size, int seed = 1)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + seed) & 0xff);
    return bytes;
}

// A connected pair on loopback: `client` is a plain socket, `stream` frames the accepted side.
struct Connection
{
    Connection()
    {
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
        client.connectToHost(QHostAddress::LocalHost, server.serverPort());
        EXPECT_TRUE(client.waitForConnected(5000));
        EXPECT_TRUE(server.waitForNewConnection(5000));
        accepted = server.nextPendingConnection();
        stream = std::make_unique<PacketStream>(QPointer<QTcpSocket>(accepted));
    }
    // Writes the bytes and lets them arrive.
    void send(const QByteArray& bytes)
    {
        client.write(bytes);
        client.flush();
    }
    // Waits until the stream holds `count` bytes of an unfinished packet.
    bool holds(qint64 count)
    {
        return QTest::qWaitFor([&] { return stream->pendingBytes() == count; }, 5000);
    }

    QTcpServer server;
    QTcpSocket client;
    QTcpSocket* accepted = nullptr;
    std::unique_ptr<PacketStream> stream;
};

TEST(PacketStreamTest, APacketSplitAnywhereGivesOnePacketWhenItsLastByteArrives)
{
    // Every split of the length field and of small payloads; for the largest packet every split
    // of the length field and payload splits spread over it.
    struct Case
    {
        int size;
        std::vector<int> splits;
    };
    std::vector<Case> cases;
    for (int size : {1, 5, 17}) {
        Case c{size, {}};
        for (int k = 1; k < size + 4; ++k)
            c.splits.push_back(k);
        cases.push_back(c);
    }
    Case largest{PacketStream::kMaximumPacketSize, {1, 2, 3, 4, 5, 4096, 32768, 65536, 65537}};
    cases.push_back(largest);
    for (const Case& c : cases) {
        const QByteArray payload = payloadOf(c.size, c.size);
        const QByteArray wire = lengthField(c.size) + payload;
        for (int split : c.splits) {
            Connection link;
            QSignalSpy ready(link.stream.get(), &PacketStream::packetReady);
            link.send(wire.left(split));
            ASSERT_TRUE(link.holds(split)) << c.size << " split " << split;
            EXPECT_EQ(ready.count(), 0) << c.size << " split " << split;
            link.send(wire.mid(split));
            ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() == 1; }, 5000))
                << c.size << " split " << split;
            EXPECT_EQ(link.stream->nextPacket(), payload);
            EXPECT_EQ(link.stream->packetsAvailable(), 0);
        }
    }
}

TEST(PacketStreamTest, SeveralPacketsInOneReadArriveInOrderAndAnEmptyOneAtOnce)
{
    Connection link;
    QSignalSpy ready(link.stream.get(), &PacketStream::packetReady);
    const QByteArray a = payloadOf(3, 1), b = payloadOf(300, 2);
    link.send(lengthField(3) + a + lengthField(0) + lengthField(300) + b);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() == 3; }, 5000));
    EXPECT_EQ(link.stream->packetsAvailable(), 3);
    EXPECT_EQ(link.stream->nextPacket(), a);
    EXPECT_EQ(link.stream->nextPacket(), QByteArray());
    EXPECT_EQ(link.stream->nextPacket(), b);
    EXPECT_EQ(link.stream->packetsAvailable(), 0);
    EXPECT_TRUE(link.stream->nextPacket().isEmpty());
    // A last empty packet is delivered without waiting for further bytes.
    link.send(lengthField(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() == 4; }, 5000));
}

TEST(PacketStreamTest, ALengthOutOfRangeEndsTheConnectionInsteadOfReadingOnOutOfStep)
{
    const qint64 hostile[] = {65535, 70000, 0x7fffffff, -1, qint64(0x80000000u)};
    for (qint64 length : hostile) {
        qbtest::LogCapture log;
        Connection link;
        QSignalSpy ready(link.stream.get(), &PacketStream::packetReady);
        QSignalSpy gone(link.stream.get(), &PacketStream::disconnected);
        // A good packet first: it stays available after the connection ended.
        link.send(lengthField(2) + QByteArray("ok") + lengthField(length) + payloadOf(16));
        ASSERT_TRUE(QTest::qWaitFor([&] { return gone.count() >= 1; }, 5000)) << length;
        EXPECT_EQ(ready.count(), 1);
        EXPECT_EQ(link.stream->refusedLengths(), 1);
        EXPECT_EQ(link.stream->socket(), nullptr);
        EXPECT_EQ(link.stream->nextPacket(), QByteArray("ok"));
        const QStringList critical = log.texts(QtCriticalMsg);
        ASSERT_EQ(critical.size(), 1) << length;
        EXPECT_TRUE(
            critical.at(0).contains(length < 0 || length >= 0x80000000LL
                                        ? QStringLiteral("Negative packet size received.")
                                        : QStringLiteral("Invalidly large packet received.")))
            << critical.at(0).toStdString();
        // The peer sees the connection end.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return link.client.state() != QAbstractSocket::ConnectedState; }, 5000));
        EXPECT_FALSE(link.stream->sendPacket("late"));
    }
}

TEST(PacketStreamTest, TwoStreamsExchangePacketsAndALargeSendIsReportedAndRefused)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    auto* out = new QTcpSocket;
    out->connectToHost(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(out->waitForConnected(5000));
    ASSERT_TRUE(server.waitForNewConnection(5000));
    PacketStream sender{QPointer<QTcpSocket>(out)};
    PacketStream receiver{QPointer<QTcpSocket>(server.nextPendingConnection())};
    QSignalSpy ready(&receiver, &PacketStream::packetReady);
    const QByteArray largest = payloadOf(PacketStream::kMaximumPacketSize, 9);
    {
        qbtest::LogCapture log;
        ASSERT_TRUE(sender.sendPacket(largest));
        ASSERT_TRUE(sender.sendPacket("after"));
        EXPECT_TRUE(log.messages().empty());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() == 2; }, 5000));
    EXPECT_EQ(receiver.nextPacket(), largest);
    EXPECT_EQ(receiver.nextPacket(), QByteArray("after"));

    qbtest::LogCapture log;
    QSignalSpy gone(&receiver, &PacketStream::disconnected);
    EXPECT_TRUE(sender.sendPacket(payloadOf(70000)));
    EXPECT_EQ(log.texts(QtCriticalMsg).count(QStringLiteral("Invalidly large packet sent.")), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gone.count() >= 1; }, 5000));
    EXPECT_EQ(receiver.refusedLengths(), 1);
    // The sender learns that the peer went.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sender.socket() == nullptr; }, 5000));
}

TEST(PacketStreamTest, APeerThatClosesIsNoticedOnceAndQueuedPacketsStay)
{
    Connection link;
    QSignalSpy gone(link.stream.get(), &PacketStream::disconnected);
    link.send(lengthField(4) + QByteArray("last"));
    link.client.disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gone.count() >= 1; }, 5000));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(gone.count(), 1);
    EXPECT_EQ(link.stream->nextPacket(), QByteArray("last"));
}

TEST(PacketStreamTest, AQueueOfUnreadPacketsIsBounded)
{
    Connection link;
    QSignalSpy gone(link.stream.get(), &PacketStream::disconnected);
    QByteArray wire;
    for (int i = 0; i <= PacketStream::kMaximumQueuedPackets; ++i)
        wire += lengthField(1) + QByteArray(1, char(i));
    link.client.write(wire);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gone.count() >= 1; }, 10000));
    EXPECT_EQ(link.stream->packetsAvailable(), PacketStream::kMaximumQueuedPackets);
}

} // namespace
