// The stack's quantiser with its worked numbers, and the reader of an empty deck.
#include "didiro/events/BeatQuantizer.h"
#include "didiro/events/DummyBeatAudioReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(BeatQuantizer, RoundsToTheGridOfTheUnit)
{
    BeatQuantizer q;
    EXPECT_DOUBLE_EQ(q.quantize(2.95, 8.0), 2.95); // not analysed
    q.analysed = true;
    const struct
    {
        double position, unit, expected;
    } cases[] = {{2.95, 8.0, 3.0}, {2.5, 8.0, 3.0},   {-2.5, 8.0, -3.0},
                 {2.95, 2.0, 3.0}, {2.87, 2.0, 2.75}, {2.95, 0.0, 2.95}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(q.quantize(c.position, c.unit), c.expected)
            << c.position << " / " << c.unit;
    EXPECT_DOUBLE_EQ(q.quantize(std::numeric_limits<double>::infinity(), 8.0),
                     std::numeric_limits<double>::infinity());

    q.value = 8.0;
    EXPECT_DOUBLE_EQ(q.gridPointBefore(3.0), 2.0);
    EXPECT_DOUBLE_EQ(q.gridPointBefore(3.2), 3.0);
    EXPECT_DOUBLE_EQ(q.gridPointBefore(2.6), 2.0);
}

TEST(DummyBeatAudioReader, EmptyDeckAnswers)
{
    const std::shared_ptr<BeatAudioReaderBase> reader = DummyBeatAudioReader::shared();
    EXPECT_EQ(reader, DummyBeatAudioReader::shared());
    const double beat = 3.0;
    EXPECT_TRUE(reader->isPastEnd());
    EXPECT_TRUE(reader->isAtOrBeforeStart(beat));
    EXPECT_TRUE(reader->isAtOrAfterEnd(beat));
    EXPECT_TRUE(reader->isInBeatRange(beat));
    EXPECT_TRUE(reader->isPreparedAtBeat(47, beat));
    EXPECT_FALSE(reader->isAvailableAtBeat(beat));
    EXPECT_EQ(reader->beatRange(), std::make_pair(0.0, 0.0));
}

} // namespace
