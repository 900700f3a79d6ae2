// The track rendering job on real files: a loop of a generated FLAC track (starting before the
// track, 44101 frames: one chunk of 44100 and one of 1) written as 24-bit WAV and read back with
// libsndfile, equal to the track's decoded frames; a mono track; the suffix of the destination
// not changing the format; refused jobs and ranges; and write failures, which remove the partial
// file but never a device; a loop of the demo drive's FLAC track.
#include "didiro/readers/zulAudioFormatReader.h"
#include "didiro/readers/zulFileFormats.h"
#include "library/trackdata/TrackRenderingJob.h"
#include "network/files/zulFileFactory.h"
#include "testsupport/FfmpegEncode.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempDir.h"
#include "testsupport/WavFile.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <csignal>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

constexpr int kRenderRate = 44100;
// Half a step of 24-bit samples (and a little for the float conversion).
constexpr double kHalfStep = 0.5 / 8388608.0 + 1e-12;

// Stereo (or mono) 16-bit noise and tones, different per channel.
qbtest::WavData renderTrack(double seconds, int channels)
{
    qbtest::WavData data;
    data.sampleRate = kRenderRate;
    data.channels = channels;
    data.bitsPerSample = 16;
    const int64_t frames = int64_t(seconds * kRenderRate);
    data.samples.resize(size_t(frames * channels));
    uint32_t state = 99;
    for (int64_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            state = state * 1664525u + 1013904223u;
            const double v = 0.4 * std::sin(0.01 * double(i) * (c + 1)) +
                             0.2 * double(int32_t(state >> 8) - (1 << 23)) / double(1 << 23);
            data.samples[size_t(i * channels + c)] = float(std::round(v * 32767.0) / 32768.0);
        }
    }
    return data;
}

struct SoundFile
{
    int rate = 0;
    int channels = 0;
    int format = 0;
    std::vector<float> samples;
};

bool readWithSndFile(const QString& path, SoundFile& out)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return false;
    out.rate = info.samplerate;
    out.channels = info.channels;
    out.format = info.format;
    out.samples.resize(size_t(info.frames) * size_t(info.channels));
    const sf_count_t read = sf_readf_float(file, out.samples.data(), info.frames);
    sf_close(file);
    return read == info.frames;
}

class TrackRenderingJobTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString flacOf(const QString& name, const qbtest::WavData& data)
    {
        const QString wav = dir.filePath(name + QStringLiteral(".wav"));
        EXPECT_TRUE(qbtest::WavFile::write(wav, data));
        const QString flac = dir.filePath(name + QStringLiteral(".flac"));
        QString error;
        EXPECT_TRUE(qbtest::ffmpegEncode(wav, flac,
                                         {QStringLiteral("-c:a"), QStringLiteral("flac")}, &error))
            << error.toStdString();
        return flac;
    }
    std::shared_ptr<zulAudioFormatReader> reader(const QString& path)
    {
        return std::shared_ptr<zulAudioFormatReader>(zulFileFormats::createReader(*files, path));
    }
    // All frames of a file as our reader decodes them, interleaved.
    std::vector<float> decoded(const QString& path)
    {
        auto r = reader(path);
        std::vector<float> all(size_t(r->lengthInSamples()));
        EXPECT_EQ(int64_t(r->read(all.data(), 0, uint32_t(all.size()))), int64_t(all.size()));
        return all;
    }

    struct Signals
    {
        explicit Signals(TrackRenderingJob* job)
            : started(job, &TrackRenderingJob::renderingStarted),
              progress(job, &TrackRenderingJob::renderingProgress),
              finished(job, &TrackRenderingJob::renderingFinished),
              error(job, &TrackRenderingJob::renderingError),
              done(job, &TrackRenderingJob::finished)
        {}
        QSignalSpy started, progress, finished, error, done;
    };

    qbtest::TempDir dir;
    std::shared_ptr<zulFileFactory> files = std::make_shared<zulFileFactory>();
};

} // namespace

TEST_F(TrackRenderingJobTest, RendersALoopOfAFlacTrackThatReadsBackExactly)
{
    const QString source = flacOf(QStringLiteral("track"), renderTrack(2.0, 2));
    const std::vector<float> track = decoded(source);
    const QString loop = dir.filePath(QStringLiteral("loop.wav"));
    TrackRenderingJob job(files, reader(source), loop, -100.0, 44001.0);
    ASSERT_TRUE(job.hasWriter());
    Signals s(&job);
    job.render();
    EXPECT_EQ(s.started.count(), 1);
    EXPECT_EQ(s.error.count(), 0);
    EXPECT_EQ(s.finished.count(), 1);
    EXPECT_EQ(s.done.count(), 1);
    ASSERT_EQ(s.progress.count(), 2);
    EXPECT_DOUBLE_EQ(s.progress.at(0).at(0).toDouble(), 44100.0 / 44101.0);
    EXPECT_DOUBLE_EQ(s.progress.at(1).at(0).toDouble(), 1.0);

    SoundFile back;
    ASSERT_TRUE(readWithSndFile(loop, back));
    EXPECT_EQ(back.rate, kRenderRate);
    EXPECT_EQ(back.channels, 2);
    EXPECT_EQ(back.format, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    ASSERT_EQ(back.samples.size(), size_t(44101) * 2);
    // The frames before the track's start are silence; the rest are the track's own frames,
    // within half a step of the 24-bit quantisation.
    for (size_t i = 0; i < 200; ++i)
        ASSERT_EQ(back.samples[i], 0.0f) << i;
    for (size_t i = 200; i < back.samples.size(); ++i)
        ASSERT_NEAR(back.samples[i], track[i - 200], kHalfStep) << i;
}

TEST_F(TrackRenderingJobTest, ALoopOfADemoTrackReadsBackAsTheTracksFrames)
{
    // The FLAC demo track of the demo drive, written by the drive's script; two beats at 124 BPM
    // from 10 s on.
    QProcess script;
    script.start(QStringLiteral("bash"),
                 {QStringLiteral(QB24_SOURCE_DIR "/scripts/make-demo-drive.sh"), dir.path()});
    ASSERT_TRUE(script.waitForFinished(180000) && script.exitCode() == 0)
        << script.readAllStandardError().toStdString();
    const QString source = dir.filePath(QStringLiteral("Demo/Demo Tone 124.flac"));
    SoundFile track;
    ASSERT_TRUE(readWithSndFile(source, track));
    ASSERT_EQ(track.channels, 2);
    const int64_t start = 10 * int64_t(track.rate);
    const int64_t frames = int64_t(std::ceil(2.0 * 60.0 / 124.0 * track.rate));
    const QString loop = dir.filePath(QStringLiteral("Demo Tone 124 loop.wav"));
    TrackRenderingJob job(files, reader(source), loop, double(start), double(start + frames));
    Signals s(&job);
    job.render();
    ASSERT_EQ(s.finished.count(), 1);

    SoundFile back;
    ASSERT_TRUE(readWithSndFile(loop, back));
    EXPECT_EQ(back.rate, track.rate);
    ASSERT_EQ(back.samples.size(), size_t(frames) * 2);
    // Equal to the frames our reader decodes; and to libsndfile's, up to the reader's scale of
    // 1 / (2^15 - 1) for 16 bits (and its float rounding), so no frame is shifted or lost.
    const std::vector<float> ours = decoded(source);
    for (size_t i = 0; i < back.samples.size(); ++i) {
        const size_t at = size_t(start) * 2 + i;
        ASSERT_NEAR(back.samples[i], ours[at], kHalfStep) << i;
        ASSERT_NEAR(back.samples[i], track.samples[at],
                    std::abs(track.samples[at]) / 32767.0 + 2 * kHalfStep)
            << i;
    }
}

TEST_F(TrackRenderingJobTest, WritesTheSourcesChannelsAsWavWhateverTheSuffix)
{
    const QString source = flacOf(QStringLiteral("mono"), renderTrack(0.5, 1));
    const QString loop = dir.filePath(QStringLiteral("loop.mp3"));
    TrackRenderingJob job(files, reader(source), loop, 1000.0, 3000.0);
    Signals s(&job);
    job.render();
    ASSERT_EQ(s.finished.count(), 1);
    SoundFile back;
    ASSERT_TRUE(readWithSndFile(loop, back));
    EXPECT_EQ(back.format, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    EXPECT_EQ(back.channels, 1);
    EXPECT_EQ(back.samples.size(), 2000u);
    EXPECT_NEAR(back.samples[0], decoded(source)[1000], kHalfStep);
}

TEST_F(TrackRenderingJobTest, RefusesJobsAndRangesItCannotRender)
{
    const QString source = flacOf(QStringLiteral("track"), renderTrack(0.5, 2));
    const QString out = dir.filePath(QStringLiteral("out.wav"));
    const QByteArray sourceBytes = [&] {
        QFile f(source);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    const struct
    {
        const char* name;
        bool withSource;
        QString destination;
        double start, end;
        const char* warning;
    } cases[] = {
        {"no source", false, out, 0, 100, "Invalid rendering job!"},
        {"no destination", true, QString(), 0, 100, "Invalid rendering job!"},
        {"into its own file", true, source, 0, 100, "Invalid rendering job!"},
        {"empty range", true, out, 500, 500, "Will not render loop of 0 samples!"},
        {"reversed range", true, out, 500, 100, "Will not render loop of 0 samples!"},
        {"2^32 frames", true, out, 0, 4294967296.0, "Will not render loop of 0 samples!"},
        {"not a number", true, out, NAN, 100, "Will not render loop of 0 samples!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qbtest::LogCapture log;
        TrackRenderingJob job(files, c.withSource ? reader(source) : nullptr, c.destination,
                              c.start, c.end);
        Signals s(&job);
        job.render();
        EXPECT_EQ(s.started.count(), 0);
        EXPECT_EQ(s.error.count(), 1);
        EXPECT_EQ(s.done.count(), 1);
        EXPECT_TRUE(log.containsWarning(QString::fromLatin1(c.warning)));
        EXPECT_FALSE(QFileInfo::exists(out));
    }
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), sourceBytes);
}

TEST_F(TrackRenderingJobTest, AFailedWriteEndsWithAnErrorAndRemovesOnlyAPartialFile)
{
    const QString source = flacOf(QStringLiteral("track"), renderTrack(2.0, 2));
    {
        // A device that is always full: the write fails, and the device is not removed.
        SCOPED_TRACE("/dev/full");
        TrackRenderingJob job(files, reader(source), QStringLiteral("/dev/full"), 0, 88200);
        Signals s(&job);
        job.render();
        EXPECT_EQ(s.started.count(), 1);
        EXPECT_EQ(s.error.count(), 1);
        EXPECT_EQ(s.finished.count(), 0);
        EXPECT_EQ(s.done.count(), 1);
        struct stat info;
        ASSERT_EQ(::stat("/dev/full", &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode));
    }
    {
        // A folder that does not exist: the writer cannot open the file.
        SCOPED_TRACE("missing folder");
        qbtest::LogCapture log;
        TrackRenderingJob job(files, reader(source), dir.filePath(QStringLiteral("no/loop.wav")), 0,
                              1000);
        Signals s(&job);
        job.render();
        EXPECT_EQ(s.started.count(), 1);
        EXPECT_EQ(s.error.count(), 1);
        EXPECT_TRUE(log.containsWarning(
            QStringLiteral("Couldn't initialize writer for destination file!")));
    }
    {
        // A file that may not grow beyond 100000 bytes: the write fails half-way and the partial
        // file is removed.
        SCOPED_TRACE("size limit");
        const QString partial = dir.filePath(QStringLiteral("partial.wav"));
        TrackRenderingJob job(files, reader(source), partial, 0, 88200);
        Signals s(&job);
        struct rlimit previous;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = previous;
        limited.rlim_cur = 100000;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        job.render();
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
        EXPECT_EQ(s.error.count(), 1);
        EXPECT_EQ(s.finished.count(), 0);
        EXPECT_FALSE(QFileInfo::exists(partial));
    }
}
