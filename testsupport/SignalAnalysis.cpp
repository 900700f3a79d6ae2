#include "testsupport/SignalAnalysis.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace qbtest {

namespace {

using Complex = std::complex<double>;

void fft(std::vector<Complex>& a, bool inverse)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = 2 * M_PI / double(len) * (inverse ? 1 : -1);
        const Complex step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            Complex w(1);
            for (size_t k = 0; k < len / 2; ++k) {
                const Complex u = a[i + k];
                const Complex v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
    if (inverse)
        for (Complex& x : a)
            x /= double(n);
}

size_t nextPowerOfTwo(size_t n)
{
    size_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

} // namespace

CorrelationMatch bestMatch(const std::vector<float>& signal, const std::vector<float>& pattern)
{
    CorrelationMatch match;
    const size_t m = pattern.size();
    if (m == 0 || signal.size() < m)
        return match;
    const size_t n = nextPowerOfTwo(signal.size() + m);
    std::vector<Complex> a(n), b(n);
    for (size_t i = 0; i < signal.size(); ++i)
        a[i] = signal[i];
    for (size_t i = 0; i < m; ++i)
        b[i] = pattern[i];
    fft(a, false);
    fft(b, false);
    for (size_t i = 0; i < n; ++i)
        a[i] *= std::conj(b[i]);
    fft(a, true);

    double patternEnergy = 0;
    for (float x : pattern)
        patternEnergy += double(x) * x;
    // Running energy of the signal window under the pattern.
    double window = 0;
    for (size_t i = 0; i < m; ++i)
        window += double(signal[i]) * signal[i];
    match.correlation = -2;
    for (size_t lag = 0; lag + m <= signal.size(); ++lag) {
        if (lag > 0)
            window += double(signal[lag + m - 1]) * signal[lag + m - 1] -
                      double(signal[lag - 1]) * signal[lag - 1];
        const double denominator = std::sqrt(std::max(window, 0.0) * patternEnergy);
        const double c = denominator > 1e-12 ? a[lag].real() / denominator : 0.0;
        if (c > match.correlation) {
            match.correlation = c;
            match.lag = long(lag);
        }
    }
    return match;
}

double dominantFrequency(const std::vector<float>& samples, double sampleRate, double lowHz,
                         double highHz)
{
    if (samples.size() < 16)
        return 0.0;
    // The whole excerpt under a Hann window, zero-padded to a power of two.
    const size_t n = samples.size();
    std::vector<Complex> a(nextPowerOfTwo(n));
    for (size_t i = 0; i < n; ++i)
        a[i] = samples[i] * (0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(n - 1)));
    fft(a, false);
    const double binHz = sampleRate / double(a.size());
    const size_t first = std::max<size_t>(1, size_t(lowHz / binHz));
    const size_t last = std::min(a.size() / 2 - 2, size_t(highHz / binHz) + 1);
    size_t peak = first;
    for (size_t k = first; k <= last; ++k)
        if (std::abs(a[k]) > std::abs(a[peak]))
            peak = k;
    const double l = std::log(std::abs(a[peak - 1]) + 1e-20);
    const double c = std::log(std::abs(a[peak]) + 1e-20);
    const double r = std::log(std::abs(a[peak + 1]) + 1e-20);
    const double denominator = l - 2 * c + r;
    const double offset = std::abs(denominator) > 1e-12 ? 0.5 * (l - r) / denominator : 0.0;
    return (double(peak) + offset) * binHz;
}

double dominantExcerptFrequency(const std::vector<float>& samples, double sampleRate, double lowHz,
                                double highHz, size_t excerptLength)
{
    if (excerptLength < 16 || samples.size() < excerptLength)
        return dominantFrequency(samples, sampleRate, lowHz, highHz);
    std::vector<double> frequencies;
    for (size_t start = 0; start + excerptLength <= samples.size(); start += excerptLength) {
        const std::vector<float> excerpt(samples.begin() + std::ptrdiff_t(start),
                                         samples.begin() + std::ptrdiff_t(start + excerptLength));
        frequencies.push_back(dominantFrequency(excerpt, sampleRate, lowHz, highHz));
    }
    std::sort(frequencies.begin(), frequencies.end());
    const size_t middle = frequencies.size() / 2;
    return frequencies.size() % 2 ? frequencies[middle]
                                  : 0.5 * (frequencies[middle - 1] + frequencies[middle]);
}

double medianCycleFrequency(const std::vector<float>& samples, double sampleRate)
{
    float peak = 0.0f;
    for (float x : samples)
        peak = std::max(peak, std::abs(x));
    if (peak <= 0.0f)
        return 0.0;
    const float threshold = 0.25f * peak;
    std::vector<double> crossings;
    bool armed = false;
    for (size_t i = 1; i < samples.size(); ++i) {
        if (samples[i] <= -threshold)
            armed = true;
        if (armed && samples[i - 1] < 0.0f && samples[i] >= 0.0f) {
            const double a = samples[i - 1];
            const double b = samples[i];
            crossings.push_back(double(i - 1) + a / (a - b));
            armed = false;
        }
    }
    if (crossings.size() < 3)
        return 0.0;
    std::vector<double> periods;
    periods.reserve(crossings.size() - 1);
    for (size_t i = 1; i < crossings.size(); ++i)
        periods.push_back(crossings[i] - crossings[i - 1]);
    std::sort(periods.begin(), periods.end());
    const size_t middle = periods.size() / 2;
    const double period =
        periods.size() % 2 ? periods[middle] : 0.5 * (periods[middle - 1] + periods[middle]);
    return sampleRate / period;
}

double rms(const std::vector<float>& samples)
{
    if (samples.empty())
        return 0.0;
    double sum = 0;
    for (float x : samples)
        sum += double(x) * x;
    return std::sqrt(sum / double(samples.size()));
}

std::vector<float> resample(const std::vector<float>& samples, double fromRate, double toRate,
                            double speed)
{
    std::vector<float> out;
    if (samples.size() < 2 || fromRate <= 0 || toRate <= 0 || speed <= 0)
        return out;
    const double step = fromRate * speed / toRate;
    out.reserve(size_t(double(samples.size()) / step) + 1);
    for (double position = 0; position + 1 < double(samples.size()); position += step) {
        const size_t i = size_t(position);
        const double f = position - double(i);
        out.push_back(float(samples[i] * (1 - f) + samples[i + 1] * f));
    }
    return out;
}

std::vector<float> channelOf(const std::vector<float>& interleaved, int channels, int channel)
{
    std::vector<float> out;
    if (channels <= 0 || channel < 0 || channel >= channels)
        return out;
    out.reserve(interleaved.size() / size_t(channels));
    for (size_t i = size_t(channel); i < interleaved.size(); i += size_t(channels))
        out.push_back(interleaved[i]);
    return out;
}

CorrelationMatch bestExcerptMatch(const std::vector<float>& signal,
                                  const std::vector<float>& recording, size_t excerptLength)
{
    CorrelationMatch best;
    if (excerptLength == 0)
        return best;
    for (size_t start = 0; start + excerptLength <= recording.size(); start += excerptLength) {
        const std::vector<float> excerpt(recording.begin() + long(start),
                                         recording.begin() + long(start + excerptLength));
        const CorrelationMatch match = bestMatch(signal, excerpt);
        if (match.correlation > best.correlation)
            best = match;
    }
    return best;
}

std::vector<double> clickOnsets(const std::vector<float>& samples, size_t quietSamples)
{
    float peak = 0.0f;
    for (float s : samples)
        peak = std::max(peak, std::abs(s));
    std::vector<double> onsets;
    if (peak <= 0.0f)
        return onsets;
    size_t quiet = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const bool loud = std::abs(samples[i]) >= 0.02f * peak;
        if (loud && quiet >= quietSamples)
            onsets.push_back(double(i));
        quiet = loud ? 0 : quiet + 1;
    }
    return onsets;
}

std::vector<double> onsetOffsets(const std::vector<double>& leader,
                                 const std::vector<double>& follower, size_t least)
{
    std::vector<double> offsets;
    if (leader.size() < least || follower.size() < least)
        return offsets;
    for (double onset : follower) {
        double best = 0.0;
        bool first = true;
        for (double other : leader) {
            if (first || std::abs(onset - other) < std::abs(best))
                best = onset - other;
            first = false;
        }
        offsets.push_back(best);
    }
    return offsets;
}

} // namespace qbtest
