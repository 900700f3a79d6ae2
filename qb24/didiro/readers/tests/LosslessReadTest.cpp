// Lossless formats (WAV and AIFF through FFmpeg, FLAC and Ogg FLAC through libFLAC): every read,
// at any position and through every read operation, gives exactly the source samples.
#include "EncodedSet.h"
#include "ReaderTestFiles.h"

#include "testsupport/TempDir.h"

#include "didiro/readers/ffmpegFileReader.h"
#include "didiro/readers/flacFileReader.h"
#include "network/files/zulFileFactory.h"
#include "didiro/readers/zulFileFormats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

using namespace readertest;

namespace {

enum class Kind { FFmpeg, Flac };

struct LosslessCase
{
    const char* file;
    const char* source; // "stereo16", "stereo24" or "mono16"
    Kind kind;
    bool knowsLength; // Ogg FLAC written by ffmpeg carries no total sample count
};

void PrintTo(const LosslessCase& c, std::ostream* os)
{
    *os << c.file;
}

const LosslessCase kLosslessCases[] = {
    {"stereo16.wav", "stereo16", Kind::FFmpeg, true},
    {"stereo24.wav", "stereo24", Kind::FFmpeg, true},
    {"mono16.wav", "mono16", Kind::FFmpeg, true},
    {"stereo16.aiff", "stereo16", Kind::FFmpeg, true},
    {"stereo16.flac", "stereo16", Kind::Flac, true},
    {"stereo24.flac", "stereo24", Kind::Flac, true},
    {"mono16.flac", "mono16", Kind::Flac, true},
    {"stereo16.oga", "stereo16", Kind::Flac, false},
};

class LosslessRead : public ::testing::TestWithParam<LosslessCase>
{
protected:
    void SetUp() override
    {
        const EncodedSet& set = encodedSet();
        ASSERT_TRUE(set.error.isEmpty()) << set.error.toStdString();
        const QString name = QString::fromLatin1(GetParam().source);
        source = name == "stereo16"   ? &set.stereo16
                 : name == "stereo24" ? &set.stereo24
                                      : &set.mono16;
        factory = std::make_shared<zulFileFactory>();
        reader =
            zulFileFormats::createReader(*factory, set.path(QString::fromLatin1(GetParam().file)));
        ASSERT_TRUE(reader);
        if (GetParam().kind == Kind::Flac)
            ASSERT_TRUE(dynamic_cast<flacFileReader*>(reader.get()));
        else
            ASSERT_TRUE(dynamic_cast<ffmpegFileReader*>(reader.get()));
        // The value each reader makes of a stored integer: FFmpeg divides by the full scale
        // (2^(bits-1)), the FLAC reader multiplies by 1 / (2^(bits-1) - 1).
        const double full = source->bitsPerSample == 24 ? 8388608.0 : 32768.0;
        const std::vector<int32_t> stored = toIntegers(source->samples, full);
        expected.resize(stored.size());
        const float flacScale = float(1.0 / (full - 1.0));
        for (size_t i = 0; i < stored.size(); ++i) {
            expected[i] = GetParam().kind == Kind::Flac ? flacScale * float(stored[i])
                                                        : float(stored[i]) / float(full);
        }
    }

    std::vector<float> slice(uint64_t firstSample, uint64_t samples) const
    {
        const size_t begin = size_t(std::min<uint64_t>(expected.size(), firstSample));
        const size_t end = size_t(std::min<uint64_t>(expected.size(), firstSample + samples));
        return std::vector<float>(expected.begin() + long(begin), expected.begin() + long(end));
    }

    const qbtest::WavData* source = nullptr;
    std::shared_ptr<zulFileFactory> factory;
    std::unique_ptr<zulAudioFormatReader> reader;
    std::vector<float> expected;
};

TEST_P(LosslessRead, DescribesTheStream)
{
    EXPECT_EQ(reader->numChannels(), source->channels);
    EXPECT_EQ(reader->sampleRate(), source->sampleRate);
    if (GetParam().knowsLength) {
        EXPECT_EQ(reader->lengthInFrames(), source->frames());
        EXPECT_EQ(reader->lengthInSamples(), int64_t(source->samples.size()));
    }
}

TEST_P(LosslessRead, SequentialReadIsBitExact)
{
    const std::vector<float> all = readAll(*reader, 3000);
    ASSERT_EQ(all.size(), expected.size());
    EXPECT_TRUE(all == expected);
}

TEST_P(LosslessRead, ReadsAtAnyFramePositionAreBitExact)
{
    const uint32_t ch = uint32_t(source->channels);
    const uint32_t total = uint32_t(source->frames());
    const std::pair<uint32_t, uint32_t> requests[] = {
        {total / 2, 10000}, {0, 1}, {1, 4095},   {4095, 2},      {4096, 4096}, {total - 10, 100},
        {12345, 54321},     {3, 3}, {total, 10}, {total - 1, 1}, {200000, 1},  {17, 70000}};
    std::vector<float> buffer;
    for (const auto& [frame, frames] : requests) {
        buffer.assign(size_t(frames) * ch, 0.0f);
        const uint32_t n = reader->read(buffer.data(), frame * ch, frames * ch);
        buffer.resize(n);
        const std::vector<float> want = slice(uint64_t(frame) * ch, uint64_t(frames) * ch);
        ASSERT_EQ(buffer.size(), want.size()) << frame;
        ASSERT_TRUE(buffer == want) << frame;
    }
}

TEST_P(LosslessRead, PlanarMonoAndStereoReadsAreBitExact)
{
    const uint32_t ch = uint32_t(source->channels);
    const uint32_t frame = 33333;
    const uint32_t frames = 5000;
    const std::vector<float> want = slice(uint64_t(frame) * ch, uint64_t(frames) * ch);

    // One plane more than the file has: the extra plane is silent.
    std::vector<std::vector<float>> planes(ch + 1, std::vector<float>(frames, 1.0f));
    std::vector<float*> pointers;
    for (auto& plane : planes)
        pointers.push_back(plane.data());
    ASSERT_EQ(reader->readChannels(pointers.data(), frame, frames, ch + 1), frames);
    for (uint32_t i = 0; i < frames; ++i) {
        for (uint32_t c = 0; c < ch; ++c)
            ASSERT_EQ(planes[c][i], want[i * ch + c]);
        ASSERT_EQ(planes[ch][i], 0.0f);
    }

    std::vector<float> left(frames), right(frames);
    float* stereo[2] = {left.data(), right.data()};
    ASSERT_EQ(reader->readStereo(stereo, frame, frames), frames);
    // A mono file comes out on both sides; FFmpeg's mono-to-stereo mapping lowers it by 3 dB.
    const float gain = ch == 1 && GetParam().kind == Kind::FFmpeg ? float(M_SQRT1_2) : 1.0f;
    for (uint32_t i = 0; i < frames; ++i) {
        if (gain == 1.0f)
            ASSERT_EQ(left[i], want[i * ch]);
        else
            ASSERT_NEAR(left[i], gain * want[i * ch], 1e-6f);
        ASSERT_EQ(right[i], ch == 2 ? want[i * ch + 1] : left[i]);
    }

    std::vector<float> mono(frames);
    ASSERT_EQ(reader->readMono(mono.data(), frame, frames), frames);
    for (uint32_t i = 0; i < frames; ++i) {
        float sum = 0.0f;
        for (uint32_t c = 0; c < ch; ++c)
            sum += want[i * ch + c];
        ASSERT_EQ(mono[i], sum * (1.0f / float(ch)));
    }
}

TEST_P(LosslessRead, ClonesReadTheSameOnOtherThreads)
{
    const uint32_t ch = uint32_t(source->channels);
    std::vector<std::vector<float>> results(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t) {
        std::unique_ptr<zulAudioFormatReader> clone = reader->clone();
        ASSERT_TRUE(clone);
        threads.emplace_back([&results, t, ch, c = std::move(clone)]() mutable {
            std::vector<float> out(size_t(50000) * ch);
            out.resize(c->read(out.data(), uint32_t(t * 40000) * ch, uint32_t(out.size())));
            results[t] = std::move(out);
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (size_t t = 0; t < results.size(); ++t)
        EXPECT_TRUE(results[t] == slice(uint64_t(t) * 40000 * ch, 50000 * ch)) << t;
}

INSTANTIATE_TEST_SUITE_P(Formats, LosslessRead, ::testing::ValuesIn(kLosslessCases),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

TEST(FlacRead, ReadsFromPositionsBetweenFrames)
{
    // The FLAC reader does not refuse a position inside a frame; it reads from that sample.
    const EncodedSet& set = encodedSet();
    auto factory = std::make_shared<zulFileFactory>();
    auto reader = zulFileFormats::createReader(*factory, set.path("stereo16.flac"));
    ASSERT_TRUE(reader);
    std::vector<float> out(7);
    ASSERT_EQ(reader->read(out.data(), 1001, 7), 7u);
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_NEAR(out[i] * 32767.0f, std::lrint(set.stereo16.samples[1001 + i] * 32768.0), 1e-3);
}

TEST(FlacRead, FullScaleSamplesDecodeToAboutOne)
{
    qbtest::TempDir dir;
    qbtest::WavData data;
    data.sampleRate = 44100;
    data.channels = 1;
    data.bitsPerSample = 16;
    data.samples = {1.0f, -1.0f, 0.0f, 0.5f};
    data.samples.resize(4096, 0.25f);
    const QString wav = dir.filePath("full.wav");
    ASSERT_TRUE(qbtest::WavFile::write(wav, data));
    auto factory = std::make_shared<zulFileFactory>();
    for (const char* suffix : {"flac", "ogg"}) {
        const QString out = dir.filePath(QStringLiteral("full.") + suffix);
        const QStringList codec = QString::fromLatin1(suffix) == "flac"
                                      ? QStringList{"-c:a", "flac"}
                                      : QStringList{"-c:a", "libvorbis", "-q:a", "10"};
        ASSERT_TRUE(ffmpegEncode(wav, out, codec));
        auto reader = zulFileFormats::createReader(*factory, out);
        ASSERT_TRUE(reader) << suffix;
        std::vector<float> samples(4);
        ASSERT_EQ(reader->read(samples.data(), 0, 4), 4u);
        if (QString::fromLatin1(suffix) == "flac") {
            EXPECT_FLOAT_EQ(samples[0], 1.0f);                 // 32767 / 32767
            EXPECT_FLOAT_EQ(samples[1], -32768.0f / 32767.0f); // slightly below -1
            EXPECT_EQ(samples[2], 0.0f);
        } else {
            EXPECT_NEAR(samples[0], 1.0f, 0.1f);
            EXPECT_NEAR(samples[1], -1.0f, 0.1f);
        }
    }
}

} // namespace
