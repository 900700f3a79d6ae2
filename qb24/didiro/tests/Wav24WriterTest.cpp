// The 24-bit WAV writer on real files read back by the test support reader: the header for one,
// two and six channels, the channel mapping of planar and interleaved input, the rounding of the
// undithered path, and a file that cannot be written.
#include "didiro/Wav24Writer.h"
#include "testsupport/TempDir.h"
#include "testsupport/WavFile.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(Wav24Writer, WritesTheChannelsItWasGivenAndMapsItsInputs)
{
    qbtest::TempDir dir;
    const struct
    {
        int channels;
        int inputs;
    } cases[] = {{1, 1}, {2, 1}, {2, 2}, {2, 4}, {6, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channels * 10 + c.inputs);
        const QString path =
            dir.filePath(QStringLiteral("out%1%2.wav").arg(c.channels).arg(c.inputs));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        Wav24Writer::FileOutput output(&file);
        Wav24Writer writer(&output, c.channels, Wav24Writer::Dither::None);
        ASSERT_TRUE(writer.open(44100));
        // Input channel k carries (k + 1) / 8 scaled by the frame.
        const int frames = 700;
        std::vector<float> interleaved(size_t(frames * c.inputs));
        std::vector<std::vector<float>> planes(size_t(c.inputs), std::vector<float>(frames));
        for (int f = 0; f < frames; ++f) {
            for (int k = 0; k < c.inputs; ++k) {
                const float v = float(k + 1) / 8.0f * float(f % 100) / 100.0f;
                interleaved[size_t(f * c.inputs + k)] = v;
                planes[size_t(k)][size_t(f)] = v;
            }
        }
        std::vector<const float*> planePointers;
        for (const auto& p : planes)
            planePointers.push_back(p.data());
        ASSERT_TRUE(writer.writeInterleaved(interleaved.data(), frames, c.inputs));
        ASSERT_TRUE(writer.writePlanar(planePointers.data(), c.inputs, frames));
        ASSERT_TRUE(writer.close());
        file.close();

        qbtest::WavData back;
        ASSERT_TRUE(qbtest::WavFile::read(path, back));
        EXPECT_EQ(back.channels, c.channels);
        EXPECT_EQ(back.bitsPerSample, 24);
        EXPECT_EQ(back.frames(), 2 * frames);
        EXPECT_EQ(QFile(path).size(), 44 + 2 * frames * 3 * c.channels);
        for (int f = 0; f < 2 * frames; ++f) {
            for (int ch = 0; ch < c.channels; ++ch) {
                const int input = ch < c.inputs ? ch : c.inputs - 1;
                const float expected = float(input + 1) / 8.0f * float((f % frames) % 100) / 100.0f;
                ASSERT_NEAR(back.samples[size_t(f * c.channels + ch)], expected, 0.5 / 8388608.0)
                    << f << " " << ch;
            }
        }
    }
}

TEST(Wav24Writer, RoundsTheUnditheredPathAndClipsIt)
{
    const struct
    {
        float x;
        int32_t expected;
    } table[] = {
        {0.0f, 0},           {0.5f, 4194304},       {-0.5f, -4194304},   {1.0f, 8388607},
        {-1.0f, -8388608},   {1.5f, 8388607},       {-2.0f, -8388608},   {NAN, 0},
        {1.0f / 32768, 256}, {-1.0f / 32768, -256}, {0.4f / 8388608, 0}, {0.6f / 8388608, 1},
    };
    for (const auto& row : table)
        EXPECT_EQ(Wav24Writer::encodeRounded(row.x), row.expected) << row.x;
}

TEST(Wav24Writer, ReportsAFileThatCannotBeWritten)
{
    QFile full(QStringLiteral("/dev/full"));
    ASSERT_TRUE(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    Wav24Writer::FileOutput output(&full);
    Wav24Writer writer(&output, 2, Wav24Writer::Dither::None);
    EXPECT_FALSE(writer.open(48000));
    QFile closed;
    Wav24Writer::FileOutput none(&closed);
    Wav24Writer unopened(&none);
    EXPECT_FALSE(unopened.open(48000));
    const float sample = 0.5f;
    EXPECT_FALSE(unopened.writeInterleaved(&sample, 1, 1));
}
