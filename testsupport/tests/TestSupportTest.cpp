#include "testsupport/DBusDaemon.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestSignals.h"
#include "testsupport/WavFile.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>

using namespace qbtest;

TEST(WavFile, RoundTripsEveryWrittenFormat)
{
    TempDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        int bits;
        float tolerance;
    };
    for (const Case c : {Case{16, 0.5f / 32768}, Case{24, 0.5f / 8388608}, Case{32, 0.0f}}) {
        WavData in = makeSine(1000.0, 0.01, 44100, 2, 0.8, c.bits);
        const QString path = dir.filePath(QStringLiteral("sine%1.wav").arg(c.bits));
        ASSERT_TRUE(WavFile::write(path, in));
        WavData out;
        QString error;
        ASSERT_TRUE(WavFile::read(path, out, &error)) << error.toStdString();
        EXPECT_EQ(out.sampleRate, 44100);
        EXPECT_EQ(out.channels, 2);
        EXPECT_EQ(out.bitsPerSample, c.bits);
        ASSERT_EQ(out.samples.size(), in.samples.size());
        for (size_t i = 0; i < in.samples.size(); ++i)
            ASSERT_NEAR(out.samples[i], in.samples[i], c.tolerance)
                << "bits " << c.bits << " at " << i;
    }
}

TEST(WavFile, ReadsWhatFfmpegWrites)
{
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("ff.wav"));
    const int rc =
        QProcess::execute(QStringLiteral("ffmpeg"),
                          {"-v", "quiet", "-f", "lavfi", "-i", "sine=frequency=440:duration=0.1",
                           "-ar", "48000", "-ac", "1", "-c:a", "pcm_s24le", path});
    ASSERT_EQ(rc, 0);
    WavData d;
    QString error;
    ASSERT_TRUE(WavFile::read(path, d, &error)) << error.toStdString();
    EXPECT_EQ(d.sampleRate, 48000);
    EXPECT_EQ(d.channels, 1);
    EXPECT_EQ(d.frames(), 4800);
}

TEST(WavFile, RejectsMalformedFiles)
{
    TempDir dir;
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"not riff", QByteArray("JUNKJUNKJUNKJUNK")},
        {"chunk past end", QByteArray("RIFF\x10\0\0\0WAVEdata\xff\xff\0\0", 20)},
        {"data before fmt", QByteArray("RIFF\x10\0\0\0WAVEdata\x00\0\0\0", 20)},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(dir.writeFile(QString::fromLatin1(c.name), c.bytes));
        WavData d;
        QString error;
        EXPECT_FALSE(WavFile::read(dir.filePath(QString::fromLatin1(c.name)), d, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
}

TEST(TestSignals, ClicksFallOnTheBeats)
{
    const WavData d = makeClicks(120.0, 2.0, 48000, 1);
    // 120 BPM at 48 kHz: a beat every 24000 frames.
    for (int64_t beat : {0, 24000, 48000, 72000})
        EXPECT_GT(d.samples[size_t(beat)], 0.8f) << beat;
    EXPECT_EQ(d.samples[12000], 0.0f);
}

TEST(DBusDaemon, StartsAPrivateBus)
{
    DBusDaemon bus;
    ASSERT_TRUE(bus.start());
    EXPECT_TRUE(bus.address().startsWith(QStringLiteral("unix:")));
}
