// The framing of the analyzer messages: CRC, header layout, reading whole messages from a device
// that receives them in pieces, damaged and impossible messages.
#include "didiro/analysis/zulOfflineAnalysisProtocol.h"
#include "didiro/trackdata/AnalysisOptions.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace P = zulOfflineAnalysisProtocol;

namespace {

// A device that receives bytes as a socket does: appended at the end, read from the front.
class Pipe
{
public:
    Pipe() { buffer.open(QIODevice::ReadWrite); }
    void arrive(const QByteArray& bytes)
    {
        const qint64 readAt = buffer.pos();
        buffer.seek(buffer.size());
        buffer.write(bytes);
        buffer.seek(readAt);
    }
    QBuffer buffer;
};

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

} // namespace

TEST(OfflineAnalysisProtocol, Crc32MatchesTheStandardCheckValue)
{
    EXPECT_EQ(P::crc32(QByteArray("123456789")), 0xCBF43926u);
    EXPECT_EQ(P::crc32(QByteArray()), 0u);
    EXPECT_EQ(P::crc32(QByteArray("a")), 0xE8B7BE43u);
}

TEST(OfflineAnalysisProtocol, StartAnalysisMessageIsLaidOutByteForByte)
{
    AnalysisOptions options;
    options.minimumTempo = 120;
    options.maximumTempo = 180;
    options.keyDetection = 1;
    options.keepExistingKey = 0;
    options.force = 1;
    options.reserved = 0;
    const QByteArray payload = options.toBytes() + QByteArray("a");
    ASSERT_EQ(payload, hex("78000000b40000000100010061"));

    QBuffer out;
    out.open(QIODevice::WriteOnly);
    P::sendMessage(&out, 0, P::StartAnalysis, payload);
    const QByteArray bytes = out.data();
    ASSERT_EQ(bytes.size(), 24 + 13);
    const uint32_t crc = P::crc32(payload);
    QByteArray expected = hex("00000000"           // reserved
                              "01000000"           // command id
                              "0d00000000000000"); // length 13
    for (int i = 0; i < 4; ++i)
        expected.append(char((crc >> (8 * i)) & 0xff));
    expected.append(QByteArray(4, '\0'));
    EXPECT_EQ(bytes.left(24), expected);
    EXPECT_EQ(bytes.mid(24), payload);
}

TEST(OfflineAnalysisProtocol, EmptyMessagesCarryLengthAndCrcZero)
{
    for (int command : {int(P::StopAnalysis), int(P::Quit)}) {
        const QByteArray bytes = P::frame(0, command, QByteArray());
        ASSERT_EQ(bytes.size(), 24);
        EXPECT_EQ(bytes.mid(8, 8), QByteArray(8, '\0')) << command;
        EXPECT_EQ(bytes.mid(16, 4), QByteArray(4, '\0')) << command;
    }
    EXPECT_EQ(P::sendMessage(nullptr, 0, P::Quit, QByteArray()), 0);
}

TEST(OfflineAnalysisProtocol, MessageArrivingInPiecesIsReadOnceWhole)
{
    const QByteArray message = P::frame(0, P::BeatData, QByteArray("chunk-bytes"));
    Pipe pipe;
    pipe.arrive(message.left(10));
    EXPECT_EQ(P::nextCommand(&pipe.buffer).commandId, P::None);
    pipe.arrive(message.mid(10, 14));
    EXPECT_EQ(P::nextCommand(&pipe.buffer).commandId, P::None);
    EXPECT_EQ(pipe.buffer.bytesAvailable(), 24)
        << "nothing is consumed before the message is whole";
    pipe.arrive(message.mid(24));
    const P::Command command = P::nextCommand(&pipe.buffer);
    EXPECT_EQ(command.commandId, P::BeatData);
    EXPECT_EQ(command.payload, QByteArray("chunk-bytes"));
    EXPECT_EQ(P::nextCommand(&pipe.buffer).commandId, P::None);
}

TEST(OfflineAnalysisProtocol, DamagedMessageIsDroppedAndTheNextOneStillReads)
{
    QByteArray damaged = P::frame(0, P::Progress, QByteArray(4, '\x01'));
    damaged[16] = char(damaged[16] ^ 0x01);
    Pipe pipe;
    pipe.arrive(damaged + P::frame(0, P::Finished, QByteArray(8, '\0')));
    EXPECT_EQ(P::nextCommand(&pipe.buffer).commandId, P::DamagedMessage);
    EXPECT_EQ(P::nextCommand(&pipe.buffer).commandId, P::Finished);
}

TEST(OfflineAnalysisProtocol, ImpossibleLengthsBreakTheStreamWithoutSizingAnything)
{
    for (int64_t length : {int64_t(-1), P::MaxPayloadLength + 1, int64_t(1) << 62}) {
        Pipe pipe;
        pipe.arrive(P::makeHeader(0, P::BeatData, length, 0) + QByteArray(100, 'x'));
        EXPECT_EQ(P::nextCommand(&pipe.buffer).commandId, P::ProtocolError) << length;
        EXPECT_EQ(pipe.buffer.bytesAvailable(), 124) << length;
    }
}
