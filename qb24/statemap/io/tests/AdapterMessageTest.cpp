// Wire format of remote-state messages, pinned by hex fixtures, and the reader's handling of
// damaged packets.
#include "statemap/io/AdapterMessage.h"

#include <QBuffer>

#include <gtest/gtest.h>

using AdapterMessage::Message;

namespace {

Message make(qint32 type, const QString& path, const QString& payload = QString(),
             qint32 interval = -1)
{
    Message m;
    m.type = type;
    m.path = path;
    m.payload = payload;
    m.interval = interval;
    return m;
}

struct WireCase
{
    const char* name;
    Message message;
    const char* hex;
};

class WireFormat : public ::testing::TestWithParam<WireCase>
{
};

TEST_P(WireFormat, EncodesToFixtureAndReadsBack)
{
    const WireCase& c = GetParam();
    const QByteArray bytes = AdapterMessage::encode(c.message);
    EXPECT_EQ(bytes.toHex().toStdString(), std::string(c.hex));

    const QVector<Message> read = AdapterMessage::readPacket(QByteArray::fromHex(c.hex));
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].type, c.message.type);
    EXPECT_EQ(read[0].path, c.message.path);
    EXPECT_EQ(read[0].path.isNull(), c.message.path.isNull());
    if (c.message.type == AdapterMessage::eStateChanged ||
        c.message.type == AdapterMessage::eSetState) {
        EXPECT_EQ(read[0].payload, c.message.payload);
    }
    if (c.message.type == AdapterMessage::eRegister) {
        EXPECT_EQ(read[0].interval, c.message.interval);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Messages, WireFormat,
    ::testing::Values(
        WireCase{"Register", make(AdapterMessage::eRegister, "/A", QString(), -1),
                 "736d6161000007d200000004002f0041ffffffff"},
        WireCase{"RegisterInterval", make(AdapterMessage::eRegister, "/A", QString(), 100),
                 "736d6161000007d200000004002f004100000064"},
        WireCase{"StateChanged", make(AdapterMessage::eStateChanged, "/A", "{}"),
                 "736d61610000000000000004002f004100000004007b007d"},
        WireCase{"SetStateEmptyPayload", make(AdapterMessage::eSetState, "/A", QLatin1String("")),
                 "736d6161000007d100000004002f004100000000"},
        WireCase{"UnregisterNullPath", make(AdapterMessage::eUnregister, QString()),
                 "736d6161000007d3ffffffff"},
        WireCase{"NonAsciiPath", make(AdapterMessage::eUnregister, QString::fromUtf8("/\xc3\x84")),
                 "736d6161000007d300000004002f00c4"},
        // An unknown type carries its path only.
        WireCase{"OtherType", make(5, "/A"), "736d61610000000500000004002f0041"}),
    [](const ::testing::TestParamInfo<WireCase>& info) { return std::string(info.param.name); });

TEST(AdapterMessageWrite, WritesToDevice)
{
    QBuffer buffer;
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    EXPECT_TRUE(writeAdapterMessage(&buffer, make(AdapterMessage::eRegister, "/A")));
    EXPECT_EQ(buffer.data().toHex(), QByteArray("736d6161000007d200000004002f0041ffffffff"));
    EXPECT_FALSE(writeAdapterMessage(nullptr, make(AdapterMessage::eRegister, "/A")));
}

QVector<qint32> typesOf(const QByteArray& packet)
{
    QVector<qint32> types;
    for (const Message& m : AdapterMessage::readPacket(packet))
        types.append(m.type);
    return types;
}

struct DamageCase
{
    const char* name;
    QByteArray packet;
    QVector<qint32> expectedTypes;
};

class DamagedPackets : public ::testing::TestWithParam<DamageCase>
{
};

TEST_P(DamagedPackets, ReadAsExpected)
{
    EXPECT_EQ(typesOf(GetParam().packet), GetParam().expectedTypes);
}

const QByteArray kRegister = QByteArray::fromHex("736d6161000007d200000004002f0041ffffffff");
const QByteArray kChanged = QByteArray::fromHex("736d61610000000000000004002f004100000004007b007d");

INSTANTIATE_TEST_SUITE_P(
    Reader, DamagedPackets,
    ::testing::Values(
        DamageCase{"TwoMessagesInOrder",
                   kRegister + kChanged,
                   {AdapterMessage::eRegister, AdapterMessage::eStateChanged}},
        // Three stray bytes and the message's first byte make one bad magic; the rest of that
        // message is walked in 4-byte steps and lost.
        DamageCase{
            "StrayBytesBeforeMessage", QByteArray("xyz") + kRegister, {-1, -1, -1, -1, -1, -1}},
        // Whole 4-byte garbage words are skipped one by one; the message after them is read.
        DamageCase{"GarbageWordsThenMessage",
                   QByteArray("abcdefgh") + kRegister,
                   {-1, -1, AdapterMessage::eRegister}},
        DamageCase{"TruncatedInterval", kRegister.left(kRegister.size() - 2), {-1}},
        DamageCase{"TruncatedPayload", kChanged.left(kChanged.size() - 1), {-1}},
        // An odd byte count is corrupt: only the count is consumed, the next message survives.
        DamageCase{"OddTextLength",
                   QByteArray::fromHex("736d6161000007d300000003") + kRegister,
                   {-1, AdapterMessage::eRegister}},
        // A byte count far beyond the packet allocates nothing and ends the packet.
        DamageCase{"HugeTextLength",
                   QByteArray::fromHex("736d6161000007d37ffffffe0041") + kRegister,
                   {-1}},
        DamageCase{"Empty", QByteArray(), {}}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST(AdapterMessageLog, NamesTypesAndFields)
{
    QString text;
    QDebug(&text) << make(AdapterMessage::eRegister, "/A", QString(), 100);
    EXPECT_TRUE(text.contains("AdapterMessage::Message(eRegister")) << text.toStdString();
    EXPECT_TRUE(text.contains("100ms")) << text.toStdString();
    text.clear();
    QDebug(&text) << make(AdapterMessage::eSetState, "/B", "{\"type\":0}");
    EXPECT_TRUE(text.contains("eSetState")) << text.toStdString();
    EXPECT_TRUE(text.contains("\\\"type\\\":0") || text.contains("\"type\":0"))
        << text.toStdString();
    EXPECT_STREQ(AdapterMessage::typeName(77), "eInvalid");
}

} // namespace
