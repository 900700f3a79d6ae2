// Lossy formats (MP3, AAC in M4A and raw ADTS, Ogg Vorbis): reads at any position give exactly the
// samples of one sequential decode, continuing reads join seamlessly, and the reader's timeline
// starts where the source programme starts.
#include "EncodedSet.h"
#include "ReaderTestFiles.h"

#include "testsupport/TempDir.h"

#include "didiro/readers/ffmpegFileReader.h"
#include "didiro/readers/oggFileReader.h"
#include "network/files/zulFileFactory.h"
#include "didiro/readers/zulFileFormats.h"

#include <gtest/gtest.h>

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <thread>
#include <vector>

using namespace readertest;

namespace {

struct LossyCase
{
    const char* file;
    int channels;
    // Lag (in frames) of the decoded timeline against the source; absent when the format keeps
    // encoder delay in its output.
    bool aligned;
    int32_t serato;
    int32_t rekordbox;
};

void PrintTo(const LossyCase& c, std::ostream* os)
{
    *os << c.file;
}

const LossyCase kLossyCases[] = {
    {"stereo16.mp3", 2, true, -2210, -2292}, {"mono16.mp3", 1, true, -2210, -2292},
    {"noinfo.mp3", 2, false, 0, -229},       {"stereo16.m4a", 2, true, 2112, 0},
    {"stereo16.aac", 2, false, 2112, 0},     {"stereo16.ogg", 2, true, 0, 0},
    {"mono16.ogg", 1, true, 0, 0},
};

// The lag in [-maxLag, maxLag] at which the decoded first channel best matches the source.
int bestLag(const std::vector<float>& decoded, int decodedChannels, const qbtest::WavData& source,
            int from, int window, int maxLag)
{
    double best = -1e300;
    int bestAt = 0;
    for (int lag = -maxLag; lag <= maxLag; ++lag) {
        double sum = 0.0;
        for (int i = from; i < from + window; ++i) {
            const size_t d = size_t(i + lag) * size_t(decodedChannels);
            const size_t s = size_t(i) * size_t(source.channels);
            sum += double(decoded[d]) * double(source.samples[s]);
        }
        if (sum > best) {
            best = sum;
            bestAt = lag;
        }
    }
    return bestAt;
}

class LossyRead : public ::testing::TestWithParam<LossyCase>
{
protected:
    void SetUp() override
    {
        const EncodedSet& set = encodedSet();
        ASSERT_TRUE(set.error.isEmpty()) << set.error.toStdString();
        path = set.path(QString::fromLatin1(GetParam().file));
        factory = std::make_shared<zulFileFactory>();
        reader = zulFileFormats::createReader(*factory, path);
        ASSERT_TRUE(reader);
        ASSERT_EQ(reader->numChannels(), GetParam().channels);
        reference = readAll(*reader, 1000);
        ASSERT_GT(reference.size(), size_t(44100 * 5 * GetParam().channels));
    }

    std::vector<float> slice(uint32_t frame, uint32_t frames) const
    {
        const size_t ch = size_t(GetParam().channels);
        const size_t begin = std::min(reference.size(), size_t(frame) * ch);
        const size_t end = std::min(reference.size(), (size_t(frame) + frames) * ch);
        return std::vector<float>(reference.begin() + long(begin), reference.begin() + long(end));
    }

    QString path;
    std::shared_ptr<zulFileFactory> factory;
    std::unique_ptr<zulAudioFormatReader> reader;
    std::vector<float> reference;
};

TEST_P(LossyRead, RandomPositionsMatchOneSequentialDecode)
{
    auto fresh = zulFileFormats::createReader(*factory, path);
    ASSERT_TRUE(fresh);
    const uint32_t ch = uint32_t(GetParam().channels);
    const uint32_t total = uint32_t(reference.size() / ch);
    uint32_t state = 7;
    std::vector<std::pair<uint32_t, uint32_t>> requests = {
        {total - 100, 500}, {0, 10},      {1, 3000},         {1151, 2},   {1152, 1152},
        {1024, 1},          {4000, 9000}, {total / 2, 4410}, {3000, 100}, {total - 1, 1}};
    for (int i = 0; i < 30; ++i) {
        state = state * 1103515245u + 12345u;
        const uint32_t frame = (state >> 4) % total;
        state = state * 1103515245u + 12345u;
        requests.push_back({frame, 1 + (state >> 4) % 9000});
    }
    std::vector<float> buffer;
    for (const auto& [frame, frames] : requests) {
        buffer.assign(size_t(frames) * ch, 0.0f);
        const uint32_t n = fresh->read(buffer.data(), frame * ch, frames * ch);
        buffer.resize(n);
        const std::vector<float> expected = slice(frame, frames);
        ASSERT_EQ(buffer.size(), expected.size()) << "frame " << frame << " frames " << frames;
        ASSERT_TRUE(buffer == expected) << "frame " << frame << " frames " << frames;
    }
}

TEST_P(LossyRead, StereoReadsMatchInterleavedReads)
{
    auto fresh = zulFileFormats::createReader(*factory, path);
    ASSERT_TRUE(fresh);
    const uint32_t ch = uint32_t(GetParam().channels);
    const uint32_t total = uint32_t(reference.size() / ch);
    for (const uint32_t frame : {total / 3, 0u, 777u, total - 300}) {
        std::vector<float> left(5000), right(5000);
        float* planes[2] = {left.data(), right.data()};
        const uint32_t n = fresh->readStereo(planes, frame, 5000);
        const std::vector<float> expected = slice(frame, 5000);
        ASSERT_EQ(size_t(n) * ch, expected.size()) << frame;
        if (ch == 2) {
            for (uint32_t i = 0; i < n; ++i) {
                ASSERT_EQ(left[i], expected[2 * i]) << frame + i;
                ASSERT_EQ(right[i], expected[2 * i + 1]) << frame + i;
            }
        } else {
            // One channel comes out on both sides, scaled by one gain (the library's mapping).
            size_t loudest = 0;
            for (uint32_t i = 0; i < n; ++i) {
                if (std::fabs(expected[i]) > std::fabs(expected[loudest]))
                    loudest = i;
            }
            const float gain = left[loudest] / expected[loudest];
            EXPECT_TRUE(std::fabs(gain - 1.0f) < 1e-5f ||
                        std::fabs(gain - float(M_SQRT1_2)) < 1e-5f)
                << gain;
            for (uint32_t i = 0; i < n; ++i) {
                ASSERT_EQ(left[i], right[i]) << frame + i;
                ASSERT_NEAR(left[i], gain * expected[i], 1e-6f) << frame + i;
            }
        }
    }
}

TEST_P(LossyRead, ContinuingReadsJoinLikeOneRead)
{
    const uint32_t ch = uint32_t(GetParam().channels);
    for (const uint32_t frame : {0u, 12345u, 100000u}) {
        auto fresh = zulFileFormats::createReader(*factory, path);
        ASSERT_TRUE(fresh);
        std::vector<float> joined(2000 * ch);
        ASSERT_EQ(fresh->read(joined.data(), frame * ch, 1000 * ch), 1000 * ch);
        auto* ff = dynamic_cast<ffmpegFileReader*>(fresh.get());
        const int64_t seeks = ff ? ff->seekCount() : 0;
        ASSERT_EQ(fresh->read(joined.data() + 1000 * ch, (frame + 1000) * ch, 1000 * ch),
                  1000 * ch);
        if (ff) {
            EXPECT_EQ(ff->seekCount(), seeks) << "a continuing read must not seek";
        }
        EXPECT_TRUE(joined == slice(frame, 2000)) << frame;

        // The same for the planar stereo path, which the decks use.
        std::vector<float> l(2000), r(2000);
        float* first[2] = {l.data(), r.data()};
        float* second[2] = {l.data() + 700, r.data() + 700};
        ASSERT_EQ(fresh->readStereo(first, frame, 700), 700u);
        ASSERT_EQ(fresh->readStereo(second, frame + 700, 1300), 1300u);
        const std::vector<float> expected = slice(frame, 2000);
        for (uint32_t i = 0; i < 2000; ++i)
            ASSERT_EQ(l[i], ch == 2 ? expected[2 * i] : r[i]) << frame + i;
        if (ch == 2) {
            for (uint32_t i = 0; i < 2000; ++i)
                ASSERT_EQ(r[i], expected[2 * i + 1]) << frame + i;
        }
    }
}

TEST_P(LossyRead, TimelineStartsWithTheProgramme)
{
    const EncodedSet& set = encodedSet();
    const qbtest::WavData& source = GetParam().channels == 2 ? set.stereo16 : set.mono16;
    const int lag = bestLag(reference, GetParam().channels, source, 20000, 4096, 2500);
    if (GetParam().aligned)
        EXPECT_EQ(lag, 0);
    else
        EXPECT_GT(lag, 500) << "the format keeps its encoder delay";
}

TEST_P(LossyRead, SampleOffsetsForOtherDjSoftware)
{
    EXPECT_EQ(reader->seratoSampleOffset(), GetParam().serato);
    EXPECT_EQ(reader->traktorSampleOffset(), GetParam().serato);
    EXPECT_EQ(reader->rekordboxSampleOffset(), GetParam().rekordbox);
    EXPECT_EQ(reader->sampleRate(), 44100);
}

TEST_P(LossyRead, ClonesReadTheSameOnOtherThreads)
{
    const uint32_t ch = uint32_t(GetParam().channels);
    std::vector<std::vector<float>> results(3);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t) {
        std::unique_ptr<zulAudioFormatReader> clone = reader->clone();
        ASSERT_TRUE(clone);
        threads.emplace_back([&results, t, ch, c = std::move(clone)]() mutable {
            std::vector<float> out(30000 * ch);
            const uint32_t n = c->read(out.data(), uint32_t(t * 20000) * ch, 30000 * ch);
            out.resize(n);
            results[t] = std::move(out);
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (size_t t = 0; t < results.size(); ++t)
        EXPECT_TRUE(results[t] == slice(uint32_t(t * 20000), 30000)) << t;
}

INSTANTIATE_TEST_SUITE_P(Formats, LossyRead, ::testing::ValuesIn(kLossyCases),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

// Every Ogg Vorbis sample the reader delivers, interleaved or in planes, is vorbisfile's own 16-bit
// value (signed, little-endian) divided by 32767: the scale decks have always read Vorbis at. A
// full-scale square wave, whose decode overshoots, covers the clipping at both ends.
TEST(OggVorbisRead, SamplesAreVorbisfilesSixteenBitValuesOnTheSixteenBitScale)
{
    const EncodedSet& set = encodedSet();
    ASSERT_TRUE(set.error.isEmpty()) << set.error.toStdString();
    qbtest::WavData square;
    square.sampleRate = 44100;
    square.channels = 2;
    square.bitsPerSample = 16;
    for (int i = 0; i < 44100; ++i) {
        const float value = (i / 50) % 2 ? 1.0f : -1.0f;
        square.samples.push_back(value);
        square.samples.push_back(-value);
    }
    qbtest::TempDir dir;
    const QString squareWav = dir.filePath("square.wav");
    const QString squareOgg = dir.filePath("square.ogg");
    ASSERT_TRUE(qbtest::WavFile::write(squareWav, square));
    QString error;
    ASSERT_TRUE(ffmpegEncode(squareWav, squareOgg, {"-c:a", "libvorbis", "-q:a", "2"}, &error))
        << error.toStdString();

    auto factory = std::make_shared<zulFileFactory>();
    for (const QString& path : {set.path("stereo16.ogg"), set.path("mono16.ogg"), squareOgg}) {
        SCOPED_TRACE(path.toStdString());
        OggVorbis_File vorbis;
        ASSERT_EQ(ov_fopen(path.toUtf8().constData(), &vorbis), 0);
        const int channels = ov_info(&vorbis, 0)->channels;
        std::vector<float> expected;
        char bytes[4096];
        int bitstream = 0;
        bool clipped = false;
        for (long n; (n = ov_read(&vorbis, bytes, sizeof bytes, 0, 2, 1, &bitstream)) != 0;) {
            ASSERT_GT(n, 0);
            for (long i = 0; i + 1 < n; i += 2) {
                int16_t value;
                std::memcpy(&value, bytes + i, 2);
                clipped = clipped || value == 32767 || value == -32768;
                expected.push_back(float(value / 32767.0));
            }
        }
        ov_clear(&vorbis);
        if (path == squareOgg)
            EXPECT_TRUE(clipped) << "the square wave should reach full scale";

        auto reader = zulFileFormats::createReader(*factory, path);
        ASSERT_TRUE(reader);
        EXPECT_TRUE(readAll(*reader, 1000) == expected);

        const uint32_t frames = uint32_t(expected.size() / size_t(channels));
        std::vector<float> left(frames), right(frames);
        float* planes[2] = {left.data(), right.data()};
        ASSERT_EQ(reader->readStereo(planes, 0, frames), frames);
        for (uint32_t i = 0; i < frames; ++i) {
            ASSERT_EQ(left[i], expected[size_t(i) * size_t(channels)]) << i;
            ASSERT_EQ(right[i], expected[size_t(i + 1) * size_t(channels) - 1]) << i;
        }
    }
}

} // namespace
