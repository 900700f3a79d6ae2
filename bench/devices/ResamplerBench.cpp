// The resampler of output upsampling against libswresample converting the same audio: two
// channels of a tone, planar floats, one block of output frames per iteration. Arguments: input
// rate, output rate, output frames per block (48 -> 96 kHz with 450 frames as the unit's stream
// runs; 44.1 -> 48 kHz with 256 frames). The resampler should be at least as fast.
#include "devices/Resampler.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kResamplerChannels = 2;

// A second of a two-channel tone at `rate`, read cyclically.
struct ResamplerToneInput
{
    explicit ResamplerToneInput(int rate) : length(std::size_t(rate))
    {
        for (int c = 0; c < kResamplerChannels; ++c) {
            channels[c].resize(length);
            for (std::size_t i = 0; i < length; ++i)
                channels[c][i] = float(
                    0.5 * std::sin(2.0 * M_PI * (440.0 + 110.0 * c) * double(i) / double(rate)));
        }
    }

    // Copies `frames` frames into `out` (one pointer per channel) and moves on.
    void read(float* const* out, unsigned int frames)
    {
        for (unsigned int done = 0; done < frames;) {
            const std::size_t piece = std::min<std::size_t>(frames - done, length - position);
            for (int c = 0; c < kResamplerChannels; ++c)
                std::memcpy(out[c] + done, channels[c].data() + position, piece * sizeof(float));
            done += unsigned(piece);
            position = (position + piece) % length;
        }
    }

    std::size_t length;
    std::size_t position = 0;
    std::vector<float> channels[kResamplerChannels];
};

void Resampler(benchmark::State& state)
{
    const int inRate = int(state.range(0));
    const int outRate = int(state.range(1));
    const unsigned int frames = unsigned(state.range(2));
    ResamplerToneInput input(inRate);
    zul::Resampler resampler(
        kResamplerChannels, kResamplerChannels, frames, float(inRate), float(outRate),
        [&input](float* const* positions, unsigned int wanted) { input.read(positions, wanted); },
        2);
    std::vector<float> left(frames), right(frames);
    float* outputs[] = {left.data(), right.data()};
    for (auto _ : state) {
        resampler.process(outputs);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * frames);
}

void Resampler_baseline(benchmark::State& state)
{
    const int inRate = int(state.range(0));
    const int outRate = int(state.range(1));
    const unsigned int frames = unsigned(state.range(2));
    ResamplerToneInput input(inRate);
    SwrContext* context = nullptr;
    AVChannelLayout layout = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&context, &layout, AV_SAMPLE_FMT_FLTP, outRate, &layout,
                            AV_SAMPLE_FMT_FLTP, inRate, 0, nullptr) < 0 ||
        swr_init(context) < 0) {
        state.SkipWithError("libswresample refused the conversion");
        swr_free(&context);
        return;
    }
    // The same input per block as the resampler takes: the exact share of the output block.
    const double ratio = double(inRate) / double(outRate);
    double owed = 0.0;
    std::vector<float> inLeft(frames + 2), inRight(frames + 2);
    float* inputs[] = {inLeft.data(), inRight.data()};
    std::vector<float> left(frames + 64), right(frames + 64);
    uint8_t* outputs[] = {reinterpret_cast<uint8_t*>(left.data()),
                          reinterpret_cast<uint8_t*>(right.data())};
    const uint8_t* in[] = {reinterpret_cast<const uint8_t*>(inLeft.data()),
                           reinterpret_cast<const uint8_t*>(inRight.data())};
    for (auto _ : state) {
        owed += double(frames) * ratio;
        const unsigned int take = unsigned(owed);
        owed -= take;
        input.read(inputs, take);
        const int produced = swr_convert(context, outputs, int(frames) + 64, in, int(take));
        benchmark::DoNotOptimize(produced);
        benchmark::DoNotOptimize(left.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * frames);
    swr_free(&context);
}

void rateArguments(benchmark::internal::Benchmark* bench)
{
    bench->Args({48000, 96000, 450})->Args({44100, 48000, 256});
}

BENCHMARK(Resampler)->Apply(rateArguments);
BENCHMARK(Resampler_baseline)->Apply(rateArguments);

} // namespace
