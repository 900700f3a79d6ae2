// The options of the key-lock stretcher weighed by cost and by sound. Each option set drives one
// Rubber Band stretcher (real-time, faster engine, no threads) block by block, 256 frames at
// 48 kHz, at speed 1.25 with the pitch kept:
// - "us_per_block": the mean time of a block on the benchmark track ("_shifted": with the key
//   two semitones up);
// - "cents_keylock": pitch error of a key-locked 440 Hz sine (cents, absolute);
// - "cents_shift": pitch error of the same sine shifted up two semitones;
// - "cents_after_switch": pitch error of the sine after its pitch changed from 1.0 to one
//   semitone up while it played;
// - "switch_glitch": the largest sample-to-sample step of the sine within 50 ms of a pitch change
//   from 1.0 to one semitone up, over the largest step elsewhere (1 = no glitch);
// - "smear_ms": median time that a stretched click stays above a tenth of its peak;
// - "switch_offset_ms": how far clicks move in time across a pitch change (the beat position the
//   deck reports would be off by as much);
// - "stereo_error_db": level of R - 0.5 L against L for a source panned to L:R = 2:1;
// - "wide_lag_error" (median, and "_max"): how far, in samples, the lag of R behind L strays from
//   the 12 samples of a source made wide by a delay, in 0.1 s excerpts; "wide_correlation": how
//   alike the channels stay at that lag (the image kept when the channels go together).
// The option set the player uses is "player"; the others leave out the high-consistency pitch
// method, the channels together, or both.
#include "bench/BenchTrack.h"
#include "didiro/stream/RubberBandStretcherKit.h"
#include "testsupport/SignalAnalysis.h"

#include <rubberband/RubberBandStretcher.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

using namespace benchtrack;

namespace {

using RB = RubberBand::RubberBandStretcher;

constexpr RB::Options kBase =
    RB::OptionProcessRealTime | RB::OptionEngineFaster | RB::OptionThreadingNever;

struct OptionSet
{
    const char* name;
    RB::Options options;
};

const OptionSet kSets[] = {
    {"player", RB::Options(RubberBandStretcherKit::engineOptions())},
    {"no_high_consistency", kBase | RB::OptionChannelsTogether},
    {"no_channels_together", kBase | RB::OptionPitchHighConsistency},
    {"defaults", kBase},
};

constexpr double kTimeRatio = 1.0 / kSpeed;

// Stretches planar stereo input block by block; `pitchAt(frame)` gives the pitch scale for the
// output block starting at that output frame.
template <class PitchAt>
std::vector<std::vector<float>> stretch(RB::Options options, const std::vector<float>& left,
                                        const std::vector<float>& right, PitchAt pitchAt)
{
    // Made neutral and then set, as the deck makes its stretcher before it knows the factors.
    RB stretcher(kRate, 2, options, 1.0, 1.0);
    stretcher.setMaxProcessSize(4096);
    stretcher.setTimeRatio(kTimeRatio);
    stretcher.setPitchScale(pitchAt(0));
    const int64_t frames = int64_t(left.size());
    std::vector<std::vector<float>> out(2);
    std::vector<float> blockLeft(kBlock), blockRight(kBlock);
    float* output[2] = {blockLeft.data(), blockRight.data()};
    int64_t position = 0;
    int64_t produced = 0;
    while (true) {
        const double pitch = pitchAt(produced);
        if (pitch != stretcher.getPitchScale())
            stretcher.setPitchScale(pitch);
        while (stretcher.available() < kBlock) {
            const int64_t n = std::max<int64_t>(
                std::min<int64_t>(int64_t(stretcher.getSamplesRequired()), 4096), 1);
            if (position + n > frames)
                return out;
            const float* input[2] = {left.data() + position, right.data() + position};
            stretcher.process(input, size_t(n), false);
            position += n;
        }
        stretcher.retrieve(output, kBlock);
        out[0].insert(out[0].end(), blockLeft.begin(), blockLeft.end());
        out[1].insert(out[1].end(), blockRight.begin(), blockRight.end());
        produced += kBlock;
    }
}

std::vector<float> sine(double hz, int64_t frames, float amplitude = 0.5f)
{
    std::vector<float> s(static_cast<size_t>(frames), 0.0f);
    for (int64_t i = 0; i < frames; ++i)
        s[size_t(i)] = amplitude * float(std::sin(2.0 * M_PI * hz * double(i) / kRate));
    return s;
}

std::vector<float> tail(const std::vector<float>& s, size_t skip)
{
    return std::vector<float>(s.begin() + long(std::min(skip, s.size())), s.end());
}

double centsOff(double measured, double expected)
{
    return std::fabs(1200.0 * std::log2(measured / expected));
}

double largestStep(const std::vector<float>& s, size_t from, size_t to)
{
    double largest = 0.0;
    for (size_t i = std::max<size_t>(from, 1); i < std::min(to, s.size()); ++i)
        largest = std::max(largest, double(std::fabs(s[i] - s[i - 1])));
    return largest;
}

// The sound measures of one option set.
void measureSound(benchmark::State& state, RB::Options options)
{
    const int64_t frames = 10 * kRate;
    const auto tone = sine(440.0, frames);
    const auto constant = [](double p) { return [p](int64_t) { return p; }; };

    const auto locked = stretch(options, tone, tone, constant(1.0));
    state.counters["cents_keylock"] =
        centsOff(qbtest::medianCycleFrequency(tail(locked[0], kRate), kRate), 440.0);
    const double up2 = std::pow(2.0, 2.0 / 12.0);
    const auto shifted = stretch(options, tone, tone, constant(up2));
    state.counters["cents_shift"] =
        centsOff(qbtest::medianCycleFrequency(tail(shifted[0], kRate), kRate), 440.0 * up2);

    const int64_t change = 4 * kRate;
    const double up1 = std::pow(2.0, 1.0 / 12.0);
    const auto switched =
        stretch(options, tone, tone, [&](int64_t at) { return at < change ? 1.0 : up1; });
    const size_t window = size_t(kRate / 20);
    const double near = largestStep(switched[0], size_t(change) - window, size_t(change) + window);
    const double elsewhere =
        std::max(largestStep(switched[0], size_t(kRate), size_t(change) - window),
                 largestStep(switched[0], size_t(change) + window, switched[0].size()));
    state.counters["switch_glitch"] = elsewhere > 0.0 ? near / elsewhere : 0.0;
    state.counters["cents_after_switch"] = centsOff(
        qbtest::medianCycleFrequency(tail(switched[0], size_t(change) + size_t(kRate / 2)), kRate),
        440.0 * up1);

    // Clicks every half second.
    std::vector<float> clicks(static_cast<size_t>(frames), 0.0f);
    for (int64_t i = kRate; i < frames - kRate; i += kRate / 2)
        clicks[size_t(i)] = 0.9f;
    // Where each click comes out against where it belongs (its input time at the speed), in
    // samples: "smear_ms" from the clicks of a steady pitch, "switch_offset_ms" how far the clicks
    // after a change of pitch (1.0 to one semitone up, at 4 s) move against those before it.
    struct Click
    {
        double width;
        double offset;
    };
    auto measureClicks = [&](const std::vector<float>& c) {
        std::vector<Click> found;
        const size_t reach = size_t(kRate / 10);
        for (int64_t in = kRate; in < frames - kRate; in += kRate / 2) {
            const size_t expected = size_t(double(in) * kTimeRatio);
            if (expected + 2 * reach >= c.size())
                break;
            const size_t from = expected - reach;
            const auto peakAt =
                std::max_element(c.begin() + long(from), c.begin() + long(expected + 2 * reach),
                                 [](float a, float b) { return std::fabs(a) < std::fabs(b); });
            const double peak = std::fabs(*peakAt);
            const size_t p = size_t(peakAt - c.begin());
            size_t first = p, last = p;
            for (size_t i = p - std::min(p, reach); i < std::min(c.size(), p + reach); ++i) {
                if (std::fabs(c[i]) > 0.1 * peak) {
                    first = std::min(first, i);
                    last = std::max(last, i);
                }
            }
            found.push_back({1000.0 * double(last - first) / kRate, double(p) - double(expected)});
        }
        return found;
    };
    auto median = [](std::vector<double> v) {
        if (v.empty())
            return 0.0;
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    {
        std::vector<double> widths;
        for (const Click& click : measureClicks(stretch(options, clicks, clicks, constant(1.0))[0]))
            widths.push_back(click.width);
        state.counters["smear_ms"] = median(widths);
        const int64_t changeAt = int64_t(4.0 * kRate * kTimeRatio);
        const auto switchedClicks =
            stretch(options, clicks, clicks, [&](int64_t at) { return at < changeAt ? 1.0 : up1; });
        std::vector<double> before, after;
        int64_t in = kRate;
        for (const Click& click : measureClicks(switchedClicks[0])) {
            (double(in) * kTimeRatio < double(changeAt) ? before : after).push_back(click.offset);
            in += kRate / 2;
        }
        state.counters["switch_offset_ms"] = 1000.0 * (median(after) - median(before)) / kRate;
    }

    // A source panned 2:1 to the left: R - 0.5 L measures how much the image moved.
    const auto noiseLike = [&] {
        std::vector<float> s{};
        s.resize(size_t(frames));
        uint32_t seed = 12345;
        float lowPassed = 0.0f;
        for (auto& v : s) {
            seed = seed * 1664525u + 1013904223u;
            lowPassed += 0.2f * ((float(seed >> 8) / float(1 << 24)) - 0.5f - lowPassed);
            v = lowPassed;
        }
        return s;
    }();
    std::vector<float> half(noiseLike);
    for (auto& v : half)
        v *= 0.5f;
    const auto panned = stretch(options, noiseLike, half, constant(1.0));
    std::vector<float> difference(panned[0].size());
    for (size_t i = 0; i < difference.size(); ++i)
        difference[i] = panned[1][i] - 0.5f * panned[0][i];
    const double l = qbtest::rms(tail(panned[0], kRate));
    const double d = qbtest::rms(tail(difference, kRate));
    state.counters["stereo_error_db"] = l > 0.0 && d > 0.0 ? 20.0 * std::log10(d / l) : -200.0;

    // A wide source: R is L 0.25 ms late. In excerpts of 0.1 s, the lag of R behind L (found by
    // cross-correlation) should stay 12 samples and the channels stay as alike as they came in.
    constexpr int kDelay = 12;
    std::vector<float> late(noiseLike.size(), 0.0f);
    std::copy(noiseLike.begin(), noiseLike.end() - kDelay, late.begin() + kDelay);
    const auto wide = stretch(options, noiseLike, late, constant(1.0));
    std::vector<double> lagErrors, correlations;
    const size_t excerpt = size_t(kRate / 10);
    for (size_t at = size_t(kRate); at + excerpt + 64 < wide[0].size(); at += excerpt) {
        const std::vector<float> l0(wide[0].begin() + long(at),
                                    wide[0].begin() + long(at + excerpt));
        const std::vector<float> r0(wide[1].begin() + long(at - 32),
                                    wide[1].begin() + long(at + excerpt + 32));
        const auto match = qbtest::bestMatch(r0, l0);
        lagErrors.push_back(std::fabs(double(match.lag - 32) - kDelay));
        correlations.push_back(match.correlation);
    }
    if (!lagErrors.empty()) {
        state.counters["wide_lag_error"] = median(lagErrors);
        state.counters["wide_lag_error_max"] =
            *std::max_element(lagErrors.begin(), lagErrors.end());
        state.counters["wide_correlation"] = median(correlations);
    }
}

void BM_StretcherOptions(benchmark::State& state)
{
    const OptionSet& set = kSets[state.range(0)];
    state.SetLabel(set.name);
    const qbtest::WavData& data = track().data;
    const int64_t frames = data.frames();
    std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    for (int64_t i = 0; i < frames; ++i) {
        left[size_t(i)] = data.samples[size_t(2 * i)];
        right[size_t(i)] = data.samples[size_t(2 * i + 1)];
    }
    RB stretcher(kRate, 2, set.options, kTimeRatio, 1.0);
    stretcher.setMaxProcessSize(4096);
    std::vector<float> outLeft(kBlock), outRight(kBlock);
    float* output[2] = {outLeft.data(), outRight.data()};
    int64_t position = 0;
    auto block = [&] {
        while (stretcher.available() < kBlock) {
            const int64_t n = std::max<int64_t>(
                std::min<int64_t>(int64_t(stretcher.getSamplesRequired()), 4096), 1);
            if (position + n >= frames)
                position = 0;
            const float* input[2] = {left.data() + position, right.data() + position};
            stretcher.process(input, size_t(n), false);
            position += n;
        }
        stretcher.retrieve(output, kBlock);
    };
    for (int i = 0; i < kRate / kBlock; ++i)
        block();
    double total = 0.0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        block();
        benchmark::DoNotOptimize(outLeft.data());
        total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin)
                     .count();
    }
    state.counters["us_per_block"] = total / double(std::max<int64_t>(state.iterations(), 1));
    // The same with the key shifted two semitones, where every option set resamples.
    stretcher.setPitchScale(std::pow(2.0, 2.0 / 12.0));
    for (int i = 0; i < kRate / kBlock; ++i)
        block();
    constexpr int kShiftedBlocks = 4000;
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < kShiftedBlocks; ++i) {
        block();
        benchmark::DoNotOptimize(outLeft.data());
    }
    state.counters["us_per_block_shifted"] =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin)
            .count() /
        kShiftedBlocks;
    measureSound(state, set.options); // after the timed loop: not part of the block time
}
BENCHMARK(BM_StretcherOptions)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

} // namespace
