// The track deck playing files loaded by its real load worker through the real reader chain:
// lossless files come out frame-exact at speed 1 (behind the deck's DC filter, which the test
// undoes), seeks land on the frame, a pause gives silence, key lock keeps the pitch at another
// speed and shifts it when asked, a pending relative jump waits for its audio, a jump to a
// prebuffered cue point, quick cue or loop start plays its audio at once, a corrupt grid
// plays silence, and a grid that arrives while the track plays (its analysis) takes over without
// a jump or a change of pitch.
#include "didiro/deck/tests/DeckAudioFixture.h"

#include "didiro/events/BeatGridEvents.h"
#include "didiro/events/BeatGridModifier.h"
#include "didiro/events/CueEvents.h"
#include "didiro/events/DeckValueRefusals.h"
#include "didiro/events/JumpEvents.h"
#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/PlaybackModifier.h"
#include "didiro/events/PositionModifierStack.h"
#include "didiro/events/TimeStretchingEvents.h"
#include "didiro/deck/TimeStretchingModifier.h"
#include "didiro/stream/BeatAudioReader.h"
#include "didiro/trackdata/BeatGrid.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace deckaudio;

namespace {

struct LosslessCase
{
    const char* name;
    const char* suffix; // "wav", or a format ffmpeg encodes the WAV into
    int fileRate;
    double outputRate;
};

void PrintTo(const LosslessCase& c, std::ostream* os)
{
    *os << c.name;
}

class LosslessPlayback : public ::testing::TestWithParam<LosslessCase>
{
};

// The largest difference between the recovered deck input from `from` on and the file's frames
// from `fileFrame` on, for the best of a few frame offsets; the offset found goes to `offset`.
double matchFrames(const std::vector<double>& input, size_t from, size_t count,
                   const qbtest::WavData& file, int channel, int64_t fileFrame, int& offset)
{
    double best = 1e9;
    for (int k = -3; k <= 3; ++k) {
        double worst = 0.0;
        for (size_t i = 0; i < count; ++i) {
            const int64_t frame = fileFrame + int64_t(i) + k;
            if (frame < 0 || frame >= file.frames()) {
                worst = 1e9;
                break;
            }
            const double expected = file.samples[size_t(frame * 2 + channel)];
            worst = std::max(worst, std::fabs(input[from + i] - expected));
            if (worst > best)
                break;
        }
        if (worst < best) {
            best = worst;
            offset = k;
        }
    }
    return best;
}

} // namespace

TEST_P(LosslessPlayback, FileFramesComeOutExactlyAtSpeedOne)
{
    const LosslessCase& c = GetParam();
    DeckAudioFixture f(c.outputRate);
    const qbtest::WavData noise = makeNoise(3.0, c.fileRate);
    QString file = f.writeWav("noise.wav", noise);
    ASSERT_FALSE(file.isEmpty());
    if (QString(c.suffix) != "wav") {
        const QString encoded = f.path(QString("noise.") + c.suffix);
        ASSERT_TRUE(encode(file, encoded));
        file = encoded;
    }
    ASSERT_TRUE(f.load(file));
    ASSERT_TRUE(f.waitDecoded(0, noise.frames() - 1));

    f.post(new TimeStretchingEvents::KeyLockActive(false));
    f.post(new PlaybackEvents::Play);
    const size_t start = f.render(int(2.0 * c.outputRate));

    // Past the 20 ms fade-in every frame is the file's frame, one after another.
    const std::vector<double> left = undoDcFilter(f.left, f.deck->dcPole(), f.deck->dcGain());
    const std::vector<double> right = undoDcFilter(f.right, f.deck->dcPole(), f.deck->dcGain());
    const size_t from = start + size_t(0.05 * c.outputRate);
    const size_t count = f.left.size() - from;
    int offsetLeft = 99, offsetRight = 99;
    EXPECT_LT(matchFrames(left, from, count, noise, 0, int64_t(from - start), offsetLeft), 1e-4);
    EXPECT_LT(matchFrames(right, from, count, noise, 1, int64_t(from - start), offsetRight), 1e-4);
    EXPECT_EQ(offsetLeft, offsetRight);

    // The published position is that frame, sample-exact.
    const double played = double(f.left.size() - start);
    EXPECT_NEAR(f.deck->lastSamplePosition(), played + offsetLeft - 1.0, 1e-6);
    EXPECT_NEAR(f.frame(), f.deck->lastSamplePosition(), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Formats, LosslessPlayback,
                         ::testing::Values(LosslessCase{"wav_44k", "wav", 44100, 44100.0},
                                           LosslessCase{"flac_44k", "flac", 44100, 44100.0},
                                           LosslessCase{"wav_48k", "wav", 48000, 48000.0}),
                         [](const ::testing::TestParamInfo<LosslessCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(TrackDeckPlayback, SeekLandsOnTheFrameAndPauseGivesSilence)
{
    DeckAudioFixture f;
    const qbtest::WavData noise = makeNoise(8.0, 44100);
    ASSERT_TRUE(f.load(f.writeWav("noise.wav", noise)));
    ASSERT_TRUE(f.waitDecoded(0, noise.frames() - 1));
    f.post(new TimeStretchingEvents::KeyLockActive(false));
    f.post(new PlaybackEvents::Play);
    f.render(22050);

    // A jump to a frame that is no multiple of anything.
    const int64_t target = 5 * 44100 + 123;
    const double beat =
        f.deck->stack().beatGrid()->getBeatPositionForSamplePosition(double(target));
    f.post(new JumpEvents::Jump(beat));
    f.render(1, 1);
    EXPECT_NEAR(f.frame(), double(target), 1e-6);
    // The record after a jump starts where it ends: nothing is interpolated across the jump.
    EXPECT_EQ(f.deck->lastPositionRecord().startPosition, f.deck->lastPositionRecord().endPosition);

    const size_t afterJump = f.render(22050) - 1;
    const std::vector<double> left = undoDcFilter(f.left, f.deck->dcPole(), f.deck->dcGain());
    const size_t from = afterJump + 2205;
    int offset = 99;
    EXPECT_LT(matchFrames(left, from, f.left.size() - from, noise, 0,
                          target + int64_t(from - afterJump), offset),
              1e-4);
    EXPECT_EQ(offset, 0);

    // Pause: the position stays and, once the fade-out and the filter have settled, silence.
    f.post(new PlaybackEvents::Stop);
    f.render(int(0.3 * 44100));
    const double stoppedAt = f.frame();
    const size_t quiet = f.render(22050);
    EXPECT_EQ(f.frame(), stoppedAt);
    for (size_t i = quiet; i < f.left.size(); ++i) {
        ASSERT_LT(std::fabs(f.left[i]), 1e-6f) << i;
        ASSERT_LT(std::fabs(f.right[i]), 1e-6f) << i;
    }
}

TEST(TrackDeckPlayback, PendingRelativeJumpWaitsForItsAudio)
{
    DeckAudioFixture f;
    const qbtest::WavData noise = makeNoise(30.0, 44100);
    ASSERT_TRUE(f.load(f.writeWav("long.wav", noise)));
    const double start = f.deck->stack().position();
    const double target = start + 40.0; // 20 s ahead, not decoded at the load

    f.post(new JumpEvents::JumpByBeats(40.0));
    f.render(256);
    EXPECT_EQ(f.deck->stack().position(), start) << "jumped before the target was buffered";

    const std::shared_ptr<BeatAudioReaderBase> reader = f.deck->beatReader();
    ASSERT_TRUE(waitUntil([&] { return reader->isPreparedAtBeat(2, target); }));
    f.render(256);
    EXPECT_EQ(f.deck->stack().position(), target);
}

namespace {

// Jumps to the beat of the target frame: the first block after the jump already has the target's
// frames; past the deck's 100-frame jump cross-fade they are the file's frames exactly.
void jumpAndExpectTheFrames(DeckAudioFixture& f, const qbtest::WavData& file, double beat,
                            int64_t target)
{
    f.post(new JumpEvents::Jump(beat));
    const size_t jumped = f.render(256);
    EXPECT_NEAR(f.frame(), double(target + 255), 1e-6);
    f.render(256);
    const size_t from = jumped + 100;
    const size_t count = f.left.size() - from;
    const std::vector<double> left = undoDcFilter(f.left, f.deck->dcPole(), f.deck->dcGain());
    const std::vector<double> right = undoDcFilter(f.right, f.deck->dcPole(), f.deck->dcGain());
    int offset = 99;
    EXPECT_LT(matchFrames(left, from, count, file, 0, target + 100, offset), 1e-4);
    EXPECT_EQ(offset, 0);
    EXPECT_LT(matchFrames(right, from, count, file, 1, target + 100, offset), 1e-4);
    EXPECT_EQ(offset, 0);
}

} // namespace

TEST(TrackDeckPlayback, JumpToAPrebufferedPositionPlaysItsAudioAtOnce)
{
    DeckAudioFixture f;
    const qbtest::WavData noise = makeNoise(30.0, 44100);
    ASSERT_TRUE(f.load(f.writeWav("long.wav", noise)));
    ASSERT_TRUE(f.waitDecoded(0, 44100));
    f.post(new TimeStretchingEvents::KeyLockActive(false));
    f.post(new PlaybackEvents::Play);
    f.render(22050); // past the fade-in

    struct Case
    {
        const char* name;
        int purpose;
        int64_t target; // a frame in a chunk that nothing else has decoded
    };
    const Case cases[] = {
        {"cue point", 3, 20 * 44100 + 4321},
        {"quick cue 1", 4, 12 * 44100 + 777},
        {"quick cue 8", 11, 27 * 44100 + 30001},
        {"loop start", 12, 6 * 44100 + 12345},
    };
    const AudioStreamingBufferBase& buffer = f.deck->source().buffer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double beat =
            f.deck->stack().beatGrid()->getBeatPositionForSamplePosition(double(c.target));
        // As the quick-cue and loop controls do: sent on the completion side, taken up by the
        // next block.
        TimeStretchingEvents::CreatePreBufferAt request(beat, c.purpose);
        f.deck->eventManager().sendEvent(request, EventManager::Registry::Completion);
        f.render(256);

        const auto& slot = buffer.slotAt(c.purpose);
        const int64_t chunkStart = c.target / 44100 * 44100;
        const auto* chunk = slot.chunk.load();
        ASSERT_NE(chunk, nullptr) << "the request did not reach the reader";
        ASSERT_EQ(chunk->startFrame.load(), chunkStart);
        ASSERT_TRUE(waitUntil([&] { return chunk->filled.load() == 1; }));

        jumpAndExpectTheFrames(f, noise, beat, c.target);
    }
}

TEST(TrackDeckPlayback, CueRequestPrebuffersTheCuePointOnTheAudioThread)
{
    DeckAudioFixture f;
    const qbtest::WavData noise = makeNoise(30.0, 44100);
    ASSERT_TRUE(f.load(f.writeWav("long.wav", noise)));
    ASSERT_TRUE(f.waitDecoded(0, 2 * 44100));
    f.post(new TimeStretchingEvents::KeyLockActive(false));
    f.post(new PlaybackEvents::Play);
    f.render(44100 + 1000);

    // The cue modifier takes the position (no quantising) and asks for it within the block.
    const int64_t cueFrame = std::llround(f.frame());
    const double cueBeat = f.deck->stack().position();
    f.post(new CueEvents::RequestCue);
    f.render(256);
    const auto* chunk = f.deck->source().buffer().slotAt(3).chunk.load();
    ASSERT_NE(chunk, nullptr) << "the cue point was not prebuffered";
    EXPECT_EQ(chunk->startFrame.load(), 44100);
    ASSERT_TRUE(waitUntil([&] { return chunk->filled.load() == 1; }));

    // Far away and back: the cue point plays at once.
    f.post(new JumpEvents::Jump(cueBeat + 40.0));
    f.render(256);
    jumpAndExpectTheFrames(
        f, noise, f.deck->stack().beatGrid()->getBeatPositionForSamplePosition(double(cueFrame)),
        cueFrame);
}

TEST(TrackDeckPlayback, PrebufferRequestsWithoutASlotAreRefusedAndCounted)
{
    DeckAudioFixture f;
    auto* stretching = dynamic_cast<TimeStretchingModifier*>(
        f.deck->stack().modifier(PositionModifierStack::TimeStretchingPlace));
    ASSERT_NE(stretching, nullptr);
    const uint64_t before = DeckValueRefusals::count(DeckValueRefusals::BadPrebufferRequest);
    const std::pair<double, int> requests[] = {{std::nan(""), 3},
                                               {HUGE_VAL, 4},
                                               {8.0, -1},
                                               {8.0, TimeStretchingModifier::PrebufferPurposes}};
    for (const auto& r : requests) {
        TimeStretchingEvents::CreatePreBufferAt request(r.first, r.second);
        f.deck->eventManager().sendEvent(request, EventManager::Registry::Completion);
    }
    EXPECT_EQ(DeckValueRefusals::count(DeckValueRefusals::BadPrebufferRequest) - before, 4u);
    EXPECT_EQ(stretching->pendingPrebufferPurposes(), 0u);

    TimeStretchingEvents::CreatePreBufferAt accepted(8.0, 46);
    f.deck->eventManager().sendEvent(accepted, EventManager::Registry::Completion);
    EXPECT_EQ(stretching->pendingPrebufferPurposes(), uint64_t(1) << 46);
    f.render(256); // handed to the empty reader of a deck without a track, which ignores it
    EXPECT_EQ(stretching->pendingPrebufferPurposes(), 0u);
}

struct KeyLockCase
{
    const char* name;
    bool keyLock;
    double pitch;
    double outputRate;
    double expected; // Hz
};

void PrintTo(const KeyLockCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeyLock : public ::testing::TestWithParam<KeyLockCase>
{
};

TEST_P(KeyLock, SineAtSpeedOnePointTwoFive)
{
    const KeyLockCase& c = GetParam();
    DeckAudioFixture f(c.outputRate);
    const qbtest::WavData sine = makeSine(440.0, 8.0, 44100);
    ASSERT_TRUE(f.load(f.writeWav("sine.wav", sine)));
    ASSERT_TRUE(f.waitDecoded(0, sine.frames() - 1));
    const auto* reader = dynamic_cast<const BeatAudioReader*>(f.deck->beatReader().get());
    ASSERT_NE(reader, nullptr);
    ASSERT_NE(reader->timeStretcher(), nullptr);

    f.post(new TimeStretchingEvents::KeyLockActive(c.keyLock));
    f.post(new PlaybackEvents::TempoChange(120.0 * 1.25)); // the grid's 120 BPM x 1.25
    if (c.pitch != 1.0)
        f.post(new TimeStretchingEvents::PitchChanged(c.pitch));
    f.post(new PlaybackEvents::Play);
    f.render(int(c.outputRate)); // fades and the stretcher's start-up
    const size_t from = f.render(int(2.0 * c.outputRate));
    const std::vector<float> tone = f.tail(from);

    EXPECT_NEAR(zeroCrossingFrequency(tone, c.outputRate), c.expected, c.expected * 0.01);
    // The track moved at 1.25 times its own speed.
    EXPECT_NEAR(f.frame(), 3.0 * 1.25 * 44100.0, 0.01 * 44100.0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyLock,
    ::testing::Values(KeyLockCase{"plain_follows_speed", false, 1.0, 44100.0, 550.0},
                      KeyLockCase{"key_lock_keeps_440", true, 1.0, 44100.0, 440.0},
                      KeyLockCase{"key_lock_two_semitones_up", true, std::pow(2.0, 2.0 / 12.0),
                                  44100.0, 440.0 * std::pow(2.0, 2.0 / 12.0)},
                      KeyLockCase{"key_lock_at_48k", true, 1.0, 48000.0, 440.0}),
    [](const ::testing::TestParamInfo<KeyLockCase>& info) { return std::string(info.param.name); });

TEST(TrackDeckPlayback, Mp3PlaysThroughTheTimeStretchingChain)
{
    DeckAudioFixture f;
    const QString wav = f.writeWav("sine.wav", makeSine(440.0, 6.0, 44100));
    const QString mp3 = f.path("sine.mp3");
    ASSERT_TRUE(encode(wav, mp3));
    ASSERT_TRUE(f.load(mp3));
    ASSERT_TRUE(f.waitDecoded(0, 5 * 44100));
    const auto* reader = dynamic_cast<const BeatAudioReader*>(f.deck->beatReader().get());
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(reader->readsThroughTimeStretcher());

    f.post(new TimeStretchingEvents::KeyLockActive(true));
    f.post(new PlaybackEvents::Play);
    f.render(22050);
    const std::vector<float> tone = f.tail(f.render(2 * 44100));
    EXPECT_NEAR(zeroCrossingFrequency(tone, 44100.0), 440.0, 4.4);
    double energy = 0.0;
    for (float v : tone)
        energy += double(v) * v;
    EXPECT_GT(std::sqrt(energy / double(tone.size())), 0.3);
}

TEST(TrackDeckPlayback, CorruptGridPlaysSilence)
{
    // Legal anchors whose second segment maps every beat after the first far beyond any frame.
    BeatAnchorCollection::Anchors anchors(2);
    anchors[0].samplePosition = 0.0;
    anchors[0].beatIndex = 0;
    anchors[0].beatsToNextAnchor = 1;
    anchors[1].samplePosition = 1e308;
    anchors[1].beatIndex = 1;
    DeckAudioFixture f;
    f.factory->setPresetGrid(
        zul::refptr<BeatGrid>(new BeatGrid(BeatAnchorCollection(anchors), 44100.0, 1e308, true)));
    const qbtest::WavData noise = makeNoise(3.0, 44100);
    ASSERT_TRUE(f.load(f.writeWav("noise.wav", noise)));
    ASSERT_TRUE(f.waitDecoded(0, noise.frames() - 1));

    f.post(new TimeStretchingEvents::KeyLockActive(false));
    f.post(new PlaybackEvents::Play);
    f.render(22050);
    f.post(new JumpEvents::Jump(3.0));
    const size_t from = f.render(44100);
    for (size_t i = from; i < f.left.size(); ++i) {
        ASSERT_LT(std::fabs(f.left[i]), 1e-4f) << i;
        ASSERT_LT(std::fabs(f.right[i]), 1e-4f) << i;
    }
    EXPECT_TRUE(std::isfinite(f.deck->lastSamplePosition()));
}

namespace {

// A constant-tempo grid at a tempo and with beat 0 at a frame that no whole-number rate gives.
zul::refptr<BeatGrid> analysedGrid(double bpm, double firstBeat, double rate, int beats)
{
    const double framesPerBeat = rate * 60.0 / bpm;
    BeatAnchorCollection::Anchors anchors(2);
    anchors[0].samplePosition = firstBeat - 4.0 * framesPerBeat;
    anchors[0].beatIndex = -4;
    anchors[0].beatsToNextAnchor = uint32_t(beats + 4);
    anchors[1].samplePosition = firstBeat + beats * framesPerBeat;
    anchors[1].beatIndex = beats;
    return zul::refptr<BeatGrid>(
        new BeatGrid(BeatAnchorCollection(anchors), rate, beats * framesPerBeat, true));
}

} // namespace

TEST(TrackDeckPlayback, GridArrivingWhilePlayingKeepsTheFramesTheirOrderAndThePitch)
{
    const double rate = 48000.0;
    DeckAudioFixture f(rate);
    const qbtest::WavData noise = makeNoise(6.0, int(rate));
    ASSERT_TRUE(f.load(f.writeWav("noise.wav", noise)));
    ASSERT_TRUE(f.waitDecoded(0, noise.frames() - 1));
    f.post(new TimeStretchingEvents::KeyLockActive(false));
    f.post(new PlaybackEvents::Play);
    const size_t start = f.render(int(rate));
    const double before = f.frame();
    const double tempoBefore = f.deck->stack().playbackModifier()->bpm();

    // The analysis's grid, announced as the beat-grid control does when the analysis finishes.
    const zul::refptr<BeatGrid> grid = analysedGrid(141.24, 1234.37, rate, 40);
    auto* update = new BeatGridEvents::BeatGridUpdated;
    update->newGrid = grid;
    update->averageBpm = grid->averageBpm();
    update->options = BeatGridModifier::KeepTempoRatio;
    update->deckIndex = 0;
    f.post(update);
    f.render(1, 1);
    // The next frame plays: no jump, and the stack plays through the new grid.
    EXPECT_NEAR(f.frame(), before + 1.0, 1e-6);
    EXPECT_EQ(f.deck->stack().beatGrid(), grid);
    // The deck keeps its pitch: its tempo is the new grid's, times the same speed.
    EXPECT_NEAR(f.deck->stack().playbackModifier()->bpm(), tempoBefore / 120.0 * grid->averageBpm(),
                1e-9);

    // The speed slider then asks for the grid's tempo at speed 1 (as it does when moved back to
    // its centre): still speed 1.
    f.post(new PlaybackEvents::TempoChange(grid->averageBpm()));
    f.render(int(2.0 * rate));
    const std::vector<double> left = undoDcFilter(f.left, f.deck->dcPole(), f.deck->dcGain());
    const size_t from = start + size_t(0.05 * rate);
    int offset = 99;
    EXPECT_LT(
        matchFrames(left, from, f.left.size() - from, noise, 0, int64_t(from - start), offset),
        1e-4)
        << "every frame after the grid change is the file's next frame";

    // A jump to a beat of the new grid lands on that beat's frame (the controls convert cue
    // points and jumps with the same grid).
    f.post(new JumpEvents::Jump(4.0));
    f.render(1, 1);
    EXPECT_NEAR(f.frame(), grid->getSamplePositionForBeatPosition(4.0), 1e-6);
}

TEST(TrackDeckPlayback, KeyLockAfterAGridChangeKeepsThePitch)
{
    DeckAudioFixture f(48000.0);
    const qbtest::WavData sine = makeSine(440.0, 10.0, 44100);
    ASSERT_TRUE(f.load(f.writeWav("sine.wav", sine)));
    ASSERT_TRUE(f.waitDecoded(0, sine.frames() - 1));
    f.post(new TimeStretchingEvents::KeyLockActive(false));
    f.post(new PlaybackEvents::Play);
    f.render(24000);

    const zul::refptr<BeatGrid> grid = analysedGrid(120.0, 1234.37, 44100.0, 40);
    auto* update = new BeatGridEvents::BeatGridUpdated;
    update->newGrid = grid;
    update->options = BeatGridModifier::KeepTempoRatio;
    update->deckIndex = 0;
    f.post(update);
    f.post(new PlaybackEvents::TempoChange(120.0 * 1.08));
    const std::vector<float> faster = f.tail(f.render(48000));
    EXPECT_NEAR(zeroCrossingFrequency(faster, 48000.0), 440.0 * 1.08, 4.4);

    f.post(new TimeStretchingEvents::KeyLockActive(true));
    f.render(48000); // the stretcher's start-up
    const std::vector<float> locked = f.tail(f.render(2 * 48000));
    EXPECT_NEAR(zeroCrossingFrequency(locked, 48000.0), 440.0, 4.4);
}
