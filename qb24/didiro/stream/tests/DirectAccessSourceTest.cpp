// The direct-access source over real decoders and its streaming threads: exact and interpolated
// reads, the direction mapping, the answers without a track, readiness and prefetch slots, the
// per-thread decoders of a compressed source, lossless and lossy files read in chunks against one
// sequential decode, and a file that cannot be read where the track says it has audio.
#include "StreamTestSupport.h"

#include "didiro/readers/zulAudioFormatReader.h"
#include "didiro/stream/CompressedAudioSource.h"
#include "didiro/stream/DirectAccessSource.h"

#include "didiro/readers/zulFileFormats.h"
#include "network/files/zulFileFactory.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempDir.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <random>
#include <thread>

using namespace streamtest;

namespace {

// A ramp track file loaded into a track deck's source, with the whole track decoded.
class RampTrack : public ::testing::Test
{
protected:
    static constexpr int64_t kLength = 4 * kChunk + 500;

    void SetUp() override
    {
        const QString path = dir.filePath("ramp.wav");
        ASSERT_TRUE(qbtest::WavFile::write(path, makeRamp(kLength)));
        auto decoder = openDecoder(path);
        ASSERT_TRUE(decoder);
        source = std::make_unique<TrackDeckDirectAccessSource>(std::move(decoder));
        for (int64_t frame = 0; frame < kLength; frame += kChunk)
            ASSERT_TRUE(waitUntil([&] { return source->isAvailable(frame); })) << frame;
    }

    qbtest::TempDir dir;
    std::unique_ptr<TrackDeckDirectAccessSource> source;
};

// Catmull-Rom through four values at t in [0, 1).
float catmullRom(float y0, float y1, float y2, float y3, float t)
{
    const float a = (y2 + y0) * 0.5f - y1;
    const float b = (y1 + y3) * 0.5f - y2;
    const float w = t + 1.0f;
    return (y0 + ((y1 - y0) - a) * w + a * w * w) * (1.0f - t) +
           (y1 + ((y2 - y1) - b) * t + b * t * t) * t;
}

} // namespace

TEST_F(RampTrack, ReadsWholeAndInterpolatedFrames)
{
    EXPECT_EQ(source->sampleRate(), 44100.0);
    EXPECT_EQ(source->lengthInFrames(), kLength);
    EXPECT_EQ(source->length(), double(kLength));
    EXPECT_TRUE(source->hasSource());
    EXPECT_EQ(source->channelCount(), 2);

    struct Case
    {
        double position;
        float left; // expected left sample
    } const cases[] = {
        {10.0, rampLeft(10)},
        {10.5, catmullRom(rampLeft(9), rampLeft(10), rampLeft(11), rampLeft(12), 0.5f)},
        {10.25, catmullRom(rampLeft(9), rampLeft(10), rampLeft(11), rampLeft(12), 0.25f)},
        {0.5, catmullRom(0.0f, rampLeft(0), rampLeft(1), rampLeft(2), 0.5f)}, // frame -1 is silence
        {44099.75,
         catmullRom(rampLeft(44098), rampLeft(44099), rampLeft(44100), rampLeft(44101), 0.75f)},
        {-0.5, 0.0f},
        {-100.0, 0.0f},
        {double(kLength + 10), 0.0f},
    };
    for (const Case& c : cases) {
        float out[2] = {9.0f, 9.0f};
        EXPECT_TRUE(source->readInterpolatedFrame(c.position, 2, out)) << c.position;
        EXPECT_EQ(out[0], c.left) << c.position;
        float viaBeatFace[2];
        source->getSample(c.position, 2, viaBeatFace);
        EXPECT_EQ(viaBeatFace[0], out[0]) << c.position;
    }

    float block[2][8];
    float* channels[2] = {block[0], block[1]};
    source->readFrames(channels, 2, 44096, 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(block[0][i], rampLeft(44096 + i));
        EXPECT_EQ(block[1][i], rampRight(44096 + i));
    }
}

// Positions no track holds (infinite, not a number, far beyond any length) read as silence in
// either direction, never as NaN, and the source goes on reading real frames afterwards.
TEST_F(RampTrack, NonFiniteAndFarPositionsReadAsSilence)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double positions[] = {inf,     -inf,     std::nan(""),   -std::nan(""),
                                1.0e300, -1.0e300, 4.0e18 + 1.0e6, 1.0e39 + 0.5};
    for (const int mode : {int(DirectionTranslator::Forward), int(DirectionTranslator::Mirrored)}) {
        source->setDirection(mode, 1000.0);
        for (const double position : positions) {
            float out[3] = {9.0f, 9.0f, 9.0f};
            EXPECT_TRUE(source->readInterpolatedFrame(position, 3, out)) << position << " " << mode;
            for (const float sample : out)
                EXPECT_EQ(sample, 0.0f) << position << " " << mode;
            float viaBeatFace[2] = {9.0f, 9.0f};
            source->getSample(position, 2, viaBeatFace);
            EXPECT_EQ(viaBeatFace[0], 0.0f) << position << " " << mode;
            EXPECT_EQ(viaBeatFace[1], 0.0f) << position << " " << mode;
            source->requestPosition(position); // no effect beyond asking for nothing
        }
    }
    source->setDirection(DirectionTranslator::Forward, 0.0);
    float out[2];
    EXPECT_TRUE(source->readInterpolatedFrame(10.0, 2, out));
    EXPECT_EQ(out[0], rampLeft(10));
}

TEST_F(RampTrack, PlaysMirroredAboutThePivotWhenReversed)
{
    struct Step
    {
        int mode;
        double pivot;
        double position;
        int64_t frameRead;
        bool reversed;
    } const steps[] = {
        {1, 1000.0, 1010.0, 990, true},
        {1, 5000.0, 1010.0, 990, true}, // same mode: the pivot stays 1000
        {0, 77.0, 1010.0, 1010, false},
        {2, 300.0, 1010.0, 1010, false}, // unknown mode: mapping unchanged
        {1, 2000.0, 1500.5, 2499, true}, // 2499.5 truncated
    };
    for (const Step& s : steps) {
        source->setDirection(s.mode, s.pivot);
        EXPECT_EQ(source->isReversed(), s.reversed);
        float out[2];
        source->readFrame(int64_t(s.position), 2, out);
        if (s.position == std::floor(s.position)) {
            EXPECT_EQ(out[0], rampLeft(s.frameRead)) << s.position;
        }
        const double mapped = source->directionTranslator().inverseMap(s.position);
        EXPECT_EQ(int64_t(mapped), s.frameRead) << s.position;
    }
    // The stretcher's mapping and the read mapping undo each other.
    const DirectionTranslator& t = source->directionTranslator();
    EXPECT_EQ(t.inverseMap(t.map(1234.0)), 1234.0);
}

TEST_F(RampTrack, ReadinessOfPositionsAndSlots)
{
    EXPECT_TRUE(source->isPrepared(kLength + 5, 3)) << "nothing to load beyond the end";
    EXPECT_FALSE(source->isAvailable(kLength + 5));
    EXPECT_FALSE(source->isAvailable(-1));
    EXPECT_TRUE(source->isPrepared(-1, 3));
    EXPECT_TRUE(source->isAvailable(kLength)) << "the end frame has a chunk";

    // A slot that does not hold the frame moves there and answers false until it is decoded.
    const int64_t far = 3 * kChunk + 10;
    source->prepare(0, 5);
    ASSERT_TRUE(waitUntil([&] { return source->isPrepared(0, 5); }));
    EXPECT_TRUE(source->isPrepared(kChunk + 3, 5)) << "the slot holds the next chunk as well";
    EXPECT_FALSE(source->isPrepared(far, 5));
    const auto& slot = source->buffer().slotAt(5);
    ASSERT_TRUE(slot.chunk.load());
    EXPECT_EQ(slot.chunk.load()->startFrame.load(), 3 * kChunk);
    ASSERT_TRUE(waitUntil([&] { return source->isPrepared(far, 5); }));
    EXPECT_TRUE(source->isPrepared(far - kChunk, 5)) << "and the one before";
}

TEST(DirectAccessSource, AnswersWithoutATrack)
{
    PlayerDirectAccessSource source;
    EXPECT_FALSE(source.hasSource());
    EXPECT_EQ(source.sampleRate(), 44100.0);
    EXPECT_EQ(source.lengthInFrames(), 0);
    EXPECT_EQ(source.buffer().chunkIndexSize(), 0);
    for (int channels : {1, 2, 3}) {
        float out[4] = {5.0f, 5.0f, 5.0f, 5.0f};
        EXPECT_TRUE(source.readFrame(10, channels, out));
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(out[c], c < channels ? 0.0f : 5.0f) << "exactly the channels asked for";
        float interpolated[4] = {5.0f, 5.0f, 5.0f, 5.0f};
        EXPECT_TRUE(source.readInterpolatedFrame(10.5, channels, interpolated));
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(interpolated[c], c < channels ? 0.0f : 5.0f);
    }
    EXPECT_FALSE(source.isAvailable(0));
    EXPECT_FALSE(source.isPrepared(0, 0));
    source.prepare(0, 0);
    source.requestPosition(0.0);
    EXPECT_EQ(source.buffer().slotAt(0).chunk.load(), nullptr) << "prepare does nothing";
}

TEST(CompressedAudioSource, EveryReadingThreadGetsItsOwnDecoder)
{
    qbtest::TempDir dir;
    const QString path = dir.filePath("ramp.wav");
    ASSERT_TRUE(qbtest::WavFile::write(path, makeRamp(3 * kChunk)));
    CompressedAudioSource source(openDecoder(path));
    EXPECT_EQ(source.length(), 3 * kChunk);

    auto readAt = [&](int64_t first, int64_t* delivered, bool* exact) {
        std::vector<float> left(1000), right(1000);
        float* planes[2] = {left.data(), right.data()};
        *delivered = source.read(planes, 2, first, 1000);
        *exact = true;
        for (int64_t i = 0; i < *delivered; ++i)
            *exact = *exact && left[size_t(i)] == rampLeft(first + i) &&
                     right[size_t(i)] == rampRight(first + i);
    };
    int64_t delivered[3];
    bool exact[3];
    // The threads stay alive until all three have read (a finished thread's identity may be
    // given to a new thread, which then reads with the decoder it left).
    std::mutex mutex;
    std::condition_variable allRead;
    int reads = 0;
    auto reading = [&](int i, int64_t first) {
        readAt(first, &delivered[i], &exact[i]);
        std::unique_lock<std::mutex> lock(mutex);
        ++reads;
        allRead.notify_all();
        allRead.wait(lock, [&] { return reads == 3; });
    };
    std::thread first(reading, 0, 100);
    std::thread second(reading, 1, 90000);
    {
        std::unique_lock<std::mutex> lock(mutex);
        allRead.wait(lock, [&] { return reads == 2; });
    }
    EXPECT_EQ(source.threadDecoderCount(), 2);
    std::thread third(reading, 2, 50000);
    first.join();
    second.join();
    third.join();
    EXPECT_EQ(source.threadDecoderCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(delivered[i], 1000) << i;
        EXPECT_TRUE(exact[i]) << i;
    }

    float mono[1000];
    float* one[1] = {mono};
    EXPECT_EQ(source.read(one, 1, 0, 1000), 0) << "only stereo planes are read";
    source.close();
    std::thread afterClose([&] { readAt(0, &delivered[0], &exact[0]); });
    afterClose.join();
    EXPECT_EQ(delivered[0], 0);
}

// A streaming thread whose decoder cannot be made (here: the file factory, which keeps the
// files' lock table, is gone, as at shutdown) reads nothing, says why, and goes on living.
TEST(CompressedAudioSource, AThreadWhoseDecoderCannotBeMadeReadsNothing)
{
    qbtest::TempDir dir;
    const QString path = dir.filePath("ramp.wav");
    ASSERT_TRUE(qbtest::WavFile::write(path, makeRamp(kChunk)));
    auto factory = std::make_shared<zulFileFactory>();
    CompressedAudioSource source(zulFileFormats::createReader(*factory, path));
    ASSERT_EQ(source.length(), kChunk);
    factory.reset();

    qbtest::LogCapture log;
    int64_t delivered[2] = {-1, -1};
    std::thread reader([&] {
        std::vector<float> left(100), right(100);
        float* planes[2] = {left.data(), right.data()};
        for (int64_t& d : delivered)
            d = source.read(planes, 2, 0, 100);
    });
    reader.join();
    EXPECT_EQ(delivered[0], 0);
    EXPECT_EQ(delivered[1], 0);
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("cannot be read on this thread")), 1)
        << "one failed clone per thread, not one per read";
}

namespace {

struct EncodedCase
{
    const char* name;
    const char* file;
    QStringList arguments;
};

void PrintTo(const EncodedCase& c, std::ostream* os)
{
    *os << c.name;
}

class EncodedTrack : public ::testing::TestWithParam<EncodedCase>
{
};

} // namespace

// A compressed track streamed in chunks and read at random positions gives exactly what one
// sequential decode of the file gives.
TEST_P(EncodedTrack, ChunkedReadsMatchOneSequentialDecode)
{
    qbtest::TempDir dir;
    const QString wav = dir.filePath("source.wav");
    qbtest::WavData programme = makeSine(440.0, 6.0);
    std::mt19937 random(5);
    for (float& s : programme.samples)
        s = 0.6f * s + 0.2f * (float(random() % 2001) / 1000.0f - 1.0f);
    ASSERT_TRUE(qbtest::WavFile::write(wav, programme));
    const QString encoded = dir.filePath(GetParam().file);
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", QStringList{"-nostdin", "-v", "error", "-y", "-i", wav} +
                               GetParam().arguments + QStringList{encoded});
    ASSERT_TRUE(ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0)
        << ffmpeg.readAllStandardError().toStdString();

    auto sequential = openDecoder(encoded);
    ASSERT_TRUE(sequential);
    const int64_t length = sequential->lengthInFrames();
    ASSERT_GT(length, 5 * kChunk);
    std::vector<float> left(static_cast<size_t>(length));
    std::vector<float> right(static_cast<size_t>(length));
    float* planes[2] = {left.data(), right.data()};
    // Some formats only estimate their length; what one decode delivers is the track.
    const int64_t decoded = int64_t(sequential->readStereo(planes, 0, uint32_t(length)));
    ASSERT_GT(decoded, 5 * kChunk);

    TrackDeckDirectAccessSource source(openDecoder(encoded));
    ASSERT_EQ(source.lengthInFrames(), length);
    int64_t compared = 0;
    for (int jump = 0; jump < 40; ++jump) {
        const int64_t start = int64_t(random() % uint32_t(decoded - 600));
        ASSERT_TRUE(waitUntil(
            [&] { return source.isAvailable(start) && source.isAvailable(start + 599); }));
        for (int64_t frame = start; frame < start + 600; ++frame) {
            float out[2];
            ASSERT_TRUE(source.readFrame(frame, 2, out));
            ASSERT_EQ(out[0], left[size_t(frame)]) << frame;
            ASSERT_EQ(out[1], right[size_t(frame)]) << frame;
            ++compared;
        }
    }
    EXPECT_EQ(compared, 40 * 600);

    // Beyond what the decoder delivers, up to the length it gave, the track is silent and ready.
    ASSERT_TRUE(waitUntil([&] { return source.isAvailable(length); }));
    for (int64_t frame = std::max(decoded, length - 2000); frame <= length; ++frame) {
        float out[2] = {1.0f, 1.0f};
        ASSERT_TRUE(source.readFrame(frame, 2, out)) << frame;
        if (frame >= decoded) {
            ASSERT_EQ(out[0], 0.0f) << frame;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, EncodedTrack,
    ::testing::Values(EncodedCase{"flac", "track.flac", {"-c:a", "flac"}},
                      EncodedCase{"mp3", "track.mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}},
                      EncodedCase{"vorbis", "track.ogg", {"-c:a", "libvorbis", "-q:a", "5"}}),
    [](const ::testing::TestParamInfo<EncodedCase>& info) { return std::string(info.param.name); });

TEST(DirectAccessSource, ReadErrorLeavesTheChunkNotReady)
{
    qbtest::TempDir dir;
    const QString path = dir.filePath("ramp.wav");
    const int64_t length = 5 * kChunk;
    ASSERT_TRUE(qbtest::WavFile::write(path, makeRamp(length)));
    auto decoder = openDecoder(path);
    ASSERT_TRUE(decoder);
    // The file loses everything after 1.5 seconds once the track is open: the decoders of the
    // streaming threads open it afterwards and cannot read the rest.
    const qint64 header = QFile(path).size() - length * 8;
    ASSERT_TRUE(QFile::resize(path, header + (kChunk + kChunk / 2) * 8));

    LogCapture log;
    TrackDeckDirectAccessSource source(std::move(decoder),
                                       AudioStreamingBufferBase::ThreadStart::Later);
    source.buffer().startThreads();
    ASSERT_TRUE(waitUntil([&] { return source.isAvailable(10); }));
    float out[2];
    EXPECT_TRUE(source.readFrame(10, 2, out));
    EXPECT_EQ(out[0], rampLeft(10));

    for (int64_t frame : {kChunk + 10, 3 * kChunk + 10}) {
        const uint8_t entry = [&] {
            source.isAvailable(frame);
            return source.buffer().chunkIndexEntry(frame / kChunk);
        }();
        ASSERT_NE(entry, AudioStreamingBufferBase::NoChunk);
        const auto& chunk = source.buffer().chunkAt(entry);
        // Decoding is tried until it has failed as often as allowed, never marked done.
        ASSERT_TRUE(waitUntil([&] {
            source.isAvailable(frame);
            return chunk.failedFills.load() >= AudioStreamingBufferBase::MaxFillAttempts &&
                   chunk.state.load() == AudioStreamingBufferBase::Idle;
        })) << frame;
        EXPECT_EQ(chunk.filled.load(), 0) << frame;
        EXPECT_FALSE(source.isAvailable(frame));
        out[0] = out[1] = 1.0f;
        EXPECT_FALSE(source.readFrame(frame, 2, out)) << "silence is not reported as audio";
        EXPECT_EQ(out[0], 0.0f);
    }
    EXPECT_TRUE(log.waitFor("Could not decode frames"));
}
