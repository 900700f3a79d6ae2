// Directory messages written to and read from buffers (their sizes, a null service id, every
// truncation and hostile headers), address matching and the missing connections worked out
// against real sockets on loopback.
#include "network/exchange/DirectoryServerMessage.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTcpServer>

namespace {

QByteArray serialised(const DirectoryServerMessage& message)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    writeDirectoryServerMessage(&buffer, message);
    return bytes;
}

DirectoryServerMessage message(qint32 type, const QString& service = QString(), quint16 port = 0)
{
    DirectoryServerMessage m;
    m.type = type;
    m.uuid = QUuid::createUuid();
    m.serviceId = service;
    m.port = port;
    if (type == DirectoryServerMessage::kPing) {
        m.echoUuid = QUuid::createUuid();
        m.timestamp = -3999900000LL;
    }
    return m;
}

TEST(DirectoryServerMessageTest, SizesAndRoundTripsOfEveryType)
{
    struct Row
    {
        DirectoryServerMessage message;
        int size;
    } rows[] = {
        {message(DirectoryServerMessage::kWhois), 20},
        {message(DirectoryServerMessage::kPing), 44},
        {message(DirectoryServerMessage::kServiceInfo, QStringLiteral("BeatInfo"), 51000), 42},
        {message(DirectoryServerMessage::kServiceInfo, QString(), 65535), 26},
        {message(DirectoryServerMessage::kServiceInfo, QStringLiteral(""), 1), 26}};
    for (const Row& row : rows) {
        const QByteArray bytes = serialised(row.message);
        EXPECT_EQ(bytes.size(), row.size);
        EXPECT_EQ(row.message.wireSize(), row.size);
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        DirectoryServerMessage back;
        ASSERT_EQ(tryReadDirectoryServerMessage(&buffer, back), DirectoryReadResult::Complete);
        EXPECT_EQ(back.type, row.message.type);
        EXPECT_EQ(back.uuid, row.message.uuid);
        EXPECT_EQ(back.serviceId, row.message.serviceId);
        EXPECT_EQ(back.serviceId.isNull(), row.message.serviceId.isNull());
        EXPECT_EQ(back.port, row.message.type == 0 ? row.message.port : 0);
        EXPECT_EQ(back.echoUuid, row.message.echoUuid);
        EXPECT_EQ(back.timestamp, row.message.timestamp);
        EXPECT_EQ(buffer.bytesAvailable(), 0);
    }
    // A null service id is carried as the length 0xFFFFFFFF.
    const QByteArray nullId = serialised(message(DirectoryServerMessage::kServiceInfo));
    EXPECT_EQ(nullId.mid(20, 4), QByteArray(4, char(0xff)));
}

TEST(DirectoryServerMessageTest, AMessageIsTakenOnlyWhenCompleteAndHostileHeadersAreRefused)
{
    const DirectoryServerMessage all[] = {
        message(DirectoryServerMessage::kWhois), message(DirectoryServerMessage::kPing),
        message(DirectoryServerMessage::kServiceInfo, QStringLiteral("TimeSynchronization"), 7)};
    for (const DirectoryServerMessage& m : all) {
        const QByteArray bytes = serialised(m);
        for (int cut = 0; cut < bytes.size(); ++cut) {
            QBuffer buffer;
            buffer.setData(bytes.left(cut));
            buffer.open(QIODevice::ReadOnly);
            DirectoryServerMessage back;
            EXPECT_EQ(tryReadDirectoryServerMessage(&buffer, back), DirectoryReadResult::Incomplete)
                << m.type << " cut " << cut;
            EXPECT_EQ(buffer.pos(), 0);
        }
    }
    auto header = [](quint32 type, quint32 length) {
        QByteArray bytes(20, '\0');
        bytes[0] = char(type >> 24);
        bytes[3] = char(type);
        bytes += QByteArray(1, char(length >> 24)) + char(length >> 16) + char(length >> 8) +
                 char(length);
        return bytes;
    };
    const QByteArray hostile[] = {header(3, 0),           header(0xffffffffu, 0),
                                  header(0x7fffffffu, 0), header(0, 0x7ffffff0u),
                                  header(0, 3),           header(0, 514)};
    for (const QByteArray& bytes : hostile) {
        QBuffer buffer;
        buffer.setData(bytes + QByteArray(64, '\0'));
        buffer.open(QIODevice::ReadOnly);
        DirectoryServerMessage back;
        EXPECT_EQ(tryReadDirectoryServerMessage(&buffer, back), DirectoryReadResult::Malformed)
            << bytes.toHex().toStdString();
    }
}

TEST(DirectoryServerMessageTest, DebugTextNamesTheTypeAndItsFields)
{
    DirectoryServerMessage ping = message(DirectoryServerMessage::kPing);
    QString text;
    QDebug(&text) << ping;
    EXPECT_TRUE(text.startsWith(QStringLiteral("DirectoryServerMessage(")));
    EXPECT_TRUE(text.contains(QStringLiteral(",kPing,")));
    EXPECT_TRUE(text.trimmed().endsWith(QStringLiteral("-3999900000)"))) << text.toStdString();
    DirectoryServerMessage odd;
    odd.type = 9;
    text.clear();
    QDebug(&text) << odd;
    EXPECT_TRUE(text.contains(QStringLiteral("unknown type)")));
}

TEST(AddressMatchingTest, SameHostAcrossMappedFormsAndMissingConnectionsPerSubnet)
{
    EXPECT_TRUE(isSameHostAddress(QHostAddress("192.168.1.5"), QHostAddress("::ffff:192.168.1.5")));
    EXPECT_FALSE(isSameHostAddress(QHostAddress("192.168.1.5"), QHostAddress("192.168.1.6")));

    auto entry = [](const char* ip, const char* mask) {
        QNetworkAddressEntry e;
        e.setIp(QHostAddress(ip));
        if (mask)
            e.setNetmask(QHostAddress(mask));
        return e;
    };
    const QList<QNetworkAddressEntry> locals = {
        entry("192.168.1.2", "255.255.255.0"), entry("10.0.0.2", "255.0.0.0"),
        entry("192.168.1.3", "255.255.0.0"), entry("172.16.0.2", nullptr)};
    // On no subnet: nothing; on two subnets: one pair per local address.
    EXPECT_TRUE(missingConnections({QHostAddress("172.16.0.9")}, {}, 1, locals).isEmpty());
    const QList<AddressPair> two = missingConnections({QHostAddress("192.168.1.9")}, {}, 1, locals);
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[0].local, QHostAddress("192.168.1.2"));
    EXPECT_EQ(two[1].local, QHostAddress("192.168.1.3"));
    EXPECT_EQ(two[0].remote, QHostAddress("192.168.1.9"));

    // A living socket from the same local address to the same remote address and port
    // suppresses its pair; one to another port does not.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QPointer<QTcpSocket> socket(new QTcpSocket);
    socket->connectToHost(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(socket->waitForConnected(5000));
    const QList<QNetworkAddressEntry> loopback = {entry("127.0.0.1", "255.0.0.0")};
    EXPECT_TRUE(
        missingConnections({QHostAddress::LocalHost}, {socket}, server.serverPort(), loopback)
            .isEmpty());
    EXPECT_EQ(missingConnections({QHostAddress::LocalHost}, {socket},
                                 quint16(server.serverPort() + 1), loopback)
                  .size(),
              1);
    // A socket that is gone is passed over.
    delete socket.data();
    EXPECT_EQ(missingConnections({QHostAddress::LocalHost}, {socket}, server.serverPort(), loopback)
                  .size(),
              1);
}

} // namespace
