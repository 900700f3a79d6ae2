// Seek healing of the FLAC reader: a seek that fails on a seek table pointing to the wrong place
// is retried further back and decoded forward, so the read still delivers the right samples.
#include "EncodedSet.h"
#include "ReaderTestFiles.h"

#include "didiro/readers/flacFileReader.h"
#include "network/files/zulFileFactory.h"
#include "didiro/readers/zulFileFormats.h"

#include "testsupport/TempDir.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>

using namespace readertest;

namespace {

// The FLAC file with a SEEKTABLE block after STREAMINFO holding two points: frame 0 at offset 0
// and `frame` at the (wrong) byte offset `offset`.
QByteArray withSeekTable(const QByteArray& flac, quint64 frame, quint64 offset)
{
    QByteArray table;
    auto put = [&table](auto value) {
        char bytes[sizeof(value)];
        qToBigEndian(value, bytes);
        table.append(bytes, int(sizeof(value)));
    };
    put(quint64(0));
    put(quint64(0));
    put(quint16(4096));
    put(frame);
    put(offset);
    put(quint16(4096));
    QByteArray header(4, '\0');
    header[0] = char(3); // SEEKTABLE, not the last block
    header[3] = char(table.size());
    // "fLaC" + STREAMINFO (4-byte header, 34 bytes), which ffmpeg never marks as the last block.
    return flac.left(42) + header + table + flac.mid(42);
}

struct HealingCase
{
    const char* name;
    quint64 badPointFrame;
    uint32_t readFrame;
    bool heals;
};

class FlacSeekHealing : public ::testing::TestWithParam<HealingCase>
{
};

TEST_P(FlacSeekHealing, ReadsTheRequestedSamplesWhenHealingCanReachThem)
{
    const EncodedSet& set = encodedSet();
    ASSERT_TRUE(set.error.isEmpty());
    QFile source(set.path("stereo16.flac"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray flac = source.readAll();
    qbtest::TempDir dir;
    const QString path = dir.filePath("damaged.flac");
    ASSERT_TRUE(dir.writeFile("damaged.flac", withSeekTable(flac, GetParam().badPointFrame,
                                                            quint64(flac.size()) * 4 / 5)));

    auto factory = std::make_shared<zulFileFactory>();
    auto reader = zulFileFormats::createReader(*factory, path);
    ASSERT_TRUE(reader);
    auto* flacReader = dynamic_cast<flacFileReader*>(reader.get());
    ASSERT_TRUE(flacReader);

    const uint32_t frame = GetParam().readFrame;
    std::vector<float> out(512);
    const uint32_t n = reader->read(out.data(), frame * 2, 512);
    if (!GetParam().heals) {
        EXPECT_EQ(n, 0u);
        return;
    }
    ASSERT_EQ(n, 512u);
    EXPECT_EQ(flacReader->healedSeekCount(), 1);
    for (uint32_t i = 0; i < 512; ++i) {
        const float expected =
            float(1.0 / 32767.0) * float(std::lrint(set.stereo16.samples[frame * 2 + i] * 32768.0));
        ASSERT_EQ(out[i], expected) << i;
    }
    // The reader goes on from the healed position without another healing.
    ASSERT_EQ(reader->read(out.data(), frame * 2 + 512, 512), 512u);
    EXPECT_EQ(flacReader->healedSeekCount(), 1);
}

const HealingCase kHealingCases[] = {
    // 5000 frames after the bad point: the third attempt (6000 back) lands before it.
    {"ThirdAttempt", 100000, 105000, true},
    // A seek to frame 1500 heals from frame 0 (the back-off stops at the start).
    {"ClampedAtStart", 1000, 1500, true},
    // Beyond the reach of five attempts the read gives up.
    {"OutOfReach", 100000, 130000, false},
};

INSTANTIATE_TEST_SUITE_P(SeekTable, FlacSeekHealing, ::testing::ValuesIn(kHealingCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
