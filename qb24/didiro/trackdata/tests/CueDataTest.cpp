#include "didiro/trackdata/CueData.h"
#include "didiro/trackdata/PerformanceDataBlob.h"

#include "WarningCapture.h"

#include <QSignalSpy>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

zul::refptr<CueData> filledCues()
{
    zul::refptr<CueData> cues = zul::make_ref<CueData>();
    cues->setPosition(0, 44100.0);
    cues->setName(0, "Intro");
    cues->setColor(0, QColor(10, 20, 30, 255));
    cues->setPosition(3, 5.5e9); // far into a very long track
    cues->setName(7, std::string(300, 'x'));
    cues->setMainCuePosition(1234.5, 2);
    cues->setMainCueSetByUser(true);
    cues->setDefaultMainCuePosition(-17.25);
    return cues;
}

} // namespace

TEST(CueData, EmptyListAndItsBlob)
{
    const zul::refptr<CueData> cues = zul::make_ref<CueData>();
    EXPECT_EQ(cues->cues().size(), 8u);
    EXPECT_EQ(cues->position(7), -1.0);
    EXPECT_EQ(cues->mainCuePosition(), -1.0);
    EXPECT_EQ(cues->defaultMainCuePosition(), -1.0);
    EXPECT_FALSE(cues->mainCueSetByUser());
    const QByteArray blob = cues->toByteArray();
    ASSERT_EQ(blob.size(), 8 + 8 * 13 + 17);
    EXPECT_EQ(qFromBigEndian<qint64>(blob.constData()), 8);
    // Cue 1: no name, position -1.0 big-endian, colour 0.
    EXPECT_EQ(blob.at(8), 0);
    EXPECT_EQ(blob.mid(9, 8), QByteArray::fromHex("bff0000000000000"));
    EXPECT_EQ(blob.mid(17, 4), QByteArray(4, '\0'));
}

TEST(CueData, BlobRoundTripAndLongNames)
{
    const zul::refptr<CueData> cues = filledCues();
    const QByteArray blob = cues->toByteArray();
    const zul::refptr<CueData> back = zul::make_ref<CueData>();
    QSignalSpy changed(back.get(), &CueData::changed);
    QSignalSpy mainCue(back.get(), &CueData::mainCueChanged);
    ASSERT_TRUE(back->decodeFrom(blob));
    EXPECT_EQ(changed.count(), 0); // a decode emits nothing
    EXPECT_EQ(mainCue.count(), 0);
    EXPECT_EQ(back->toByteArray(), blob);
    EXPECT_EQ(back->name(0), "Intro");
    EXPECT_EQ(back->color(0), QColor(10, 20, 30, 255));
    EXPECT_EQ(back->position(3), 5.5e9);
    // A name longer than 255 bytes is stored as its first 255 bytes with length byte 0xFF.
    EXPECT_EQ(back->name(7), std::string(255, 'x'));
    EXPECT_EQ(back->mainCuePosition(), 1234.5);
    EXPECT_TRUE(back->mainCueSetByUser());
    EXPECT_EQ(back->defaultMainCuePosition(), -17.25);

    // Through the column's compression.
    bool ok = false;
    EXPECT_EQ(PerformanceDataBlob::uncompress(PerformanceDataBlob::compress(blob), &ok), blob);
    EXPECT_TRUE(ok);
}

TEST(CueData, PositionChangesAndSignals)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double current;
        double next;
        bool changes;
    };
    for (const Case& c : {Case{1000.0, 1000.0000000001, false}, Case{1000.0, 1000.001, true},
                          Case{-1.0, -1.0, false}, Case{-1.0, 0.0, true}, Case{0.0, 0.0, false},
                          Case{3e9, 3e9 + 1.0, true}, Case{1000.0, nan, true}}) {
        const zul::refptr<CueData> cues = zul::make_ref<CueData>();
        cues->setPosition(2, c.current);
        QSignalSpy changed(cues.get(), &CueData::changed);
        cues->setPosition(2, c.next);
        EXPECT_EQ(changed.count(), c.changes ? 1 : 0) << c.current << " -> " << c.next;
        if (c.changes && !std::isnan(c.next)) {
            EXPECT_EQ(cues->position(2), c.next);
        }
    }

    const zul::refptr<CueData> cues = zul::make_ref<CueData>();
    QSignalSpy names(cues.get(), &CueData::nameChanged);
    QSignalSpy colors(cues.get(), &CueData::colorChanged);
    cues->setName(1, "A");
    cues->setName(1, "A");
    cues->setColor(1, QColor(1, 2, 3));
    cues->setColor(1, QColor(1, 2, 3));
    EXPECT_EQ(names.count(), 1);
    EXPECT_EQ(colors.count(), 1);

    for (const uint32_t bad : {8u, 100u}) {
        EXPECT_THROW(cues->setPosition(bad, 1.0), std::out_of_range);
        EXPECT_THROW(cues->setName(bad, "x"), std::out_of_range);
        EXPECT_THROW(cues->setColor(bad, Qt::red), std::out_of_range);
        EXPECT_THROW(cues->position(bad), std::out_of_range);
    }
}

TEST(CueData, MainCueIsSampleExactAndResets)
{
    const zul::refptr<CueData> cues = zul::make_ref<CueData>();
    QSignalSpy mainCue(cues.get(), &CueData::mainCueChanged);
    EXPECT_TRUE(cues->setMainCuePosition(1.0e8, 3));
    // One sample further, 38 minutes into a track: still a change.
    EXPECT_TRUE(cues->setMainCuePosition(1.0e8 + 1.0, 3));
    EXPECT_FALSE(cues->setMainCuePosition(1.0e8 + 1.0, 4));
    ASSERT_EQ(mainCue.count(), 2);
    EXPECT_EQ(mainCue.at(1).at(0).toInt(), 3);

    cues->setDefaultMainCuePosition(500.0);
    cues->setMainCueSetByUser(true);
    cues->resetMainCueToDefault();
    EXPECT_EQ(cues->mainCuePosition(), 500.0);
    EXPECT_FALSE(cues->mainCueSetByUser());
    ASSERT_EQ(mainCue.count(), 3);
    EXPECT_EQ(mainCue.at(2).at(0).toInt(), -1);

    QSignalSpy changed(cues.get(), &CueData::changed);
    QSignalSpy names(cues.get(), &CueData::nameChanged);
    cues->setName(0, "x");
    cues->setPosition(0, 10.0);
    cues->clearCues();
    EXPECT_EQ(cues->name(0), "");
    EXPECT_EQ(cues->position(0), -1.0);
    EXPECT_EQ(names.count(), 2);
    EXPECT_EQ(changed.count(), 2);
}

// A wrong count or any blob cut short is reported and leaves the cues as they were.
TEST(CueData, CorruptAndTruncatedBlobs)
{
    const QByteArray valid = filledCues()->toByteArray();
    for (const qint64 count : {qint64(0), qint64(7), qint64(9), qint64(-8), qint64(1) << 40}) {
        QByteArray blob = valid;
        qToBigEndian<qint64>(count, blob.data());
        const zul::refptr<CueData> cues = zul::make_ref<CueData>();
        cues->setPosition(0, 77.0);
        WarningCapture warnings;
        EXPECT_FALSE(cues->decodeFrom(blob)) << count;
        EXPECT_TRUE(warnings.contains("Wrong number of quick cues in database")) << count;
        EXPECT_EQ(cues->position(0), 77.0);
    }
    for (int size = 0; size < valid.size(); ++size) {
        const zul::refptr<CueData> cues = zul::make_ref<CueData>();
        cues->setPosition(0, 77.0);
        WarningCapture warnings;
        EXPECT_FALSE(cues->decodeFrom(valid.left(size))) << size;
        EXPECT_EQ(warnings.messages().size(), 1) << size;
        EXPECT_EQ(cues->position(0), 77.0) << size;
        EXPECT_EQ(cues->mainCuePosition(), -1.0) << size;
    }
}

struct StoredValue
{
    const char* name;
    QByteArray stored;
    bool ok;
    int size;
};

class CompressedColumn : public ::testing::TestWithParam<StoredValue>
{
};

// The stored length of a compressed column is checked before it sizes anything.
TEST_P(CompressedColumn, IsReadWithinBounds)
{
    bool ok = !GetParam().ok;
    WarningCapture warnings;
    const QByteArray out = PerformanceDataBlob::uncompress(GetParam().stored, &ok);
    EXPECT_EQ(ok, GetParam().ok);
    EXPECT_EQ(out.size(), GetParam().size);
    EXPECT_EQ(warnings.contains("Corrupt compressed performance data"), !GetParam().ok);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CompressedColumn,
    ::testing::Values(
        StoredValue{"Null", QByteArray(), true, 0},
        StoredValue{"EmptyArrayCompressed", PerformanceDataBlob::compress(QByteArray()), true, 0},
        StoredValue{"Data", PerformanceDataBlob::compress(QByteArray(5000, 'a')), true, 5000},
        StoredValue{"LengthFieldCut", QByteArray::fromHex("0000"), false, 0},
        StoredValue{"HugeLength", QByteArray::fromHex("7ffffff0789c030000000001"), false, 0},
        StoredValue{"LengthBeyondZlibRatio",
                    QByteArray::fromHex("00100000") + PerformanceDataBlob::compress("ab").mid(4),
                    false, 0},
        StoredValue{"GarbageStream", QByteArray::fromHex("00000010") + QByteArray(12, 'z'), false,
                    0},
        StoredValue{"WrongLength",
                    QByteArray::fromHex("00000003") + PerformanceDataBlob::compress("abcd").mid(4),
                    false, 0}),
    [](const ::testing::TestParamInfo<StoredValue>& info) { return std::string(info.param.name); });
