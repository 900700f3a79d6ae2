// The beat reader over a real track deck source: beats to frames through the grid, the 20 ms
// fade gain, the questions in beats, and a corrupt grid giving silence and a logged error.
#include "StreamTestSupport.h"

#include "didiro/stream/AudioThreadErrorLog.h"
#include "didiro/stream/BeatAudioReader.h"
#include "didiro/stream/DirectAccessSource.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace streamtest;

namespace {

class BeatReaderTrack : public ::testing::Test
{
protected:
    // Eight beats of 22050 frames at 120 BPM, one frame short, so that length + 1 is beat 8.
    static constexpr int64_t kLength = 8 * 22050 - 1;

    void SetUp() override
    {
        const QString path = dir.filePath("ramp.wav");
        ASSERT_TRUE(qbtest::WavFile::write(path, makeRamp(kLength)));
        source = std::make_unique<TrackDeckDirectAccessSource>(openDecoder(path));
        ASSERT_TRUE(source->hasSource());
        for (int64_t frame = 0; frame < kLength; frame += 44100)
            ASSERT_TRUE(waitUntil([&] { return source->isAvailable(frame); }));
        grid = BeatGrid::createForTrack(44100.0, double(kLength));
    }

    qbtest::TempDir dir;
    std::unique_ptr<TrackDeckDirectAccessSource> source;
    zul::refptr<BeatGrid> grid;
};

} // namespace

TEST_F(BeatReaderTrack, NewReaderIsSilentUntilUnmutedThenFadesInOver20ms)
{
    BeatAudioReader reader(source.get(), grid);
    reader.setSampleRate(44100.0);
    EXPECT_TRUE(reader.isMuted());
    EXPECT_EQ(reader.outputSampleRate(), 44100.0);
    EXPECT_EQ(reader.sourceSampleRate(), 44100.0);
    float out[2];
    reader.readFrame(1.0, 2, out);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(reader.samplePosition(), 22050.0);

    reader.setMuted(false);
    int frames = 0;
    double beat = 1.0;
    while (reader.gain() < 1.0f && frames < 2000) {
        beat += 1.0 / 22050.0;
        reader.readFrame(beat, 2, out);
        ++frames;
        const int64_t frame = int64_t(std::llround(reader.samplePosition()));
        ASSERT_NEAR(out[0], rampLeft(frame) * reader.gain(), 2e-7) << frames;
    }
    // 1 / (44100 x 0.02) per frame: 882 frames, give or take the rounding of the sum.
    EXPECT_GE(frames, 881);
    EXPECT_LE(frames, 883);
    reader.readFrame(2.0, 2, out);
    EXPECT_EQ(out[0], rampLeft(44100));
}

TEST_F(BeatReaderTrack, FadeGainAndRemainingFrames)
{
    BeatAudioReader reader(source.get(), grid);
    // 51200 Hz makes the increment exactly 1/1024, so the gain is exactly 0.5 after 512 frames.
    reader.setSampleRate(51200.0);
    EXPECT_EQ(reader.fadeIncrement(), 1.0f / 1024.0f);
    reader.setMuted(false);
    for (int i = 0; i < 512; ++i)
        reader.seek(1.0);
    ASSERT_EQ(reader.gain(), 0.5f);
    // 0.02 in single precision lies just below 0.02: 511, not 512.
    EXPECT_EQ(reader.fadeFramesRemaining(), 511u);

    reader.setMuted(true);
    reader.seek(1.0);
    EXPECT_EQ(reader.gain(), 0.5f - 1.0f / 1024.0f) << "a reversal turns the fade round at once";
    reader.setMuted(true); // the same value again starts nothing new
    reader.seek(1.0);
    EXPECT_EQ(reader.gain(), 0.5f - 2.0f / 1024.0f);
    for (int i = 0; i < 600; ++i)
        reader.seek(1.0);
    EXPECT_EQ(reader.gain(), 0.0f);
    EXPECT_EQ(reader.fadeFramesRemaining(), 0u);
}

TEST_F(BeatReaderTrack, AnswersInBeats)
{
    BeatAudioReader reader(source.get(), grid);
    reader.setSampleRate(44100.0);
    reader.updateBeatRange();
    EXPECT_EQ(reader.minBeat(), -600.0) << "300 seconds before the first frame at 120 BPM";
    EXPECT_DOUBLE_EQ(reader.maxBeat(), double(kLength) / 22050.0);
    EXPECT_EQ(reader.beatRange(), std::make_pair(reader.minBeat(), reader.maxBeat()));
    EXPECT_EQ(reader.lengthInSamples(), double(kLength));

    struct Case
    {
        double beat;
        bool beforeStart, afterEnd, inRange;
    } const cases[] = {
        {-601.0, true, false, false}, {-1.0, true, false, true},  {0.0, true, false, true},
        {0.001, false, false, true},  {8.0, false, true, false},  {7.99996, false, true, false},
        {7.9999, false, false, true}, {7.99, false, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reader.isAtOrBeforeStart(c.beat), c.beforeStart) << c.beat;
        EXPECT_EQ(reader.isAtOrAfterEnd(c.beat), c.afterEnd) << c.beat;
        EXPECT_EQ(reader.isInBeatRange(c.beat), c.inRange) << c.beat;
    }

    reader.seek(8.0); // frame length + 1
    EXPECT_EQ(reader.samplePosition(), double(kLength + 1));
    EXPECT_FALSE(reader.isPastEnd());
    reader.seek(8.0001);
    EXPECT_TRUE(reader.isPastEnd());
    EXPECT_DOUBLE_EQ(reader.beatPosition(), 8.0001);

    EXPECT_TRUE(reader.isAvailableAtBeat(-3.0)) << "negative frames ask for frame 0";
    EXPECT_TRUE(reader.isAvailableAtBeat(2.0));
    const int slot = 48;
    reader.prepareAtBeat(slot, 5.0);
    EXPECT_TRUE(waitUntil([&] { return reader.isPreparedAtBeat(slot, 5.0); }));

    BeatAudioReader withoutProvider(nullptr);
    EXPECT_FALSE(withoutProvider.isAvailableAtBeat(1.0));
}

TEST_F(BeatReaderTrack, SeekUsesTheGridOnlyWhenItIsValid)
{
    BeatAudioReader placeholder(source.get());
    EXPECT_FALSE(placeholder.beatGrid()->isValid());
    placeholder.seek(3.0);
    EXPECT_EQ(placeholder.samplePosition(), 0.0);

    BeatAudioReader reader(source.get(), grid);
    reader.seek(3.0);
    EXPECT_EQ(reader.samplePosition(), 66150.0);
}

TEST_F(BeatReaderTrack, CorruptGridGivesSilenceAndALoggedError)
{
    // Legal anchors whose second segment maps beats far beyond any frame.
    BeatAnchorCollection::Anchors anchors(2);
    anchors[0].samplePosition = 0.0;
    anchors[0].beatIndex = 0;
    anchors[0].beatsToNextAnchor = 1;
    anchors[1].samplePosition = 1e308;
    anchors[1].beatIndex = 1;
    zul::refptr<BeatGrid> corrupt(
        new BeatGrid(BeatAnchorCollection(anchors), 44100.0, 1e308, true));

    LogCapture log;
    const uint64_t before =
        AudioThreadErrorLog::instance().postedCount(AudioThreadErrorLog::BeatGridConversion);
    BeatAudioReader reader(source.get(), corrupt);
    reader.setSampleRate(44100.0);
    reader.setMuted(false);
    for (int i = 0; i < 1000; ++i)
        reader.seek(0.0);
    ASSERT_EQ(reader.gain(), 1.0f);

    struct Case
    {
        double beat;
        bool silent;
    } const cases[] = {
        {3.0, true},
        {std::numeric_limits<double>::quiet_NaN(), true},
        {1e-305, false},
        {2.0, true},
    };
    for (const Case& c : cases) {
        float out[2] = {7.0f, 7.0f};
        reader.readFrame(c.beat, 2, out);
        if (c.silent) {
            EXPECT_EQ(out[0], 0.0f) << c.beat;
            EXPECT_EQ(out[1], 0.0f) << c.beat;
        } else {
            EXPECT_NEAR(out[0], rampLeft(1000), 1e-9) << c.beat;
        }
    }
    EXPECT_EQ(AudioThreadErrorLog::instance().postedCount(AudioThreadErrorLog::BeatGridConversion),
              before + 3);
    EXPECT_TRUE(log.waitFor("corrupt beat grid"));
}
