#include "didiro/trackdata/LoopData.h"

#include "WarningCapture.h"

#include <QSignalSpy>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Records the order of the signals of a list and of one of its regions.
class SignalLog : public QObject
{
public:
    SignalLog(LoopData& data, uint32_t index)
    {
        LoopRegion* r = data.loopRegion(index);
        connect(&data, &LoopData::changed, this, [this] { log << "changed"; });
        connect(&data, &LoopData::nameChanged, this, [this] { log << "nameChanged"; });
        connect(&data, &LoopData::colorChanged, this, [this] { log << "colorChanged"; });
        connect(r, &LoopRegion::nameChanged, this, [this] { log << "region.name"; });
        connect(r, &LoopRegion::inPositionChanged, this, [this] { log << "region.in"; });
        connect(r, &LoopRegion::outPositionChanged, this, [this] { log << "region.out"; });
        connect(r, &LoopRegion::isFilledChanged, this, [this] { log << "region.filled"; });
        connect(r, &LoopRegion::colorChanged, this, [this] { log << "region.color"; });
        connect(r, &LoopRegion::isLockedChanged, this, [this] { log << "region.locked"; });
    }
    QStringList log;
};

zul::refptr<LoopData> filledLoops()
{
    zul::refptr<LoopData> loops = zul::make_ref<LoopData>();
    loops->setLoopRegion(0, 1000.0, 45100.0, true);
    loops->setName(0, "Verse");
    loops->setColor(0, QColor(200, 100, 50, 255));
    loops->setLoopRegion(5, 4.0e9, 4.0e9 + 88200.0, true); // hours into a long track
    loops->setLoopIn(6, 300.0);                            // only an in point
    loops->setName(7, std::string(400, 'n'));
    return loops;
}

} // namespace

TEST(LoopData, EmptyListAndItsBlob)
{
    const zul::refptr<LoopData> loops = zul::make_ref<LoopData>();
    EXPECT_EQ(loops->count(), 8u);
    EXPECT_EQ(loops->loopIn(0), -1.0);
    EXPECT_FALSE(loops->isFilled(0));
    EXPECT_EQ(loops->loopRegion(8), nullptr);
    const QByteArray blob = loops->toBlob();
    ASSERT_EQ(blob.size(), 8 + 8 * 23);
    EXPECT_EQ(qFromLittleEndian<quint64>(blob.constData()), 8u);
    EXPECT_EQ(blob.mid(9, 8), QByteArray::fromHex("000000000000f0bf")); // -1.0 little-endian
}

TEST(LoopData, BlobRoundTripRefillsTheSameRegions)
{
    const zul::refptr<LoopData> source = filledLoops();
    source->lockLoop(0);
    const QByteArray blob = source->toBlob();

    const zul::refptr<LoopData> loops = zul::make_ref<LoopData>();
    LoopRegion* region3 = loops->loopRegion(3);
    loops->lockLoop(3);
    SignalLog log(*loops, 3);
    ASSERT_TRUE(loops->decodeFrom(blob));
    EXPECT_EQ(loops->loopRegion(3), region3);
    EXPECT_EQ(log.log, QStringList({"region.locked", "region.name", "region.in", "region.out",
                                    "region.filled", "changed"}));
    EXPECT_EQ(loops->toBlob(), blob);
    EXPECT_EQ(loops->loopIn(0), 1000.0);
    EXPECT_EQ(loops->loopSize(0), 44100.0);
    EXPECT_EQ(loops->name(0), "Verse");
    EXPECT_EQ(loops->color(0), QColor(200, 100, 50, 255));
    EXPECT_FALSE(loops->isLoopLocked(0)); // the lock is not stored
    EXPECT_EQ(loops->loopOut(5), 4.0e9 + 88200.0);
    EXPECT_TRUE(loops->loopInSet(6));
    EXPECT_FALSE(loops->isFilled(6));
    EXPECT_EQ(loops->name(7), std::string(255, 'n'));
}

TEST(LoopData, RegionStates)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double in;
        double out;
        bool filled;
        double size;
        bool sane;
        bool valid;
    };
    for (const Case& c :
         {Case{100.0, 200.0, true, 100.0, true, true}, Case{200.0, 100.0, true, -100.0, true, true},
          Case{100.0, 200.0, false, 0.0, true, false}, Case{nan, 200.0, true, nan, false, false},
          Case{100.0, inf, true, inf, false, false}, Case{-inf, 5.0, false, 0.0, false, false}}) {
        const zul::refptr<LoopData> loops = zul::make_ref<LoopData>();
        loops->setLoopRegion(2, c.in, c.out, c.filled);
        EXPECT_EQ(loops->isFilled(2), c.filled);
        if (!std::isnan(c.size)) {
            EXPECT_EQ(loops->loopSize(2), c.size);
        }
        EXPECT_EQ(loops->inAndOutSane(2), c.sane);
        EXPECT_EQ(loops->isValidLoopRegion(2), c.valid);
    }
    const zul::refptr<LoopData> loops = zul::make_ref<LoopData>();
    EXPECT_THROW(loops->loopIn(8), std::out_of_range);
    EXPECT_THROW(loops->setLoopRegion(8, 0.0, 1.0, true), std::out_of_range);
    EXPECT_THROW(loops->removeLoopRegion(9), std::out_of_range);
    EXPECT_THROW(loops->lockLoop(8), std::out_of_range);
}

struct Operation
{
    const char* name;
    void (*prepare)(LoopData&);
    void (*act)(LoopData&);
    QStringList expected;
};

class LoopOperation : public ::testing::TestWithParam<Operation>
{
};

// Each operation of the list notifies in its order, and only when it changes something.
TEST_P(LoopOperation, NotifiesInOrder)
{
    const zul::refptr<LoopData> loops = zul::make_ref<LoopData>();
    GetParam().prepare(*loops);
    SignalLog log(*loops, 1);
    GetParam().act(*loops);
    EXPECT_EQ(log.log, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LoopOperation,
    ::testing::Values(
        Operation{"SetRegion",
                  [](LoopData&) {},
                  [](LoopData& l) { l.setLoopRegion(1, 10.0, 20.0, true); },
                  {"region.in", "region.out", "region.filled", "changed"}},
        Operation{"SetSameRegion",
                  [](LoopData& l) { l.setLoopRegion(1, 10.0, 20.0, true); },
                  [](LoopData& l) { l.setLoopRegion(1, 10.0, 20.0, true); },
                  {}},
        Operation{"SetRegionNotFilled",
                  [](LoopData&) {},
                  [](LoopData& l) {
                      l.setLoopRegion(1, 10.0, 20.0, false);
                      EXPECT_FALSE(l.isFilled(1));
                      EXPECT_EQ(l.loopOut(1), 20.0);
                  },
                  {"region.in", "region.out", "region.filled", "changed"}},
        Operation{"RemoveUnfilled",
                  [](LoopData& l) { l.setLoopIn(1, 5.0); },
                  [](LoopData& l) { l.removeLoopRegion(1); },
                  {}},
        Operation{"RemoveFilledLocked",
                  [](LoopData& l) {
                      l.setLoopRegion(1, 10.0, 20.0, true);
                      l.lockLoop(1);
                  },
                  [](LoopData& l) {
                      l.removeLoopRegion(1);
                      EXPECT_FALSE(l.isLoopLocked(1));
                      EXPECT_EQ(l.loopIn(1), -1.0);
                  },
                  {"region.locked", "region.name", "nameChanged", "region.filled", "region.filled",
                   "changed"}},
        Operation{"LockTwice",
                  [](LoopData& l) { l.lockLoop(1); },
                  [](LoopData& l) { EXPECT_FALSE(l.lockLoop(1)); },
                  {}},
        Operation{"Lock",
                  [](LoopData&) {},
                  [](LoopData& l) { EXPECT_TRUE(l.lockLoop(1)); },
                  {"region.locked", "changed"}},
        Operation{"UnlockUnlocked", [](LoopData&) {}, [](LoopData& l) { l.unlockLoop(1); }, {}},
        Operation{"SetIn",
                  [](LoopData&) {},
                  [](LoopData& l) { l.setLoopIn(1, 3.0); },
                  {"region.in", "changed"}},
        Operation{"SetSameIn",
                  [](LoopData& l) { l.setLoopIn(1, 3.0); },
                  [](LoopData& l) { l.setLoopIn(1, 3.0); },
                  {}},
        Operation{"UnsetOutNotSet", [](LoopData&) {}, [](LoopData& l) { l.unsetLoopOut(1); }, {}},
        Operation{"UnsetIn",
                  [](LoopData& l) { l.setLoopIn(1, 3.0); },
                  [](LoopData& l) { l.unsetLoopIn(1); },
                  {"region.filled", "changed"}},
        Operation{"SetFilled",
                  [](LoopData&) {},
                  [](LoopData& l) { l.setFilled(1, true); },
                  {"region.filled", "changed"}},
        Operation{"SetName",
                  [](LoopData&) {},
                  [](LoopData& l) { l.setName(1, "a"); },
                  {"region.name", "nameChanged"}},
        Operation{"SetColor",
                  [](LoopData&) {},
                  [](LoopData& l) { l.setColor(1, QColor(1, 2, 3, 4)); },
                  {"region.color", "colorChanged"}},
        Operation{"SetSameColor",
                  [](LoopData& l) { l.setColor(1, QColor(1, 2, 3, 4)); },
                  [](LoopData& l) { l.setColor(1, QColor(1, 2, 3, 4)); },
                  {}},
        Operation{"ClearLoops",
                  [](LoopData& l) { l.setLoopRegion(1, 1.0, 2.0, true); },
                  [](LoopData& l) { l.clearLoops(); },
                  {"region.name", "nameChanged", "region.filled", "region.filled", "changed"}}),
    [](const ::testing::TestParamInfo<Operation>& info) { return std::string(info.param.name); });

// A wrong count or a blob that ends before the eight regions are complete is reported and
// changes nothing.
TEST(LoopData, CorruptAndTruncatedBlobs)
{
    const QByteArray valid = filledLoops()->toBlob();
    for (const quint64 count : {quint64(0), quint64(7), quint64(9), ~quint64(0)}) {
        QByteArray blob = valid;
        qToLittleEndian<quint64>(count, blob.data());
        const zul::refptr<LoopData> loops = zul::make_ref<LoopData>();
        loops->setLoopRegion(0, 1.0, 2.0, true);
        QSignalSpy changed(loops.get(), &LoopData::changed);
        WarningCapture warnings;
        EXPECT_FALSE(loops->decodeFrom(blob));
        EXPECT_TRUE(warnings.contains("Wrong number of loop regions in database"));
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(loops->loopOut(0), 2.0);
    }
    for (int size = 0; size < valid.size(); ++size) {
        const zul::refptr<LoopData> loops = zul::make_ref<LoopData>();
        loops->setLoopRegion(0, 1.0, 2.0, true);
        QSignalSpy changed(loops.get(), &LoopData::changed);
        WarningCapture warnings;
        EXPECT_FALSE(loops->decodeFrom(valid.left(size))) << size;
        EXPECT_EQ(warnings.messages().size(), 1) << size;
        EXPECT_EQ(changed.count(), 0) << size;
        EXPECT_EQ(loops->loopOut(0), 2.0) << size;
    }
}
