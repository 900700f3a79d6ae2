// Rendering a 60-second loop of a FLAC track to a 24-bit WAV file with the track rendering job
// (decode, encode, write through the file layer), against ffmpeg converting the same 60 seconds
// of FLAC to 24-bit PCM WAV ("ffmpeg -i loop.flac -c:a pcm_s24le out.wav"), process start
// included. Both write into the same temporary folder.
#include "didiro/readers/zulAudioFormatReader.h"
#include "didiro/readers/zulFileFormats.h"
#include "library/trackdata/TrackRenderingJob.h"
#include "network/files/zulFileFactory.h"
#include "testsupport/FfmpegEncode.h"

#include "bench/BenchTrack.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include <memory>

namespace {

// The benchmark track as FLAC, made once.
const QString& loopFlac()
{
    static const QString path = [] {
        const QString flac = benchtrack::track().dir.filePath(QStringLiteral("loop.flac"));
        qbtest::ffmpegEncode(benchtrack::track().path, flac,
                             {QStringLiteral("-c:a"), QStringLiteral("flac")});
        return flac;
    }();
    return path;
}

void BM_RenderLoopToWav(benchmark::State& state)
{
    auto files = std::make_shared<zulFileFactory>();
    const QString out = benchtrack::track().dir.filePath(QStringLiteral("rendered.wav"));
    for (auto _ : state) {
        std::shared_ptr<zulAudioFormatReader> reader(
            zulFileFormats::createReader(*files, loopFlac()));
        TrackRenderingJob job(files, reader, out, 0.0,
                              double(benchtrack::kSeconds) * benchtrack::kRate);
        bool failed = false;
        QObject::connect(&job, &TrackRenderingJob::renderingError, [&failed] { failed = true; });
        job.render();
        if (failed) {
            state.SkipWithError("rendering failed");
            break;
        }
    }
    QFile::remove(out);
}
BENCHMARK(BM_RenderLoopToWav)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderLoopToWav_baseline(benchmark::State& state)
{
    const QString out = benchtrack::track().dir.filePath(QStringLiteral("ffmpeg.wav"));
    for (auto _ : state) {
        if (!qbtest::ffmpegEncode(loopFlac(), out,
                                  {QStringLiteral("-c:a"), QStringLiteral("pcm_s24le")})) {
            state.SkipWithError("ffmpeg failed");
            break;
        }
    }
    QFile::remove(out);
}
BENCHMARK(BM_RenderLoopToWav_baseline)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
