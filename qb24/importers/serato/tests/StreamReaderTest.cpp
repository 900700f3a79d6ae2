// The Serato stream reader over files the tests write: header plausibility, headers and values
// across the window's refill boundary, a file cut inside a header, recovery of a wrong length
// and of a damaged header, and files that cannot be opened.
#include "importers/serato/StreamReader.h"

#include "testsupport/LogCapture.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstring>

namespace {

using SeratoDB::FieldHeader;
using SeratoDB::isPlausibleHeader;
using SeratoDB::StreamReader;

QByteArray field(const char* tag, const QByteArray& value)
{
    const FieldHeader header = FieldHeader::make(tag, static_cast<std::uint32_t>(value.size()));
    return QByteArray(reinterpret_cast<const char*>(header.bytes), FieldHeader::kSize) + value;
}

QByteArray rawHeader(const char* tag, std::uint32_t length)
{
    const FieldHeader header = FieldHeader::make(tag, length);
    return QByteArray(reinterpret_cast<const char*>(header.bytes), FieldHeader::kSize);
}

class SeratoStreamReader : public ::testing::Test
{
protected:
    std::unique_ptr<StreamReader> readerOf(const QByteArray& bytes)
    {
        const QString path = dir.path() + QStringLiteral("/database V2");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        return std::make_unique<StreamReader>(std::make_unique<QFile>(path), QDir(dir.path()));
    }

    qbtest::TempDir dir;
};

TEST(SeratoFieldHeader, PlausibilityByTagKind)
{
    struct Case
    {
        const char* tag;
        std::uint32_t length;
        bool plausible;
    };
    const Case cases[] = {
        {"bcrt", 1, true},   {"bcrt", 2, false},     {"sbav", 2, true},      {"sbav", 4, false},
        {"ufsb", 4, true},   {"ufsb", 3, false},     {"otrk", 0, true},      {"otrk", 7, false},
        {"otrk", 8, true},   {"otrk", 900000, true}, {"pfil", 2, true},      {"pfil", 3, false},
        {"pfil", 0, false},  {"tsng", 65534, true},  {"tsng", 65536, false}, {"vrsn", 60, true},
        {"vrsn", 61, false}, {"ralb", 1, true},      {"ralb", 65535, true},  {"ralb", 65536, false},
        {"ralb", 0, false},  {"tvfx", 0, true},      {"tvfx", 7, true},      {"tvfx", 70000, true},
        {"Tsng", 2, false},  {"ts1g", 2, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isPlausibleHeader(FieldHeader::make(c.tag, c.length)), c.plausible)
            << c.tag << " " << c.length;
    }
    EXPECT_TRUE(FieldHeader().isZero());
    EXPECT_EQ(FieldHeader::make("otrk", 0x01020304).toNumber(), 0x6f74726b01020304ULL);
}

// A header split across the window's first refill is read whole; so is a 65,535-byte value
// spanning the boundary. The offsets put the split at each byte of the header.
TEST_F(SeratoStreamReader, HeaderAndValueAcrossTheRefillBoundary)
{
    for (int splitAt : {1, 4, 7}) {
        // Fields of up to 60,000 bytes fill the window up to `splitAt` bytes before its end.
        QByteArray bytes;
        int left = StreamReader::kBufferSize - splitAt;
        while (left > 0) {
            const int value = std::min(60000, left - FieldHeader::kSize);
            bytes += field("ralb", QByteArray(value, 'a'));
            left -= FieldHeader::kSize + value;
        }
        ASSERT_EQ(bytes.size(), StreamReader::kBufferSize - splitAt);
        QByteArray big(65535, '\0');
        for (int i = 0; i < big.size(); ++i)
            big[i] = static_cast<char>(i * 7);
        bytes += field("rbig", big) + field("ufsb", QByteArray("\0\0\1\0", 4));

        qbtest::LogCapture log;
        auto reader = readerOf(bytes);
        FieldHeader header;
        while (reader->position() < StreamReader::kBufferSize - splitAt) {
            ASSERT_TRUE(reader->readHeaderChecked(header));
            ASSERT_TRUE(header.hasTag("ralb"));
            ASSERT_NE(reader->take(static_cast<int>(header.length())), nullptr);
        }
        ASSERT_TRUE(reader->readHeaderChecked(header)) << splitAt;
        EXPECT_TRUE(header.hasTag("rbig"));
        EXPECT_EQ(header.length(), 65535u);
        const char* value = reader->take(65535);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(QByteArray(value, 65535), big);
        ASSERT_TRUE(reader->readHeaderChecked(header));
        EXPECT_TRUE(header.hasTag("ufsb"));
        ASSERT_NE(reader->take(4), nullptr);
        EXPECT_TRUE(reader->atEnd());
        EXPECT_EQ(reader->position(), bytes.size());
        reader.reset();
        EXPECT_TRUE(log.warnings().isEmpty())
            << log.warnings().join(QLatin1Char('\n')).toStdString();
    }
}

// A file that ends inside a header: one corruption warning, then recovery finds nothing, and the
// reader never reads past the bytes it has.
TEST_F(SeratoStreamReader, FileCutInsideAHeader)
{
    for (int cut : {1, 5, 7}) {
        const QByteArray bytes =
            field("vrsn", QByteArray(4, 'x')) + rawHeader("otrk", 40).left(cut);
        qbtest::LogCapture log;
        auto reader = readerOf(bytes);
        FieldHeader header;
        ASSERT_TRUE(reader->readHeaderChecked(header));
        ASSERT_NE(reader->take(4), nullptr);
        EXPECT_FALSE(reader->readHeaderChecked(header)) << cut;
        EXPECT_TRUE(header.isZero());
        EXPECT_TRUE(reader->atEnd());
        EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("Stream is corrupted. Avaialble")), 1);
        EXPECT_TRUE(log.containsWarning(QStringLiteral("Requested 8")));
        EXPECT_EQ(reader->take(1), nullptr);
    }
}

// A text field whose length points into the next field is repaired to the distance to that
// field's header, and the stream goes back to the start of its value.
TEST_F(SeratoStreamReader, WrongLengthRepairedToTheNextHeader)
{
    const QByteArray title = QByteArray("\0A\0b", 4);
    const QByteArray bytes = rawHeader("tsng", 20) + title + field("tart", QByteArray("\0Z", 2)) +
                             field("ufsb", QByteArray("\0\0\0\5", 4));
    qbtest::LogCapture log(QStringLiteral("SeratoDB.debug=true"));
    auto reader = readerOf(bytes);
    FieldHeader header;
    ASSERT_TRUE(reader->readHeaderChecked(header));
    ASSERT_TRUE(header.hasTag("tsng"));
    ASSERT_TRUE(reader->tryRecovery(header));
    EXPECT_TRUE(header.hasTag("tsng"));
    EXPECT_EQ(header.length(), 4u);
    EXPECT_EQ(reader->position(), 8);
    EXPECT_TRUE(log.contains(QtDebugMsg, QStringLiteral("Recovered")));
    const char* value = reader->take(4);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(QByteArray(value, 4), title);
    ASSERT_TRUE(reader->readHeader(header));
    EXPECT_TRUE(header.hasTag("tart"));
}

// An implausible fixed-size header is dropped together with the bytes up to the next plausible
// header; garbage without any plausible header fails the recovery.
TEST_F(SeratoStreamReader, DamagedHeaderDroppedUpToTheNextField)
{
    const QByteArray bytes =
        rawHeader("ufsb", 3) + QByteArray("\1\2\3\4\5\6", 6) + field("pfil", QByteArray("\0a", 2));
    qbtest::LogCapture log(QStringLiteral("SeratoDB.debug=true"));
    auto reader = readerOf(bytes);
    FieldHeader header;
    ASSERT_TRUE(reader->readHeaderChecked(header));
    EXPECT_TRUE(header.hasTag("pfil"));
    EXPECT_EQ(header.length(), 2u);
    EXPECT_TRUE(log.contains(QtDebugMsg, QStringLiteral("Stream recovered")));
    ASSERT_NE(reader->take(2), nullptr);
    EXPECT_TRUE(reader->atEnd());

    auto garbage = readerOf(QByteArray("\1\2\3\4\5\6\7\10\11\12\13", 11));
    EXPECT_FALSE(garbage->readHeaderChecked(header));
    EXPECT_TRUE(header.isZero());
    EXPECT_TRUE(log.contains(QtDebugMsg, QStringLiteral("Recovery fail")));
}

TEST_F(SeratoStreamReader, MissingFileAndUnreadRest)
{
    qbtest::LogCapture log;
    {
        StreamReader missing(std::make_unique<QFile>(dir.path() + QStringLiteral("/none")),
                             QDir(dir.path()));
        EXPECT_FALSE(missing.hasData());
        EXPECT_TRUE(missing.atEnd());
        FieldHeader header;
        EXPECT_FALSE(missing.readHeaderChecked(header));
        EXPECT_EQ(missing.take(1), nullptr);
    }
    EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("Can't open")));
    {
        auto reader = readerOf(field("vrsn", QByteArray(4, 'x')));
        FieldHeader header;
        ASSERT_TRUE(reader->readHeader(header));
    }
    EXPECT_TRUE(log.containsWarning(QStringLiteral("Not all data of a stream was used")));
}

} // namespace
