// The time-stretching chain over a real track file and Rubber Band: key lock keeps a 440 Hz tone
// at 440 Hz when the deck plays faster or slower and moves it by the pitch asked for, without
// dropouts; the fader's cross-fades, history and requests; the reader's stretch clamps, resets,
// buffer sizes and factor bounds; and a stretcher that cannot be created leaving the deck
// playing unstretched.
#include "StreamTestSupport.h"

#include "didiro/stream/AudioThreadErrorLog.h"
#include "didiro/stream/BeatAudioReader.h"
#include "didiro/stream/DirectAccessSource.h"
#include "didiro/stream/ElastiqueFader.h"
#include "didiro/stream/RubberBandStretcherKit.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace streamtest;
using State = ElastiqueFader::State;

namespace {

constexpr double kFramesPerBeat = 22050.0; // 120 BPM at 44.1 kHz

// Frequency of a tone by its rising zero crossings (interpolated between samples).
double measureFrequency(const std::vector<float>& signal, double sampleRate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < signal.size(); ++i) {
        if (signal[i - 1] < 0.0f && signal[i] >= 0.0f) {
            const double t =
                double(i - 1) + double(signal[i - 1]) / double(signal[i - 1] - signal[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0.0;
    return (crossings - 1) / ((last - first) / sampleRate);
}

// A 440 Hz sine track, decoded completely, with a deck's chain over it.
class SineTrack : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new qbtest::TempDir;
        s_path = s_dir->filePath("sine440.wav");
        ASSERT_TRUE(qbtest::WavFile::write(s_path, makeSine(440.0, 12.0)));
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    void SetUp() override
    {
        source = std::make_unique<TrackDeckDirectAccessSource>(openDecoder(s_path));
        ASSERT_TRUE(source->hasSource());
        for (int64_t frame = 0; frame < source->lengthInFrames(); frame += 44100)
            ASSERT_TRUE(waitUntil([&] { return source->isAvailable(frame); }));
    }

    // The chain as the load step builds it, prepared for the output rate and unmuted at once.
    std::unique_ptr<BeatAudioReader> makeChain(double outputRate)
    {
        ElastiqueSampleProvider* face = source.get();
        fader = std::make_shared<ElastiqueFader>(face, std::make_unique<ElastiqueReader>(face, 2));
        auto reader = std::make_unique<BeatAudioReader>(
            source.get(), BeatGrid::createForTrack(44100.0, 12 * 44100.0), fader);
        reader->setSampleRate(outputRate);
        reader->setMuted(false);
        return reader;
    }

    // What the time-stretching modifier asks of the fader for a speed, key lock and pitch.
    void request(double speed, bool keyLock, double pitch = 1.0)
    {
        fader->requestedSpeed = speed;
        fader->bypass = !keyLock;
        fader->switchToStretched = keyLock;
        fader->switchToPlain = !keyLock;
        fader->stage().pitch = pitch;
        fader->reader().requestedPitch = float(pitch);
    }

    // Plays frames at the speed from a beat; returns the left channel.
    std::vector<float> play(BeatAudioReader& reader, double& beat, double speed, double outputRate,
                            int frames)
    {
        std::vector<float> left(static_cast<size_t>(frames));
        const double step = speed * 44100.0 / outputRate / kFramesPerBeat;
        for (int i = 0; i < frames; ++i) {
            float out[2];
            reader.readFrame(beat, 2, out);
            left[size_t(i)] = out[0];
            beat += step;
        }
        return left;
    }

    static qbtest::TempDir* s_dir;
    static QString s_path;
    std::unique_ptr<TrackDeckDirectAccessSource> source;
    std::shared_ptr<ElastiqueFader> fader;
};

qbtest::TempDir* SineTrack::s_dir = nullptr;
QString SineTrack::s_path;

struct KeyLockCase
{
    const char* name;
    double speed;
    bool keyLock;
    double pitch;
    double outputRate;
    double expected; // Hz
};

void PrintTo(const KeyLockCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeyLock : public SineTrack, public ::testing::WithParamInterface<KeyLockCase>
{
};

} // namespace

TEST_P(KeyLock, ToneStaysOrMovesByThePitchAskedFor)
{
    const KeyLockCase& c = GetParam();
    auto reader = makeChain(c.outputRate);
    ASSERT_TRUE(reader->readsThroughTimeStretcher());
    request(c.speed, c.keyLock, c.pitch);
    double beat = 1.0;
    play(*reader, beat, c.speed, c.outputRate, int(c.outputRate)); // cross-fades and start-up
    EXPECT_EQ(fader->state(), c.keyLock ? State::Stretched : State::Direct);
    const std::vector<float> tone =
        play(*reader, beat, c.speed, c.outputRate, int(2 * c.outputRate));

    const double frequency = measureFrequency(tone, c.outputRate);
    EXPECT_NEAR(frequency, c.expected, c.expected * 0.01) << c.name;
    // No dropouts: every 20 ms of the tone keeps its level (0.5 peak: RMS 0.354).
    const int window = int(c.outputRate / 50);
    for (size_t start = 0; start + size_t(window) <= tone.size(); start += size_t(window)) {
        double sum = 0.0;
        for (int i = 0; i < window; ++i)
            sum += double(tone[start + size_t(i)]) * tone[start + size_t(i)];
        ASSERT_GT(std::sqrt(sum / window), 0.25) << "window at frame " << start;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, KeyLock,
    ::testing::Values(KeyLockCase{"plain_1_25_follows_speed", 1.25, false, 1.0, 44100.0, 550.0},
                      KeyLockCase{"key_lock_1_25", 1.25, true, 1.0, 44100.0, 440.0},
                      KeyLockCase{"key_lock_0_8", 0.8, true, 1.0, 44100.0, 440.0},
                      KeyLockCase{"key_lock_1_25_two_semitones_up", 1.25, true,
                                  std::pow(2.0, 2.0 / 12.0), 44100.0,
                                  440.0 * std::pow(2.0, 2.0 / 12.0)},
                      KeyLockCase{"key_lock_1_25_at_48k", 1.25, true, 1.0, 48000.0, 440.0}),
    [](const ::testing::TestParamInfo<KeyLockCase>& info) { return std::string(info.param.name); });

TEST_F(SineTrack, SwitchesBlendOverOneHundredFrames)
{
    auto reader = makeChain(44100.0);
    request(1.0, false);
    double beat = 1.0;
    play(*reader, beat, 1.0, 44100.0, 300); // the pending reset fades out of its history
    ASSERT_EQ(fader->state(), State::Direct);

    request(1.0, true);
    for (int i = 1; i <= 100; ++i) {
        play(*reader, beat, 1.0, 44100.0, 1);
        ASSERT_EQ(fader->state(), State::DirectToStretched) << i;
        EXPECT_NEAR(fader->fade(), i * 0.01, 1e-9) << i;
    }
    play(*reader, beat, 1.0, 44100.0, 1);
    EXPECT_EQ(fader->state(), State::Stretched);
    EXPECT_TRUE(fader->isStretchedMode());

    request(1.0, false);
    for (int i = 1; i < 100; ++i) {
        play(*reader, beat, 1.0, 44100.0, 1);
        ASSERT_EQ(fader->state(), State::StretchedToDirect) << i;
    }
    play(*reader, beat, 1.0, 44100.0, 1);
    EXPECT_EQ(fader->state(), State::Direct);
    EXPECT_FALSE(fader->isStretchedMode());
}

TEST_F(SineTrack, JumpWhilePlainFadesOutOfOneHundredFramesOfTheOldSignal)
{
    auto reader = makeChain(44100.0);
    request(1.0, false);
    double beat = 1.0;
    play(*reader, beat, 1.0, 44100.0, 1000); // past the reset's history and the fade-in
    ASSERT_EQ(reader->gain(), 1.0f);
    const double last = fader->lastPosition();

    // What the plain signal would have gone on with from where it was.
    std::vector<float> old(100);
    for (int i = 0; i < 100; ++i) {
        float frame[2];
        source->readInterpolatedFrame(last + (1.0 + i), 2, frame);
        old[size_t(i)] = frame[0];
    }
    fader->resetRequested = true; // a jump
    beat += 10.0;
    for (int i = 0; i < 100; ++i) {
        float out[2];
        reader->readFrame(beat, 2, out);
        const double x = reader->beatGrid()->getSamplePositionForBeatPosition(beat);
        float plain[2];
        source->readInterpolatedFrame(x, 2, plain);
        const float fade = float((i + 1) * 0.01);
        ASSERT_NEAR(out[0], old[size_t(i)] * (1.0f - fade) + plain[0] * fade, 1e-5f) << i;
        ASSERT_EQ(fader->state(), State::HistoryToDirect) << i;
        beat += 1.0 / kFramesPerBeat;
    }
    EXPECT_EQ(fader->historyCount(), 0);
    play(*reader, beat, 1.0, 44100.0, 1);
    EXPECT_EQ(fader->state(), State::Direct);
}

TEST_F(SineTrack, StretchedReadsStepOneFrameAndRepeatWhenNotMoving)
{
    auto reader = makeChain(44100.0);
    request(1.0, true);
    double beat = 1.0;
    play(*reader, beat, 1.0, 44100.0, 5000);
    ASSERT_EQ(fader->state(), State::Stretched);

    ElastiqueReader& stretchReader = fader->reader();
    float out[2];
    double lastBeat = beat;
    for (int i = 0; i < 50; ++i) {
        const double before = stretchReader.position();
        lastBeat = beat;
        reader->readFrame(beat, 2, out);
        EXPECT_NEAR(stretchReader.position(), before + 1.0, 1e-6) << "one output frame per read";
        EXPECT_EQ(out[0], stretchReader.sample(0, stretchReader.position()))
            << "copied, not interpolated";
        beat += 1.0 / kFramesPerBeat;
    }
    const double position = stretchReader.position();
    float again[2];
    reader->readFrame(lastBeat, 2, again);
    EXPECT_EQ(again[0], out[0]);
    EXPECT_EQ(again[1], out[1]);
    EXPECT_EQ(stretchReader.position(), position) << "the stretcher is not touched";
}

TEST_F(SineTrack, StretchFollowsTheStageSpeedWithinItsBounds)
{
    auto reader = makeChain(44100.0);
    ElastiqueReader& stretchReader = fader->reader();
    struct Case
    {
        double speed;
        double stretch;
    } const cases[] = {{2.0, 0.5},       {3.0, 0.45}, {4.0, 0.45}, {0.001, 1000.0},
                       {0.0001, 1000.0}, {1.0, 1.0},  {0.5, 2.0}};
    double x = 44100.0;
    for (const Case& c : cases) {
        fader->stage().speed = c.speed;
        float out[2];
        fader->readStretched(2, out, x);
        EXPECT_DOUBLE_EQ(stretchReader.requestedStretch, c.stretch) << c.speed;
        EXPECT_DOUBLE_EQ(stretchReader.stretch(), c.stretch) << c.speed;
        x += 1.0;
    }
}

TEST_F(SineTrack, FarPositionsResetTheStretcherNearOnesDoNot)
{
    auto reader = makeChain(44100.0);
    float out[2];
    fader->readStretched(2, out, 50000.0);
    EXPECT_EQ(fader->stage().resetPosition, 50000.0);
    fader->readStretched(2, out, 50001.0);
    fader->readStretched(2, out, 50009.0);
    EXPECT_EQ(fader->stage().resetPosition, 50000.0) << "within 10 output frames";
    fader->readStretched(2, out, 50030.0);
    EXPECT_EQ(fader->stage().resetPosition, 50030.0);
}

TEST_F(SineTrack, LowStretchTimesPitchRaisesThePitchGiven)
{
    auto reader = makeChain(44100.0);
    ElastiqueReader& stretchReader = fader->reader();
    fader->stage().speed = 4.0; // stretch 0.45
    stretchReader.requestedPitch = 0.1f;
    float out[2];
    fader->readStretched(2, out, 80000.0); // a reset sends the factors
    ASSERT_DOUBLE_EQ(stretchReader.stretch(), 0.45);
    EXPECT_NEAR(stretchReader.pitchGiven(), 0.051 / 0.45, 1e-5);
    auto* kit = dynamic_cast<RubberBandStretcherKit*>(stretchReader.kit());
    ASSERT_TRUE(kit);
    EXPECT_NEAR(kit->pitchScale(), 0.051 / 0.45, 1e-5);
    EXPECT_NEAR(kit->timeRatio(), 0.45, 1e-6);
}

TEST_F(SineTrack, OutputBuffersAreSizedForTheOutputRate)
{
    struct Case
    {
        double rate;
        int capacity;
        bool resamples;
    } const cases[] = {{22050.0, 20580, true},
                       {44100.0, 41060, false},
                       {48000.0, 41060, true},
                       {96000.0, 82020, true}};
    for (const Case& c : cases) {
        ElastiqueReader stretchReader(source.get(), 2);
        stretchReader.prepare(c.rate);
        EXPECT_EQ(stretchReader.maxInputFrames(), RubberBandStretcherKit::MaxInputFrames);
        EXPECT_EQ(stretchReader.outputCapacity(), c.capacity) << c.rate;
        EXPECT_EQ(stretchReader.currentOutput().capacity(), c.capacity);
        EXPECT_EQ(stretchReader.inputBuffer().capacity(), RubberBandStretcherKit::MaxInputFrames);
        EXPECT_EQ(stretchReader.resamples(), c.resamples) << c.rate;
    }
}

TEST_F(SineTrack, PrefillEndsACrossFadeInProgress)
{
    auto reader = makeChain(44100.0);
    request(1.0, false);
    double beat = 1.0;
    play(*reader, beat, 1.0, 44100.0, 300);
    request(1.0, true);
    play(*reader, beat, 1.0, 44100.0, 30);
    ASSERT_EQ(fader->state(), State::DirectToStretched);
    fader->prefillFromPlain();
    EXPECT_EQ(fader->fade(), 1.0);
    EXPECT_EQ(fader->historyCount(), 100);
    EXPECT_DOUBLE_EQ(fader->fadeStep(), 0.01);
    play(*reader, beat, 1.0, 44100.0, 1);
    EXPECT_EQ(fader->state(), State::Stretched);
}

TEST_F(SineTrack, StretcherThatCannotBeCreatedLeavesTheDeckPlayingUnstretched)
{
    ElastiqueReader bare(source.get(), 2);
    EXPECT_THROW(bare.prepare(0.5), std::runtime_error);
    EXPECT_FALSE(bare.hasStretcher());

    LogCapture log;
    ElastiqueSampleProvider* face = source.get();
    fader = std::make_shared<ElastiqueFader>(face, std::make_unique<ElastiqueReader>(face, 2));
    BeatAudioReader reader(source.get(), BeatGrid::createForTrack(44100.0, 12 * 44100.0), fader);
    EXPECT_NO_THROW(reader.setSampleRate(0.5));
    EXPECT_FALSE(reader.readsThroughTimeStretcher());
    EXPECT_TRUE(log.waitFor("Elastique creation failed with error:"));

    reader.setMuted(false);
    for (int i = 0; i < 10; ++i)
        reader.seek(1.0); // the 0.5 Hz rate fades in at once
    float out[2];
    reader.readFrame(1.5, 2, out);
    float plain[2];
    source->readInterpolatedFrame(1.5 * kFramesPerBeat, 2, plain);
    EXPECT_EQ(out[0], plain[0]);
}
