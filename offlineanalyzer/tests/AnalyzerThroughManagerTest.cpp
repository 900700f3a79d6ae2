// The analyzer program run by the player's analysis manager over its real local socket, on
// generated audio: tempo and first beat of drum loops at many tempi, rates and formats; every
// key; loudness levels; waveform bands and totals; key options; bad input; stopping mid-run.
#include "AnalyzerPool.h"
#include "testsupport/GeneratedMusic.h"

#include "didiro/readers/zulFileFormats.h"
#include "network/files/zulFileFactory.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestSignals.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace analyzertest;
using qbtest::DrumTrack;
using qbtest::encodeWithFfmpeg;
using qbtest::Groove;

namespace {

// The first frame whose magnitude reaches the threshold, or -1.
int64_t firstLoudFrame(const std::vector<float>& mono, float threshold)
{
    for (size_t i = 0; i < mono.size(); ++i) {
        if (std::abs(mono[i]) >= threshold)
            return int64_t(i);
    }
    return -1;
}

// The first seconds of a file as the player's reader decodes it, mono.
std::vector<float> decodeStart(const QString& path, double seconds, int* sampleRate)
{
    zulFileFactory files;
    std::unique_ptr<zulAudioFormatReader> reader = zulFileFormats::createReader(files, path);
    if (!reader)
        return {};
    *sampleRate = reader->sampleRate();
    std::vector<float> mono(size_t(seconds * reader->sampleRate()));
    mono.resize(reader->readMono(mono.data(), 0, uint32_t(mono.size())));
    return mono;
}

struct TempoCase
{
    Groove groove;
    double bpm;
    int sampleRate;
    const char* suffix;
};

const char* grooveName(Groove g)
{
    return g == Groove::KickAndHat ? "kick/hat" : (g == Groove::Breakbeat ? "breakbeat" : "clicks");
}

class AnalyzerThroughManager : public ::testing::Test
{
protected:
    QString writeWav(const QString& name, const qbtest::WavData& data)
    {
        const QString path = dir.filePath(name + QStringLiteral(".wav"));
        EXPECT_TRUE(qbtest::WavFile::write(path, data)) << path.toStdString();
        return path;
    }
    // The WAV, or the WAV encoded to the suffix's format.
    QString writeTrack(const QString& name, const qbtest::WavData& data, const QString& suffix)
    {
        const QString wav = writeWav(name, data);
        if (suffix == QLatin1String("wav"))
            return wav;
        const QString target = dir.filePath(name + QLatin1Char('.') + suffix);
        QString error;
        EXPECT_TRUE(encodeWithFfmpeg(wav, target, &error)) << error.toStdString();
        return target;
    }

    qbtest::TempDir dir;
};

TEST_F(AnalyzerThroughManager, TempoAndFirstBeatOfDrumLoopsInEveryFormat)
{
    const std::vector<TempoCase> cases{
        {Groove::KickAndHat, 70.0, 44100, "wav"},    {Groove::KickAndHat, 87.5, 48000, "flac"},
        {Groove::KickAndHat, 90.0, 44100, "mp3"},    {Groove::KickAndHat, 100.5, 48000, "wav"},
        {Groove::KickAndHat, 120.0, 44100, "wav"},   {Groove::KickAndHat, 124.0, 48000, "m4a"},
        {Groove::KickAndHat, 128.0, 44100, "mp3"},   {Groove::KickAndHat, 140.0, 48000, "wav"},
        {Groove::KickAndHat, 150.25, 44100, "flac"}, {Groove::KickAndHat, 174.0, 44100, "wav"},
        {Groove::KickAndHat, 180.0, 48000, "wav"},   {Groove::Breakbeat, 85.0, 44100, "wav"},
        {Groove::Breakbeat, 95.5, 48000, "flac"},    {Groove::Breakbeat, 110.0, 44100, "mp3"},
        {Groove::Breakbeat, 126.0, 48000, "wav"},    {Groove::Breakbeat, 160.0, 44100, "wav"},
        {Groove::Breakbeat, 172.5, 48000, "wav"},    {Groove::Clicks, 72.0, 44100, "wav"},
        {Groove::Clicks, 98.6, 48000, "wav"},        {Groove::Clicks, 115.0, 44100, "flac"},
        {Groove::Clicks, 133.3, 48000, "mp3"},       {Groove::Clicks, 145.0, 44100, "wav"},
        {Groove::Clicks, 168.0, 48000, "wav"},       {Groove::Clicks, 176.0, 44100, "m4a"},
    };
    std::mt19937 random(2024);
    std::uniform_real_distribution<double> offsets(0.0, 1.5);
    QStringList paths;
    std::vector<qbtest::WavData> sources;
    std::vector<double> truthOffsets;
    for (size_t i = 0; i < cases.size(); ++i) {
        DrumTrack track;
        track.groove = cases[i].groove;
        track.bpm = cases[i].bpm;
        track.sampleRate = cases[i].sampleRate;
        track.offsetSeconds = offsets(random);
        track.seconds = 30.0;
        sources.push_back(qbtest::makeDrums(track));
        truthOffsets.push_back(track.offsetSeconds);
        paths << writeTrack(QStringLiteral("drums%1").arg(i), sources.back(),
                            QString::fromLatin1(cases[i].suffix));
    }

    AnalyzerPool pool(3);
    const auto outcomes = pool.analyse(paths);
    int right = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const TempoCase& c = cases[i];
        const AnalysisOutcome& o = *outcomes[i];
        const std::string what = std::string(grooveName(c.groove)) + " " + std::to_string(c.bpm) +
                                 " BPM at " + std::to_string(c.sampleRate) + " Hz, " + c.suffix;
        ASSERT_TRUE(o.finished) << what;
        ASSERT_TRUE(o.grid) << what;
        EXPECT_DOUBLE_EQ(o.bpm, o.grid->averageBpm()) << what;
        EXPECT_TRUE(o.grid->isValid()) << what;
        // Where beat 0 lies in the decoded stream: the source's offset plus what the encoder
        // put before the audio.
        int rate = 0;
        const std::vector<float> decoded = decodeStart(paths[int(i)], 3.0, &rate);
        ASSERT_EQ(rate, c.sampleRate) << what;
        const int64_t sourceOnset = firstLoudFrame(
            std::vector<float>(sources[i].samples.begin(),
                               sources[i].samples.begin() + std::ptrdiff_t(3 * rate * 2)),
            0.05f);
        const int64_t decodedOnset = firstLoudFrame(decoded, 0.05f);
        ASSERT_GE(decodedOnset, 0) << what;
        const double truthFrame = truthOffsets[i] * rate + double(decodedOnset - sourceOnset / 2);
        const double beat = o.grid->getBeatPositionForSamplePosition(truthFrame);
        const double framesPerBeat = 60.0 * rate / o.bpm;
        const double offBeatMs = std::abs(beat - std::round(beat)) * framesPerBeat / rate * 1000.0;
        const bool tempoRight = std::abs(o.bpm - c.bpm) <= 0.1;
        const bool beatRight = offBeatMs <= 10.0;
        if (tempoRight && beatRight)
            ++right;
        else
            ADD_FAILURE() << what << ": " << o.bpm << " BPM, first beat off by " << offBeatMs
                          << " ms (recorded; the set must reach 95%)";
    }
    EXPECT_GE(right * 100, 95 * int(cases.size())) << right << " of " << cases.size();
}

TEST_F(AnalyzerThroughManager, DemoDriveTracksComeOutAtTheirTempo)
{
    QProcess script;
    script.start(QStringLiteral("bash"),
                 {QStringLiteral(QB24_SOURCE_DIR "/scripts/make-demo-drive.sh"), dir.path()});
    ASSERT_TRUE(script.waitForFinished(120000) && script.exitCode() == 0)
        << script.readAllStandardError().toStdString();
    const QString demo = dir.filePath(QStringLiteral("Demo/"));
    const QStringList paths{demo + QStringLiteral("Demo Beat 120.wav"),
                            demo + QStringLiteral("Demo Tone 124.flac"),
                            demo + QStringLiteral("Demo Pulse 128.mp3")};
    const double tempi[] = {120.0, 124.0, 128.0};
    AnalyzerPool pool(3);
    const auto outcomes = pool.analyse(paths);
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(outcomes[i]->finished) << paths[int(i)].toStdString();
        ASSERT_TRUE(outcomes[i]->grid);
        // Shown with one decimal on the deck.
        EXPECT_NEAR(outcomes[i]->bpm, tempi[i], 0.05) << paths[int(i)].toStdString();
        // The first click is at the start of the file.
        const double beat = outcomes[i]->grid->getBeatPositionForSamplePosition(0.0);
        EXPECT_NEAR(beat, std::round(beat), 0.02) << paths[int(i)].toStdString();
    }
}

TEST_F(AnalyzerThroughManager, EveryKeyOfTriadProgressions)
{
    QStringList paths;
    for (int key = 0; key < 24; ++key)
        paths << writeWav(QStringLiteral("key%1").arg(key), qbtest::makeTriads(key));
    AnalyzerPool pool(4);
    const auto outcomes = pool.analyse(paths);
    for (int key = 0; key < 24; ++key) {
        const AnalysisOutcome& o = *outcomes[size_t(key)];
        ASSERT_TRUE(o.finished) << key;
        ASSERT_TRUE(o.hasFacts) << key;
        EXPECT_EQ(o.facts.key, key);
    }
}

TEST_F(AnalyzerThroughManager, KeyOptionsTaggedKeyAndDetectionOff)
{
    // A-minor triads tagged as F sharp minor.
    const QString wav = writeWav(QStringLiteral("am"), qbtest::makeTriads(1));
    const QString flac = dir.filePath(QStringLiteral("tagged.flac"));
    ASSERT_TRUE(encodeWithFfmpeg(wav, flac));
    {
        TagLib::FileRef file(QFile::encodeName(flac).constData());
        ASSERT_FALSE(file.isNull());
        TagLib::PropertyMap tags = file.file()->properties();
        tags.replace("KEY", TagLib::StringList("F#m"));
        file.file()->setProperties(tags);
        ASSERT_TRUE(file.save());
    }
    struct Case
    {
        uint8_t detect;
        uint8_t importKeys;
        int key;
    };
    const Case cases[] = {{1, 1, 7}, {1, 0, 1}, {0, 1, -1}, {0, 0, -1}};
    AnalyzerPool pool(2);
    for (const Case& c : cases) {
        AnalysisOptions options;
        options.keyDetection = c.detect;
        options.keepExistingKey = c.importKeys;
        const auto outcome = pool.analyse({flac}, options).front();
        ASSERT_TRUE(outcome->finished);
        EXPECT_EQ(outcome->facts.key, c.key)
            << "detect " << int(c.detect) << ", import keys " << int(c.importKeys);
    }
}

TEST_F(AnalyzerThroughManager, LevelFollowsLoudnessAndTrackFactsAreTheDecoders)
{
    const QString loud = writeWav(QStringLiteral("noise6"), qbtest::makeNoise(-6.0, 20.0, 48000));
    const QString quiet =
        writeWav(QStringLiteral("noise12"), qbtest::makeNoise(-12.0, 20.0, 48000));
    const QString silent = writeWav(QStringLiteral("silence"), qbtest::makeSilence(10.0, 44100));
    // A 997 Hz sine peaking at 0.2985 on both channels measures -10.5 LUFS.
    qbtest::WavData target = qbtest::makeSine(997.0, 20.0, 44100, 2, 0.2985);
    target.bitsPerSample = 32;
    target.isFloat = true;
    const QString atTarget = writeWav(QStringLiteral("target"), target);
    AnalyzerPool pool(2);
    const auto outcomes = pool.analyse({loud, quiet, silent, atTarget});
    for (const auto& o : outcomes) {
        ASSERT_TRUE(o->finished) << o->path.toStdString();
        ASSERT_TRUE(o->hasFacts);
    }
    EXPECT_NEAR(outcomes[0]->facts.level / outcomes[1]->facts.level, 2.0, 0.04);
    // A track at -10.5 LUFS needs no auto gain (0.3 / level).
    EXPECT_NEAR(0.3 / outcomes[3]->facts.level, 1.0, 0.01);
    EXPECT_DOUBLE_EQ(outcomes[0]->facts.sampleRate, 48000.0);
    EXPECT_EQ(outcomes[0]->facts.sampleCount, 20 * 48000);
    // Silence has no loudness: the neutral level, which auto gain leaves at unity.
    EXPECT_FLOAT_EQ(outcomes[2]->facts.level, 0.3f);
    EXPECT_EQ(outcomes[2]->facts.sampleCount, 10 * 44100);
}

TEST_F(AnalyzerThroughManager, SinesLandInTheirBandsAndWaveformsAreComplete)
{
    struct Case
    {
        double frequency;
        int band;
        int sampleRate;
    };
    const Case cases[] = {{60.0, 0, 44100}, {1000.0, 1, 48000}, {8000.0, 2, 44100}};
    QStringList paths;
    for (const Case& c : cases)
        paths << writeWav(QStringLiteral("sine%1").arg(c.frequency),
                          qbtest::makeSine(c.frequency, 12.0, c.sampleRate, 2, 0.5));
    AnalyzerPool pool(3);
    const auto outcomes = pool.analyse(paths);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const AnalysisOutcome& o = *outcomes[i];
        ASSERT_TRUE(o.finished) << c.frequency;
        const auto& high = *o.highResolution;
        const auto& overview = *o.overview;
        const double framesPerPoint = 70.0 * c.sampleRate / 44100.0;
        EXPECT_TRUE(high.isComplete()) << c.frequency;
        EXPECT_DOUBLE_EQ(high.samplesPerBlock, framesPerPoint);
        EXPECT_EQ(high.totalBlocks, uint32_t(std::ceil(12.0 * c.sampleRate / framesPerPoint)));
        EXPECT_TRUE(overview.isComplete());
        EXPECT_EQ(overview.totalBlocks, 1024u);
        EXPECT_DOUBLE_EQ(overview.samplesPerBlock, 12.0 * c.sampleRate / 1024.0);
        double rms[3] = {0, 0, 0}, peaks[3] = {0, 0, 0};
        for (const WaveformBlockRms& b : high.blocks) {
            for (int k = 0; k < 3; ++k) {
                rms[k] += b.bands[k];
                peaks[k] += b.bands[k + 3];
            }
        }
        EXPECT_GE(rms[c.band] / (rms[0] + rms[1] + rms[2]), 0.9) << c.frequency;
        EXPECT_GE(peaks[c.band] / (peaks[0] + peaks[1] + peaks[2]), 0.9) << c.frequency;
        // A sine of amplitude 0.5: peak 0.5 (byte 128) in its band, and an RMS between the
        // sine's (0.354, byte 90) and its peak over points shorter than a period.
        EXPECT_NEAR(high.maximum.bands[c.band + 3], 128, 6) << c.frequency;
        EXPECT_GE(high.maximum.bands[c.band], 84) << c.frequency;
        EXPECT_LE(high.maximum.bands[c.band], 134) << c.frequency;
        double overviewBand[3] = {0, 0, 0};
        for (const TriBandRms& p : overview.blocks) {
            for (int k = 0; k < 3; ++k)
                overviewBand[k] += p.bands[k];
        }
        EXPECT_GE(overviewBand[c.band] / (overviewBand[0] + overviewBand[1] + overviewBand[2]),
                  0.9);
        ASSERT_FALSE(o.progress.empty());
        EXPECT_DOUBLE_EQ(o.progress.back(), 1.0);
        EXPECT_TRUE(std::is_sorted(o.progress.begin(), o.progress.end()));
    }
}

TEST_F(AnalyzerThroughManager, BadInputEndsInErrorAndTheAnalyzerServesTheNextTrack)
{
    const QString good = writeWav(QStringLiteral("good"), qbtest::makeClicks(120.0, 12.0, 44100));
    qbtest::TempDir& d = dir;
    ASSERT_TRUE(d.writeFile(QStringLiteral("random.mp3"), QByteArray(20000, '\x5a')));
    ASSERT_TRUE(d.writeFile(QStringLiteral("empty.wav"), QByteArray()));
    // A FLAC file cut to a third of what its stream header announces.
    const QString flac = dir.filePath(QStringLiteral("whole.flac"));
    ASSERT_TRUE(encodeWithFfmpeg(good, flac));
    QFile whole(flac);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    ASSERT_TRUE(d.writeFile(QStringLiteral("truncated.flac"), whole.read(whole.size() / 3)));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.wav")));

    AnalysisOptions inverted;
    inverted.minimumTempo = 180;
    inverted.maximumTempo = 60;
    AnalysisOptions badFlag;
    badFlag.keyDetection = 7;
    struct Case
    {
        QString path;
        AnalysisOptions options;
    };
    const std::vector<Case> cases{
        {dir.filePath(QStringLiteral("random.mp3")), AnalysisOptions()},
        {dir.filePath(QStringLiteral("empty.wav")), AnalysisOptions()},
        {dir.filePath(QStringLiteral("truncated.flac")), AnalysisOptions()},
        {dir.filePath(QStringLiteral("folder.wav")), AnalysisOptions()},
        {dir.filePath(QStringLiteral("missing.wav")), AnalysisOptions()},
        {QStringLiteral("net://unit-2/Music/track.mp3"), AnalysisOptions()},
        {QString(), AnalysisOptions()},
        {good, inverted},
        {good, badFlag},
    };
    AnalyzerPool pool(1);
    for (const Case& c : cases) {
        const auto bad = pool.queue(c.path, c.options);
        const auto next = pool.queue(good);
        ASSERT_TRUE(AnalyzerPool::waitUntilEnded({bad, next})) << c.path.toStdString();
        EXPECT_TRUE(bad->failed) << c.path.toStdString();
        EXPECT_EQ(bad->error, AnalysisJob::AnalyzerError) << c.path.toStdString();
        EXPECT_TRUE(next->finished) << "after " << c.path.toStdString();
    }
    EXPECT_EQ(pool.manager().startedProcessCount(), 1);
}

TEST_F(AnalyzerThroughManager, StopMidRunIsAnsweredAtOnceAndTheAnalyzerCarriesOn)
{
    DrumTrack long_;
    long_.seconds = 420.0;
    long_.bpm = 126.0;
    const QString longTrack = writeWav(QStringLiteral("long"), qbtest::makeDrums(long_));
    const QString shortTrack =
        writeWav(QStringLiteral("short"), qbtest::makeClicks(120.0, 12.0, 44100));
    AnalyzerPool pool(1);
    const auto running = pool.queue(longTrack);
    ASSERT_TRUE(QTest::qWaitFor([&] { return running->started || running->ended(); }, 60000));
    ASSERT_FALSE(running->ended());
    QElapsedTimer clock;
    clock.start();
    pool.stop(longTrack);
    ASSERT_TRUE(AnalyzerPool::waitUntilEnded({running}, 60000));
    EXPECT_TRUE(running->stopped);
    // Answered between two decoded blocks; the margin is for a loaded test machine.
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_FALSE(running->grid);
    const auto next = pool.analyse({shortTrack}).front();
    EXPECT_TRUE(next->finished);
    EXPECT_NEAR(next->bpm, 120.0, 0.1);
    EXPECT_EQ(pool.manager().startedProcessCount(), 1);
}

} // namespace
