#include "TempoEstimator.h"

#include <algorithm>
#include <cmath>

namespace tempodetail {

struct Line
{
    double intercept = 0.0;
    double slope = 0.0;
};

// Least squares of position against beat number.
Line fitLine(const std::vector<double>& numbers, const std::vector<double>& positions)
{
    const double n = double(numbers.size());
    double sx = 0.0, sy = 0.0;
    for (size_t i = 0; i < numbers.size(); ++i) {
        sx += numbers[i];
        sy += positions[i];
    }
    const double mx = sx / n, my = sy / n;
    double sxx = 0.0, sxy = 0.0;
    for (size_t i = 0; i < numbers.size(); ++i) {
        sxx += (numbers[i] - mx) * (numbers[i] - mx);
        sxy += (numbers[i] - mx) * (positions[i] - my);
    }
    Line line;
    line.slope = sxx > 0.0 ? sxy / sxx : 0.0;
    line.intercept = my - line.slope * mx;
    return line;
}

double mean(const std::vector<double>& values)
{
    double sum = 0.0;
    for (double v : values)
        sum += v;
    return values.empty() ? 0.0 : sum / double(values.size());
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The strongest onset value within a sixteenth of a beat around a frame position.
double onsetAt(const OnsetCurve& onsets, const std::vector<double>& v, double frame,
               double framesPerBeat)
{
    const double centre = (frame - onsets.offsetFrames) / onsets.hopFrames;
    const double reach = std::max(1.0, framesPerBeat / 16.0 / onsets.hopFrames);
    const long from = std::max(0L, long(std::floor(centre - reach)));
    const long to = std::min(long(v.size()) - 1, long(std::ceil(centre + reach)));
    double best = 0.0;
    for (long k = from; k <= to; ++k)
        best = std::max(best, v[size_t(k)]);
    return best;
}

TempoEstimate withPhase(double framesPerBeat, double anyBeat)
{
    TempoEstimate e;
    e.valid = framesPerBeat > 0.0 && std::isfinite(framesPerBeat) && std::isfinite(anyBeat);
    e.framesPerBeat = framesPerBeat;
    if (e.valid) {
        e.firstBeat = std::fmod(anyBeat, framesPerBeat);
        if (e.firstBeat < 0.0)
            e.firstBeat += framesPerBeat;
    }
    return e;
}

// Drum bodies between two beats this strong, relative to those on the beats, make the tempo
// double (a kick on every half beat, or the snares of a half-time reading between the kicks).
constexpr double kBetweenBeatsRatio = 0.9;
// Drum bodies on every other beat this weak, relative to the rest (cymbals only), make the
// tempo half. Breakbeats, whose snares are weaker than their kicks, stay above it.
constexpr double kAlternateBeatsRatio = 0.1;

} // namespace tempodetail

namespace TempoEstimator {

TempoEstimate fitBeats(const std::vector<double>& beats)
{
    using namespace tempodetail;
    if (beats.size() < 4)
        return TempoEstimate();
    std::vector<double> gaps;
    for (size_t i = 1; i < beats.size(); ++i)
        gaps.push_back(beats[i] - beats[i - 1]);
    const double period = median(gaps);
    if (!(period > 0.0))
        return TempoEstimate();
    // Number the beats by the whole periods between neighbours, so a missed or doubled beat
    // keeps the count and the median's rounding does not add up along the track.
    std::vector<double> numbers{0.0}, positions{beats.front()};
    for (size_t i = 1; i < beats.size(); ++i) {
        const double steps = std::round((beats[i] - beats[i - 1]) / period);
        if (steps < 1.0)
            continue;
        numbers.push_back(numbers.back() + steps);
        positions.push_back(beats[i]);
    }
    Line line = fitLine(numbers, positions);
    std::vector<double> keptNumbers, keptPositions;
    for (size_t i = 0; i < numbers.size(); ++i) {
        const double off = positions[i] - (line.intercept + line.slope * numbers[i]);
        if (std::abs(off) <= line.slope / 4.0) {
            keptNumbers.push_back(numbers[i]);
            keptPositions.push_back(positions[i]);
        }
    }
    if (keptNumbers.size() >= 4)
        line = fitLine(keptNumbers, keptPositions);
    return withPhase(line.slope, line.intercept);
}

TempoEstimate chooseOctave(const TempoEstimate& fitted, const OnsetCurve& onsets, double sampleRate,
                           double minimumBpm, double maximumBpm)
{
    using namespace tempodetail;
    if (!fitted.valid)
        return fitted;
    double period = fitted.framesPerBeat;
    double phase = fitted.firstBeat;
    const auto bpmOf = [sampleRate](double p) { return 60.0 * sampleRate / p; };
    if (onsets.values && !onsets.values->empty()) {
        const double lastFrame =
            double(onsets.values->size()) * onsets.hopFrames + onsets.offsetFrames;
        const std::vector<double>& bodies = onsets.bodyValues ? *onsets.bodyValues : *onsets.values;
        std::vector<double> on, between, even, odd;
        int n = 0;
        for (double beat = phase; beat + period < lastFrame; beat += period, ++n) {
            const double body = onsetAt(onsets, bodies, beat, period);
            on.push_back(body);
            (n % 2 == 0 ? even : odd).push_back(body);
            between.push_back(onsetAt(onsets, bodies, beat + period / 2.0, period));
        }
        const double onBeats = mean(on);
        const double evenBeats = mean(even);
        const double oddBeats = mean(odd);
        if (onBeats > 0.0 && mean(between) >= kBetweenBeatsRatio * onBeats &&
            bpmOf(period / 2.0) <= maximumBpm) {
            period /= 2.0;
        } else if (std::max(evenBeats, oddBeats) > 0.0 &&
                   std::min(evenBeats, oddBeats) <
                       kAlternateBeatsRatio * std::max(evenBeats, oddBeats) &&
                   bpmOf(period * 2.0) >= minimumBpm) {
            if (oddBeats > evenBeats)
                phase += period;
            period *= 2.0;
        }
    }
    while (bpmOf(period) > maximumBpm && bpmOf(period * 2.0) >= minimumBpm)
        period *= 2.0;
    while (bpmOf(period) < minimumBpm && bpmOf(period / 2.0) <= maximumBpm)
        period /= 2.0;
    return withPhase(period, phase);
}

zul::refptr<BeatGrid> makeGrid(const TempoEstimate& estimate, double sampleRate, double length)
{
    if (!estimate.valid || !(sampleRate > 0.0))
        return nullptr;
    const double p = estimate.framesPerBeat;
    // Beat 0 on the first beat, beat -4 a bar before it; setConstantTempo keeps beat 0 where it
    // is, aligns the first anchor and trims the grid to the length.
    BeatAnchorCollection::Anchors anchors{BeatAnchor{estimate.firstBeat - 4.0 * p, -4, 4, 0},
                                          BeatAnchor{estimate.firstBeat, 0, 0, 0}};
    BeatAnchorCollection collection(anchors);
    collection.setConstantTempo(60.0 * sampleRate / p, std::max(length, 1.0), sampleRate);
    collection.storeAnchorsAsAnalyzed();
    return zul::make_ref<BeatGrid>(collection, sampleRate, length, true);
}

} // namespace TempoEstimator
