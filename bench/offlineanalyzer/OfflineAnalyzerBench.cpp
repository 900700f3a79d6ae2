// Throughput of one offline analysis (a whole 5-minute track: decoding with the player's
// readers, beats, key, loudness and waveforms) in WAV, FLAC and MP3, in multiples of real time on
// one core, with two analyses side by side on two cores; printed beside the reference tempo
// detector `aubio tempo` on the same file (its time and BPM, the _baseline) and the time of a
// plain decode by `ffmpeg -i F -f null -`.
#include "TrackAnalysis.h"

#include "network/files/zulFileFactory.h"
#include "testsupport/GeneratedMusic.h"
#include "testsupport/TempDir.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <thread>

namespace {

constexpr double kTrackSeconds = 300.0;
constexpr double kTrackBpm = 126.0;

// Discards everything an analysis produces.
class NullSink : public TrackAnalysisSink
{
public:
    void progress(float) override {}
    void beatData(const QByteArray&) override {}
    void trackData(const QByteArray&) override {}
    void overviewWave(const QByteArray&) override {}
    void highResolutionWave(const QByteArray&) override {}
    bool stopRequested() override { return false; }
};

// The 5-minute kick-and-hat track as WAV, FLAC and MP3, made once.
struct AnalyzerBenchFiles
{
    qbtest::TempDir dir;
    bool ok = true;

    AnalyzerBenchFiles()
    {
        qbtest::DrumTrack track;
        track.bpm = kTrackBpm;
        track.seconds = kTrackSeconds;
        ok = qbtest::WavFile::write(path("wav"), qbtest::makeDrums(track)) &&
             qbtest::encodeWithFfmpeg(path("wav"), path("flac")) &&
             qbtest::encodeWithFfmpeg(path("wav"), path("mp3"));
    }
    QString path(const char* suffix) const
    {
        return dir.filePath(QStringLiteral("track.") + QLatin1String(suffix));
    }
};

AnalyzerBenchFiles& benchFiles()
{
    static AnalyzerBenchFiles files;
    return files;
}

const char* const kSuffixes[] = {"wav", "flac", "mp3"};

bool pinToCpu(int cpu)
{
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(online > 0 ? int(cpu % online) : 0, &set);
    return sched_setaffinity(0, sizeof(set), &set) == 0;
}

double analyse(const QString& path, double* bpm)
{
    zulFileFactory files;
    AnalysisRequest request;
    request.path = path;
    TrackAnalysis analysis(request, files);
    NullSink sink;
    const bool ok = analysis.run(sink) == TrackAnalysis::Finished;
    if (bpm)
        *bpm = ok ? analysis.bpm() : 0.0;
    return ok ? double(analysis.decodedFrames()) / analysis.sampleRate() : 0.0;
}

// Runs a program to its end; its wall time in seconds and its standard output.
double runProgram(const QString& program, const QStringList& arguments, QByteArray* output)
{
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    if (!process.waitForFinished(600000) || process.exitCode() != 0)
        return -1.0;
    if (output)
        *output = process.readAllStandardOutput();
    return clock.elapsed() / 1000.0;
}

// The tempo `aubio tempo` prints ("<number> bpm"); 0 when there is none.
double aubioBpm(const QByteArray& output)
{
    for (const QByteArray& line : output.split('\n')) {
        const QByteArray text = line.trimmed();
        if (text.endsWith(" bpm"))
            return text.left(text.size() - 4).toDouble();
    }
    return 0.0;
}

void BM_OfflineAnalysis(benchmark::State& state)
{
    AnalyzerBenchFiles& files = benchFiles();
    if (!files.ok) {
        state.SkipWithError("the benchmark files could not be written");
        return;
    }
    const QString path = files.path(kSuffixes[state.range(0)]);
    pinToCpu(2);
    double seconds = 0.0, bpm = 0.0;
    for (auto _ : state)
        seconds += analyse(path, &bpm);
    state.SetLabel(kSuffixes[state.range(0)]);
    state.counters["bpm"] = bpm;
    state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
    const double decode =
        runProgram(QStringLiteral("ffmpeg"),
                   {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                    QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-f"),
                    QStringLiteral("null"), QStringLiteral("-")},
                   nullptr);
    state.counters["ffmpeg_decode_s"] = decode;
}
BENCHMARK(BM_OfflineAnalysis)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: `aubio tempo` on the same file.
void BM_OfflineAnalysis_baseline(benchmark::State& state)
{
    AnalyzerBenchFiles& files = benchFiles();
    if (!files.ok) {
        state.SkipWithError("the benchmark files could not be written");
        return;
    }
    const QString path = files.path(kSuffixes[state.range(0)]);
    QByteArray beats;
    double seconds = 0.0;
    for (auto _ : state) {
        if (runProgram(QStringLiteral("aubio"), {QStringLiteral("tempo"), path}, &beats) < 0) {
            state.SkipWithError("aubio tempo failed (aubio-tools installed?)");
            return;
        }
        seconds += kTrackSeconds;
    }
    state.SetLabel(kSuffixes[state.range(0)]);
    state.counters["bpm"] = aubioBpm(beats);
    state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OfflineAnalysis_baseline)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Two analyses at once, each pinned to its own core: both tracks' audio per wall second.
void BM_OfflineAnalysisTwoCores(benchmark::State& state)
{
    AnalyzerBenchFiles& files = benchFiles();
    if (!files.ok) {
        state.SkipWithError("the benchmark files could not be written");
        return;
    }
    const QString path = files.path("flac");
    double seconds = 0.0;
    for (auto _ : state) {
        double done[2] = {0.0, 0.0};
        std::thread second([&] {
            pinToCpu(3);
            done[1] = analyse(path, nullptr);
        });
        pinToCpu(2);
        done[0] = analyse(path, nullptr);
        second.join();
        seconds += done[0] + done[1];
    }
    state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OfflineAnalysisTwoCores)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
