// Measurements on recorded audio for tests that check what a player played: where a reference
// excerpt lies in a recording (normalised cross-correlation through an FFT), the strongest
// frequency in a band, level, and a linear-interpolation resampler to compare across rates and
// speeds. Plain functions; any thread.
#pragma once

#include <cstddef>
#include <vector>

namespace qbtest {

struct CorrelationMatch
{
    long lag = 0;             // offset of the pattern's start in the signal, in samples
    double correlation = 0.0; // normalised correlation there, -1..1
};

// The offset at which `pattern` matches `signal` best (pattern no longer than signal).
CorrelationMatch bestMatch(const std::vector<float>& signal, const std::vector<float>& pattern);

// The best match in `signal` of the excerpts of `recording` of `excerptLength` samples each: a
// block that a loaded test machine dropped (an xrun) spoils only the excerpts around it.
CorrelationMatch bestExcerptMatch(const std::vector<float>& signal,
                                  const std::vector<float>& recording, size_t excerptLength);

// The strongest frequency between `lowHz` and `highHz` (Hann window, interpolated peak).
double dominantFrequency(const std::vector<float>& samples, double sampleRate, double lowHz,
                         double highHz);

// The median of the strongest frequencies of the excerpts of `excerptLength` samples each: a
// block that a loaded test machine dropped (an xrun) bends only the excerpts around it.
double dominantExcerptFrequency(const std::vector<float>& samples, double sampleRate, double lowHz,
                                double highHz, size_t excerptLength);

// The frequency of a pure tone from the median of its periods (upward zero crossings, with
// hysteresis at a quarter of the peak, interpolated between samples): a block dropped or
// repeated by a loaded machine spoils only the few periods around it, however many there are as
// long as they are fewer than half. 0 when the samples hold fewer than two periods.
double medianCycleFrequency(const std::vector<float>& samples, double sampleRate);

double rms(const std::vector<float>& samples);

// `samples` played `speed` times as fast and converted from `fromRate` to `toRate`.
std::vector<float> resample(const std::vector<float>& samples, double fromRate, double toRate,
                            double speed = 1.0);

// Where clicks start in a recording: the first sample at or above 2 % of the loudest one after
// at least `quietSamples` samples below it.
std::vector<double> clickOnsets(const std::vector<float>& samples, size_t quietSamples = 1000);

// For each of the follower's onsets, its distance (samples, signed: later is positive) to the
// nearest onset of the leader; empty when either has fewer than `least` onsets.
std::vector<double> onsetOffsets(const std::vector<double>& leader,
                                 const std::vector<double>& follower, size_t least = 4);

// One channel of interleaved samples.
std::vector<float> channelOf(const std::vector<float>& interleaved, int channels, int channel);

} // namespace qbtest
