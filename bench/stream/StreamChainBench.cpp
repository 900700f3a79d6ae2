// One deck's reader chain per 256-frame block at 48 kHz with key lock at speed 1.25: the beat
// reader asked for each frame, through the time-stretching fader and its Rubber Band stretcher,
// over the streaming buffer of a decoded track file. The baseline is Rubber Band's own process()
// and retrieve() with the same options on the same audio, block by block.
#include "didiro/stream/BeatAudioReader.h"
#include "didiro/stream/DirectAccessSource.h"
#include "didiro/stream/ElastiqueFader.h"
#include "didiro/stream/ElastiqueReader.h"

#include "didiro/readers/zulFileFormats.h"
#include "network/files/zulFileFactory.h"

#include "bench/BenchTrack.h"
#include "testsupport/TempDir.h"
#include "testsupport/WavFile.h"

#include "didiro/stream/RubberBandStretcherKit.h"

#include <rubberband/RubberBandStretcher.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using namespace benchtrack;

namespace {

void BM_StreamChainKeyLock(benchmark::State& state)
{
    auto factory = std::make_shared<zulFileFactory>();
    TrackDeckDirectAccessSource source(zulFileFormats::createReader(*factory, track().path));
    for (int64_t frame = 0; frame < source.lengthInFrames(); frame += 44100) {
        while (!source.isAvailable(frame))
            std::this_thread::yield();
    }
    ElastiqueSampleProvider* face = &source;
    auto fader = std::make_shared<ElastiqueFader>(face, std::make_unique<ElastiqueReader>(face, 2));
    BeatAudioReader reader(&source,
                           BeatGrid::createForTrack(kRate, double(source.lengthInFrames())), fader);
    reader.setSampleRate(double(kRate));
    reader.setMuted(false);
    fader->requestedSpeed = kSpeed;
    fader->switchToStretched = true;

    const double framesPerBeat = 60.0 / 120.0 * kRate;
    const double step = kSpeed / framesPerBeat;
    const double start = 2.0;
    const double wrap = (kSeconds - 5) * kRate / framesPerBeat;
    double beat = start;
    float out[kBlock][2];
    for (int i = 0; i < kRate; ++i, beat += step)
        reader.readFrame(beat, 2, out[0]);
    for (auto _ : state) {
        for (int i = 0; i < kBlock; ++i, beat += step)
            reader.readFrame(beat, 2, out[i]);
        benchmark::DoNotOptimize(out);
        if (beat > wrap)
            beat = start;
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_StreamChainKeyLock)->Unit(benchmark::kMicrosecond);

void BM_StreamChainKeyLock_baseline(benchmark::State& state)
{
    using RB = RubberBand::RubberBandStretcher;
    RB stretcher(kRate, 2, RubberBandStretcherKit::engineOptions(), 1.0 / kSpeed, 1.0);
    stretcher.setMaxProcessSize(4096);
    const qbtest::WavData& data = track().data;
    const int64_t frames = data.frames();
    std::vector<float> left(static_cast<size_t>(frames));
    std::vector<float> right(static_cast<size_t>(frames));
    for (int64_t i = 0; i < frames; ++i) {
        left[size_t(i)] = data.samples[size_t(2 * i)];
        right[size_t(i)] = data.samples[size_t(2 * i + 1)];
    }
    std::vector<float> outLeft(static_cast<size_t>(kBlock));
    std::vector<float> outRight(static_cast<size_t>(kBlock));
    float* output[2] = {outLeft.data(), outRight.data()};
    int64_t position = 2 * kRate;
    auto block = [&] {
        while (stretcher.available() < kBlock) {
            const int64_t n = std::min<int64_t>(int64_t(stretcher.getSamplesRequired()), 4096);
            if (position + std::max<int64_t>(n, 1) >= frames - kRate)
                position = 2 * kRate;
            const float* input[2] = {left.data() + position, right.data() + position};
            stretcher.process(input, size_t(std::max<int64_t>(n, 1)), false);
            position += std::max<int64_t>(n, 1);
        }
        stretcher.retrieve(output, kBlock);
    };
    for (int i = 0; i < kRate / kBlock; ++i)
        block();
    for (auto _ : state) {
        block();
        benchmark::DoNotOptimize(outLeft.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_StreamChainKeyLock_baseline)->Unit(benchmark::kMicrosecond);

} // namespace
