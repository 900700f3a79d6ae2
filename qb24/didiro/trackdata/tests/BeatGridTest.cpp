#include "didiro/trackdata/tests/ChunkBytes.h"
#include "didiro/trackdata/BeatGrid.h"
#include "didiro/trackdata/nan_cast.h"

#include "WarningCapture.h"

#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using Anchors = BeatAnchorCollection::Anchors;

// 120 BPM for beats -4..4, 240 BPM for 4..12, 150 BPM for 12..16 (44100 Hz).
Anchors tempoChangeAnchors()
{
    return {{-88200.0, -4, 8, 0}, {88200.0, 4, 8, 0}, {176400.0, 12, 4, 0}, {246960.0, 16, 0, 0}};
}

zul::refptr<BeatGrid> tempoChangeGrid()
{
    return zul::make_ref<BeatGrid>(BeatAnchorCollection(tempoChangeAnchors()), 44100.0, 246960.0,
                                   true);
}

bool sameAnchors(const Anchors& a, const Anchors& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].samplePosition != b[i].samplePosition || a[i].beatIndex != b[i].beatIndex ||
            (i + 1 < a.size() && a[i].beatsToNextAnchor != b[i].beatsToNextAnchor))
            return false;
    return true;
}

double leDouble(const QByteArray& b, int offset)
{
    const quint64 bits = qFromLittleEndian<quint64>(b.constData() + offset);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

void putBE64(QByteArray& b, int offset, qint64 v)
{
    qToBigEndian<qint64>(v, b.data() + offset);
}
void putBEDouble(QByteArray& b, int offset, double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    qToBigEndian<quint64>(bits, b.data() + offset);
}
void putLEDouble(QByteArray& b, int offset, double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    qToLittleEndian<quint64>(bits, b.data() + offset);
}

} // namespace

TEST(BeatGrid, DefaultGridIsThePlaceholderAt120Bpm)
{
    const zul::refptr<BeatGrid> grid = BeatGrid::createDefault();
    EXPECT_TRUE(sameAnchors(grid->anchorCollection().anchors(),
                            {{-88200.0, -4, 5, 0}, {22050.0, 1, 0, 0}}));
    EXPECT_TRUE(sameAnchors(grid->anchorCollection().analyzedAnchors(),
                            grid->anchorCollection().anchors()));
    EXPECT_FALSE(grid->isValid());
    EXPECT_EQ(grid->sampleRate(), 44100.0);
    EXPECT_EQ(grid->length(), 0.1);
    EXPECT_EQ(grid->averageBpm(), 120.0);
    EXPECT_EQ(grid->getSamplePositionForBeatPosition(0.0), 0.0);
    EXPECT_EQ(grid->getBeatPositionForSamplePosition(44100.0), 2.0);
}

struct Lookup
{
    double beat;
    double sample;
};

class TempoChangeLookup : public ::testing::TestWithParam<Lookup>
{
};

// Both directions on a grid with three tempos, at anchors, inside segments and extrapolated
// before the first and after the last anchor.
TEST_P(TempoChangeLookup, BeatAndSampleMapBothWays)
{
    const zul::refptr<BeatGrid> grid = tempoChangeGrid();
    EXPECT_EQ(grid->getSamplePositionForBeatPosition(GetParam().beat), GetParam().sample);
    EXPECT_EQ(grid->getBeatPositionForSamplePosition(GetParam().sample), GetParam().beat);
}

INSTANTIATE_TEST_SUITE_P(Table, TempoChangeLookup,
                         ::testing::Values(Lookup{-8.0, -176400.0}, Lookup{-4.0, -88200.0},
                                           Lookup{0.0, 0.0}, Lookup{3.5, 77175.0},
                                           Lookup{4.0, 88200.0}, Lookup{6.0, 110250.0},
                                           Lookup{12.0, 176400.0}, Lookup{14.0, 211680.0},
                                           Lookup{16.0, 246960.0}, Lookup{20.0, 317520.0}));

TEST(BeatGrid, SegmentChoiceTempoAndPredicates)
{
    const zul::refptr<BeatGrid> grid = tempoChangeGrid();
    const Anchors& a = grid->anchorCollection().anchors();
    struct Case
    {
        double beat;
        size_t anchor;
        double bpm;
    };
    // An anchor exactly at the beat starts the segment used; the last anchor is never used.
    for (const Case& c : {Case{-10.0, 0, 120.0}, Case{-4.0, 0, 120.0}, Case{2.0, 0, 120.0},
                          Case{4.0, 1, 240.0}, Case{11.9, 1, 240.0}, Case{12.0, 2, 150.0},
                          Case{16.0, 2, 150.0}, Case{100.0, 2, 150.0}}) {
        EXPECT_EQ(grid->anchorCollection().getAnchorIteratorBeforeBeatPosition(c.beat) - a.begin(),
                  long(c.anchor))
            << c.beat;
        EXPECT_DOUBLE_EQ(grid->bpmAtBeatPosition(c.beat), c.bpm) << c.beat;
    }
    EXPECT_EQ(grid->anchorCollection().getAnchorIteratorBeforeSamplePosition(88200.0) - a.begin(),
              1);
    EXPECT_DOUBLE_EQ(grid->averageBpm(), 20.0 / 335160.0 * 44100.0 * 60.0);

    struct PredicateCase
    {
        double from;
        double probe;
        bool forwardEnds;
        bool backwardEnds;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const PredicateCase& c :
         {PredicateCase{2.0, 3.99, false, false}, PredicateCase{2.0, 4.0, true, false},
          PredicateCase{2.0, -4.0, false, true}, PredicateCase{6.0, 12.0, true, false},
          PredicateCase{6.0, 4.0, false, true}, PredicateCase{13.0, 1e9, false, false},
          PredicateCase{13.0, 12.0, false, true}, PredicateCase{0.0, -1e9, false, false},
          PredicateCase{-3.0, -1e9, false, false}, PredicateCase{2.0, nan, false, false}}) {
        EXPECT_EQ(grid->makeSegmentEndPredicate(c.from)(c.probe), c.forwardEnds)
            << c.from << " " << c.probe;
        EXPECT_EQ(grid->makeSegmentStartPredicate(c.from)(c.probe), c.backwardEnds)
            << c.from << " " << c.probe;
    }
}

TEST(BeatGrid, SnappingToIntegers)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double in;
        double out;
    };
    for (const Case& c : {Case{2.0000000000000004, 2.0}, Case{1.9999999999999998, 2.0},
                          Case{-2.0000000000000004, -2.0000000000000004}, Case{2.5, 2.5},
                          Case{0.0, 0.0}, Case{1e-300, 1e-300},
                          // Beyond 2^31 samples (13.5 hours at 44.1 kHz) positions still snap.
                          Case{2147483648.0000005, 2147483648.0},
                          Case{5e9 + 9.5367431640625e-07, 5e9}, Case{1e300, 1e300}}) {
        EXPECT_EQ(BeatAnchorCollection::snapToInteger(c.in), c.out) << c.in;
    }
    EXPECT_TRUE(std::isnan(BeatAnchorCollection::snapToInteger(nan)));
    EXPECT_TRUE(std::isnan(tempoChangeGrid()->getSamplePositionForBeatPosition(nan)));
}

// A grid for a track of many hours at an uneven tempo keeps beats and samples exact: converting
// a beat to its sample and back gives the beat again, also far beyond 2^31 samples.
TEST(BeatGrid, LongTracksStaySampleExact)
{
    const double sampleRate = 48000.0;
    const double spb = 60.0 / 125.3 * sampleRate;
    const int64_t beats = 200000; // about 26.6 hours, 4.6e9 samples
    const zul::refptr<BeatGrid> grid = zul::make_ref<BeatGrid>(
        BeatAnchorCollection({{0.0, 0, uint32_t(beats), 0}, {double(beats) * spb, beats, 0, 0}}),
        sampleRate, double(beats) * spb, true);
    for (const int64_t beat :
         {int64_t(1), int64_t(1000), int64_t(101701), int64_t(150001), int64_t(199999)}) {
        const double sample = grid->getSamplePositionForBeatPosition(double(beat));
        EXPECT_EQ(grid->getBeatPositionForSamplePosition(sample), double(beat)) << beat;
    }
    const zul::refptr<BeatGrid> tenHours = BeatGrid::createForTrack(48000.0, 48000.0 * 3600 * 10);
    EXPECT_EQ(tenHours->anchorCollection().anchors().back().samplePosition, 1728000000.0);
    EXPECT_EQ(tenHours->getSamplePositionForBeatPosition(71999.5), 1727988000.0);
    EXPECT_EQ(tenHours->getBeatPositionForSamplePosition(1727976000.0), 71999.0);
}

struct TrackGridCase
{
    double sampleRate;
    double length;
    Anchors expected;
};

class GridForTrack : public ::testing::TestWithParam<TrackGridCase>
{
};

// Beat 0 at sample 0, beat -4 one bar before it, the last anchor on the first beat at or after
// the length (exactly on it when the length falls on a beat).
TEST_P(GridForTrack, PlacesBeatZeroAtZeroAndClosesAfterTheLength)
{
    const TrackGridCase& c = GetParam();
    const zul::refptr<BeatGrid> grid = BeatGrid::createForTrack(c.sampleRate, c.length);
    EXPECT_TRUE(grid->isValid());
    EXPECT_TRUE(sameAnchors(grid->anchorCollection().anchors(), c.expected));
    EXPECT_TRUE(sameAnchors(grid->anchorCollection().analyzedAnchors(), c.expected));
    EXPECT_EQ(grid->getSamplePositionForBeatPosition(0.0), 0.0);
    EXPECT_DOUBLE_EQ(grid->averageBpm(), 120.0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GridForTrack,
    ::testing::Values(
        TrackGridCase{44100.0, 441000.0, {{-88200.0, -4, 24, 0}, {441000.0, 20, 0, 0}}},
        TrackGridCase{44100.0, 441001.0, {{-88200.0, -4, 25, 0}, {463050.0, 21, 0, 0}}},
        TrackGridCase{48000.0, 1.0, {{-96000.0, -4, 5, 0}, {24000.0, 1, 0, 0}}},
        TrackGridCase{44100.0, 0.1, {{-88200.0, -4, 5, 0}, {22050.0, 1, 0, 0}}}));

TEST(BeatGrid, EditingOperations)
{
    // setConstantTempo rewrites the first and last anchor, keeping beat 0 where it was.
    zul::refptr<BeatGrid> grid = BeatGrid::createForTrack(44100.0, 441000.0);
    EXPECT_EQ(grid->anchorCollection().setConstantTempo(100.0, 441000.0, 44100.0), 0);
    EXPECT_TRUE(sameAnchors(grid->anchorCollection().anchors(),
                            {{-105840.0, -4, 21, 0}, {449820.0, 17, 0, 0}}));
    EXPECT_DOUBLE_EQ(grid->averageBpm(), 100.0);
    EXPECT_EQ(grid->getSamplePositionForBeatPosition(0.0), 0.0);

    // Anchors between the first and the last go: a constant tempo has one segment.
    BeatAnchorCollection several(tempoChangeAnchors());
    several.setConstantTempo(120.0, 246960.0, 44100.0);
    EXPECT_EQ(several.anchors().size(), 2u);
    EXPECT_EQ(several.getSamplePositionForBeatPosition(0.0), 0.0);

    // The first anchor moves by whole bars into [-bar, 0); later anchors are renumbered.
    BeatAnchorCollection shifted({{1000.0, 0, 8, 0}, {177400.0, 8, 0, 0}});
    shifted.alignFirstAnchor();
    EXPECT_TRUE(sameAnchors(shifted.anchors(), {{-87200.0, 0, 12, 0}, {177400.0, 12, 0, 0}}));

    struct TrimCase
    {
        double length;
        int64_t removed;
        BeatAnchor last;
        uint32_t beats;
    };
    for (const TrimCase& c :
         {TrimCase{66150.0, 1, {66150.0, 3, 0, 0}, 3}, TrimCase{88200.0, 0, {88200.0, 4, 0, 0}, 4},
          TrimCase{100000.0, -1, {110250.0, 5, 0, 0}, 5}}) {
        BeatAnchorCollection trimmed({{0.0, 0, 4, 0}, {88200.0, 4, 0, 0}});
        EXPECT_EQ(trimmed.trimToLength(c.length), c.removed) << c.length;
        EXPECT_EQ(trimmed.anchors().back().samplePosition, c.last.samplePosition) << c.length;
        EXPECT_EQ(trimmed.anchors().back().beatIndex, c.last.beatIndex) << c.length;
        EXPECT_EQ(trimmed.anchors().front().beatsToNextAnchor, c.beats) << c.length;
    }
}

// Edits that cannot be computed report it and leave the anchors as they were.
TEST(BeatGrid, FailedEditsLeaveTheGridUnchanged)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Anchors original = {{0.0, 0, 4, 0}, {88200.0, 4, 0, 0}};
    BeatAnchorCollection c(original);

    EXPECT_THROW(c.setConstantTempo(0.0, 1000.0, 44100.0), std::invalid_argument);
    EXPECT_THROW(c.setConstantTempo(120.0, 1000.0, nan), std::invalid_argument);
    try {
        c.trimToLength(nan);
        ADD_FAILURE() << "no error for a NaN length";
    } catch (const boost::numeric::bad_numeric_cast& e) {
        EXPECT_STREQ(e.what(), "bad numeric conversion: cast from NaN");
        EXPECT_NE(dynamic_cast<const zul::nan_cast*>(&e), nullptr);
    }
    EXPECT_THROW(c.trimToLength(1e30), boost::numeric::negative_overflow);
    EXPECT_THROW(c.setConstantTempo(120.0, 1e30, 44100.0), boost::numeric::positive_overflow);
    // A length before the second-last anchor would leave the last segment without beats.
    EXPECT_THROW(c.trimToLength(-1e6), std::invalid_argument);
    EXPECT_TRUE(sameAnchors(c.anchors(), original));

    EXPECT_FALSE(c.setAnchors({{0.0, 0, 4, 0}}));
    EXPECT_FALSE(c.setAnchors({{0.0, 0, 0, 0}, {10.0, 4, 0, 0}}));
    EXPECT_TRUE(sameAnchors(c.anchors(), original));
}

TEST(BeatGridBlob, LayoutOfTheDefaultGrid)
{
    const QByteArray blob = BeatGrid::createDefault()->toByteArray();
    ASSERT_EQ(blob.size(), 17 + 8 + 48 + 8 + 48);
    EXPECT_EQ(trackdatatest::beDouble(blob, 0), 44100.0);
    EXPECT_EQ(trackdatatest::beDouble(blob, 8), 0.1);
    EXPECT_EQ(blob.at(16), 0);
    EXPECT_EQ(qFromBigEndian<qint64>(blob.constData() + 17), 2);
    // Anchor records little-endian: (-88200, -4, 5) then (22050, 1, 0), padding 0.
    EXPECT_EQ(leDouble(blob, 25), -88200.0);
    EXPECT_EQ(qFromLittleEndian<qint64>(blob.constData() + 33), -4);
    EXPECT_EQ(qFromLittleEndian<quint32>(blob.constData() + 41), 5u);
    EXPECT_EQ(qFromLittleEndian<quint32>(blob.constData() + 45), 0u);
    EXPECT_EQ(leDouble(blob, 49), 22050.0);
    EXPECT_EQ(qFromBigEndian<qint64>(blob.constData() + 73), 2);
    EXPECT_EQ(blob.mid(81), blob.mid(25, 48));
}

TEST(BeatGridBlob, RoundTrips)
{
    Anchors analyzed = {{-88200.0, -4, 5, 0}, {22050.0, 1, 0, 0}};
    BeatAnchorCollection anchors(tempoChangeAnchors(), analyzed);
    const zul::refptr<BeatGrid> grid = zul::make_ref<BeatGrid>(anchors, 48000.0, 12345.5, true);
    const QByteArray blob = grid->toByteArray();
    const zul::refptr<BeatGrid> back = BeatGrid::fromByteArray(blob);
    ASSERT_TRUE(back);
    EXPECT_TRUE(sameAnchors(back->anchorCollection().anchors(), tempoChangeAnchors()));
    EXPECT_TRUE(sameAnchors(back->anchorCollection().analyzedAnchors(), analyzed));
    EXPECT_EQ(back->sampleRate(), 48000.0);
    EXPECT_EQ(back->length(), 12345.5);
    EXPECT_TRUE(back->isValid());
    EXPECT_EQ(back->toByteArray(), blob);
    // The decoding constructor is the copy the beat-grid editors make.
    EXPECT_EQ(BeatGrid(blob).toByteArray(), blob);

    // Padding bytes are ignored on reading and written as 0.
    QByteArray padded = blob;
    padded[25 + 20] = char(0x5a);
    EXPECT_EQ(BeatGrid::fromByteArray(padded)->toByteArray(), blob);

    // A count of 0 leaves a list as the placeholder anchors.
    QByteArray empty = blob.left(17);
    empty.append(QByteArray(16, '\0'));
    const zul::refptr<BeatGrid> placeholder = BeatGrid::fromByteArray(empty);
    ASSERT_TRUE(placeholder);
    EXPECT_TRUE(sameAnchors(placeholder->anchorCollection().anchors(),
                            BeatAnchorCollection::placeholderAnchors()));
    EXPECT_TRUE(sameAnchors(placeholder->anchorCollection().analyzedAnchors(),
                            BeatAnchorCollection::placeholderAnchors()));
}

struct CorruptBeatBlob
{
    const char* name;
    QByteArray (*make)(const QByteArray& valid);
};

class CorruptBeatData : public ::testing::TestWithParam<CorruptBeatBlob>
{
};

// Corrupt or truncated blobs are reported and give no grid (or the placeholder through the
// decoding constructor); nothing is read or allocated beyond the data.
TEST_P(CorruptBeatData, IsReportedAndGivesThePlaceholder)
{
    const QByteArray valid = tempoChangeGrid()->toByteArray(); // 2 x 4 anchors
    const QByteArray blob = GetParam().make(valid);
    WarningCapture warnings;
    EXPECT_FALSE(BeatGrid::fromByteArray(blob));
    EXPECT_TRUE(warnings.contains("Corrupt beat data"));
    const BeatGrid fallback(blob);
    EXPECT_FALSE(fallback.isValid());
    EXPECT_EQ(fallback.toByteArray(), BeatGrid::createDefault()->toByteArray());
}

INSTANTIATE_TEST_SUITE_P(
    Table, CorruptBeatData,
    ::testing::Values(
        CorruptBeatBlob{"Empty", [](const QByteArray&) { return QByteArray(); }},
        CorruptBeatBlob{"HeaderCut", [](const QByteArray& v) { return v.left(16); }},
        CorruptBeatBlob{"CountMissing", [](const QByteArray& v) { return v.left(20); }},
        CorruptBeatBlob{"NegativeCount",
                        [](const QByteArray& v) {
                            QByteArray b = v;
                            putBE64(b, 17, -2);
                            return b;
                        }},
        CorruptBeatBlob{"OneAnchor",
                        [](const QByteArray& v) {
                            QByteArray b = v;
                            putBE64(b, 17, 1);
                            return b;
                        }},
        CorruptBeatBlob{"HugeCount",
                        [](const QByteArray& v) {
                            QByteArray b = v;
                            putBE64(b, 17, qint64(1) << 60);
                            return b;
                        }},
        CorruptBeatBlob{"CountOneTooMany",
                        [](const QByteArray& v) {
                            QByteArray b = v;
                            putBE64(b, 17 + 8 + 96, 5);
                            return b;
                        }},
        CorruptBeatBlob{"LastRecordCut", [](const QByteArray& v) { return v.left(v.size() - 1); }},
        CorruptBeatBlob{"SecondListMissing",
                        [](const QByteArray& v) { return v.left(17 + 8 + 96); }},
        CorruptBeatBlob{"NaNFirstAnchor",
                        [](const QByteArray& v) {
                            QByteArray b = v;
                            putLEDouble(b, 17 + 8 + 96 + 8,
                                        std::numeric_limits<double>::quiet_NaN());
                            return b;
                        }},
        CorruptBeatBlob{"NoBeatsBetweenAnchors",
                        [](const QByteArray& v) {
                            QByteArray b = v;
                            qToLittleEndian<quint32>(0, b.data() + 25 + 16);
                            return b;
                        }},
        CorruptBeatBlob{"PositionsOutOfOrder",
                        [](const QByteArray& v) {
                            QByteArray b = v;
                            putLEDouble(b, 25 + 24, -1e9);
                            return b;
                        }},
        CorruptBeatBlob{"SampleRateNaN",
                        [](const QByteArray& v) {
                            QByteArray b = v;
                            putBEDouble(b, 0, std::numeric_limits<double>::quiet_NaN());
                            return b;
                        }},
        CorruptBeatBlob{"SampleRateZero",
                        [](const QByteArray& v) {
                            QByteArray b = v;
                            putBEDouble(b, 0, 0.0);
                            return b;
                        }},
        CorruptBeatBlob{"LengthInfinite",
                        [](const QByteArray& v) {
                            QByteArray b = v;
                            putBEDouble(b, 8, std::numeric_limits<double>::infinity());
                            return b;
                        }}),
    [](const ::testing::TestParamInfo<CorruptBeatBlob>& info) {
        return std::string(info.param.name);
    });
