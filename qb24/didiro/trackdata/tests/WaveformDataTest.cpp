#include "didiro/trackdata/tests/ChunkBytes.h"
#include "didiro/trackdata/PerformanceDataBlob.h"
#include "didiro/trackdata/TrackDataChunk.h"
#include "didiro/trackdata/WaveformData.h"

#include "WarningCapture.h"

#include <QDataStream>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace {

// A waveform chunk as the analysis sends it; block bytes count up from `first`.
QByteArray chunk(qint64 count, qint64 total, double samplesPerBlock, int blockSize, uint8_t first,
                 uint8_t maximum)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << count << total << samplesPerBlock;
    for (qint64 i = 0; i < count * blockSize; ++i)
        s << quint8(first + i);
    for (int i = 0; i < blockSize; ++i)
        s << quint8(maximum);
    return out;
}

} // namespace

TEST(TrackDataChunk, LayoutAndRoundTrip)
{
    TrackDataChunk chunk;
    chunk.sampleRate = 48000.0;
    chunk.sampleCount = 6000000000; // beyond 32 bits
    chunk.level = 0.3f;
    chunk.key = 17;
    const QByteArray blob = chunk.toByteArray();
    ASSERT_EQ(blob.size(), 28);
    EXPECT_EQ(trackdatatest::beDouble(blob, 0), 48000.0);
    EXPECT_EQ(qFromBigEndian<qint64>(blob.constData() + 8), 6000000000);
    // The float widened to a double, not 4 float bytes.
    EXPECT_EQ(trackdatatest::beDouble(blob, 16), 0.30000001192092896);
    EXPECT_EQ(qFromBigEndian<qint32>(blob.constData() + 24), 17);

    TrackDataChunk back;
    ASSERT_TRUE(TrackDataChunk::fromByteArray(blob, back));
    EXPECT_EQ(back.sampleRate, 48000.0);
    EXPECT_EQ(back.sampleCount, 6000000000);
    EXPECT_EQ(back.level, 0.3f);
    EXPECT_EQ(back.key, 17);
    EXPECT_EQ(TrackDataChunk().toByteArray().size(), 28);
}

TEST(TrackDataChunk, CorruptBlobs)
{
    const QByteArray valid = TrackDataChunk().toByteArray();
    auto withLevel = [&](double level) {
        QByteArray b = valid;
        quint64 bits;
        std::memcpy(&bits, &level, 8);
        qToBigEndian<quint64>(bits, b.data() + 16);
        return b;
    };
    auto withKey = [&](qint32 key) {
        QByteArray b = valid;
        qToBigEndian<qint32>(key, b.data() + 24);
        return b;
    };
    for (const QByteArray& blob :
         {QByteArray(), valid.left(27), withLevel(std::numeric_limits<double>::quiet_NaN()),
          withLevel(-0.5), withLevel(1e300), withKey(24), withKey(-2)}) {
        TrackDataChunk out;
        out.key = 5;
        WarningCapture warnings;
        EXPECT_FALSE(TrackDataChunk::fromByteArray(blob, out));
        EXPECT_TRUE(warnings.contains("Corrupt track data"));
        EXPECT_EQ(out.key, 5);
    }
    TrackDataChunk out;
    EXPECT_TRUE(TrackDataChunk::fromByteArray(withKey(-1), out));
    EXPECT_EQ(out.key, -1); // -1: the reader keeps the key it held
}

TEST(WaveformData, BlockConversions)
{
    const TriBandRms tri{{0, 51, 255}};
    const auto f = tri.toFloats();
    EXPECT_EQ(f[0], 0.0f);
    EXPECT_FLOAT_EQ(f[1], 0.2f);
    EXPECT_EQ(f[2], 1.0f);
    const WaveformBlockRms block{{1, 2, 3, 4, 5, 6}};
    EXPECT_EQ(block.second().bands[0], 4);
    EXPECT_EQ(block.first().bands[2], 3);
}

// Chunks grow the waveform up to its total; blocks beyond it are skipped, and the maximum is
// read only while there was room for blocks.
TEST(WaveformData, MergesChunksUpToTheTotal)
{
    const zul::refptr<WaveformData<WaveformBlockRms>> wave =
        zul::make_ref<WaveformData<WaveformBlockRms>>();
    EXPECT_EQ(wave->samplesPerBlock, 70.0);
    EXPECT_FALSE(wave->isComplete());
    struct Step
    {
        qint64 count;
        uint8_t maximum;
        size_t blocks;
        uint8_t expectedMaximum;
    };
    for (const Step& s :
         {Step{100, 9, 100, 9}, Step{100, 7, 150, 7}, Step{10, 3, 150, 7}, Step{0, 1, 150, 7}}) {
        ASSERT_TRUE(wave->mergeChunk(chunk(s.count, 150, 64.0, 6, 0, s.maximum)));
        EXPECT_EQ(wave->blocks.size(), s.blocks);
        EXPECT_EQ(wave->maximum.bands[0], s.expectedMaximum);
    }
    EXPECT_TRUE(wave->isComplete());
    EXPECT_EQ(wave->totalBlocks, 150u);
    EXPECT_EQ(wave->samplesPerBlock, 64.0);
    // Block 100 is the first block of the second chunk.
    EXPECT_EQ(wave->blocks[100].bands[0], 0);
    EXPECT_EQ(wave->blocks[149].bands[5], uint8_t(49 * 6 + 5));

    // The stored column: one chunk with everything, compressed; read back into a new waveform.
    const QByteArray stored = PerformanceDataBlob::compress(wave->toByteArray());
    const zul::refptr<WaveformData<WaveformBlockRms>> back =
        zul::make_ref<WaveformData<WaveformBlockRms>>();
    ASSERT_TRUE(back->mergeChunk(PerformanceDataBlob::uncompress(stored)));
    EXPECT_EQ(back->toByteArray(), wave->toByteArray());
    EXPECT_EQ(back->maximum.bands[0], 7);
}

TEST(WaveformData, EmptyWaveformIsStoredAsEmptyArray)
{
    const zul::refptr<WaveformData<TriBandRms>> overview =
        zul::make_ref<WaveformData<TriBandRms>>();
    EXPECT_TRUE(overview->toByteArray().isEmpty());
    const QByteArray stored = PerformanceDataBlob::compress(overview->toByteArray());
    EXPECT_EQ(stored, QByteArray(4, '\0'));
    ASSERT_TRUE(overview->mergeChunk(PerformanceDataBlob::uncompress(stored)));
    EXPECT_TRUE(overview->blocks.empty());
    EXPECT_EQ(overview->totalBlocks, 0u);
}

struct CorruptChunk
{
    const char* name;
    QByteArray bytes;
};

class CorruptWaveformChunk : public ::testing::TestWithParam<CorruptChunk>
{
};

// A corrupt chunk is reported and leaves the waveform as it was: nothing is read past its end.
TEST_P(CorruptWaveformChunk, ChangesNothing)
{
    const zul::refptr<WaveformData<TriBandRms>> wave = zul::make_ref<WaveformData<TriBandRms>>();
    ASSERT_TRUE(wave->mergeChunk(chunk(20, 100, 70.0, 3, 1, 200)));
    const QByteArray before = wave->toByteArray();
    WarningCapture warnings;
    EXPECT_FALSE(wave->mergeChunk(GetParam().bytes));
    EXPECT_TRUE(warnings.contains("Corrupt waveform chunk"));
    EXPECT_EQ(wave->toByteArray(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CorruptWaveformChunk,
    ::testing::Values(CorruptChunk{"CountCut", chunk(5, 100, 70.0, 3, 0, 1).left(5)},
                      CorruptChunk{"HeaderCut", chunk(5, 100, 70.0, 3, 0, 1).left(20)},
                      CorruptChunk{"BlocksCut", chunk(5, 100, 70.0, 3, 0, 1).left(24 + 14)},
                      CorruptChunk{"MaximumCut", chunk(5, 100, 70.0, 3, 0, 1).left(24 + 15 + 2)},
                      CorruptChunk{"NegativeCount", chunk(-5, 100, 70.0, 3, 0, 1)},
                      CorruptChunk{"HugeCount",
                                   [] {
                                       QByteArray b = chunk(5, 100, 70.0, 3, 0, 1);
                                       qToBigEndian<qint64>(qint64(1) << 61, b.data());
                                       return b;
                                   }()},
                      CorruptChunk{"TotalBelowHeld", chunk(5, 10, 70.0, 3, 0, 1)},
                      CorruptChunk{"TotalBeyond32Bits", chunk(5, qint64(1) << 33, 70.0, 3, 0, 1)},
                      CorruptChunk{"NegativeTotal", chunk(5, -1, 70.0, 3, 0, 1)},
                      CorruptChunk{
                          "SamplesPerBlockNaN",
                          chunk(5, 100, std::numeric_limits<double>::quiet_NaN(), 3, 0, 1)},
                      CorruptChunk{"SamplesPerBlockZero", chunk(5, 100, 0.0, 3, 0, 1)}),
    [](const ::testing::TestParamInfo<CorruptChunk>& info) {
        return std::string(info.param.name);
    });
