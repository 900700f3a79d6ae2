// Helpers of the mixer DSP tests: stereo blocks, sine generation, amplitude measurement on a
// rendered sine, and a stream description at a given rate and block size.
#pragma once

#include "didiro/yqStreamInfo.h"

#include <cmath>
#include <memory>
#include <vector>

namespace didirotest {

constexpr double kPi = 3.14159265358979323846;

// Two channels of n samples with their pointer array.
struct StereoBlock
{
    explicit StereoBlock(int frames, float value = 0.0f)
        : left(size_t(frames), value), right(size_t(frames), value)
    {
        pointers[0] = left.data();
        pointers[1] = right.data();
    }
    float** channels() { return pointers; }
    int frames() const { return int(left.size()); }
    void fill(float value)
    {
        std::fill(left.begin(), left.end(), value);
        std::fill(right.begin(), right.end(), value);
    }

    std::vector<float> left;
    std::vector<float> right;
    float* pointers[2];
};

inline std::unique_ptr<yqStreamInfo> makeStream(float rate, int blockSize)
{
    auto info = std::make_unique<yqStreamInfo>();
    info->setSampleRate(rate);
    info->setBlockSize(blockSize);
    return info;
}

// amplitude x sin(2 pi f (offset + i) / rate) into x[0..n).
inline void fillSine(float* x, int n, double amplitude, double frequency, double rate,
                     long long offset = 0)
{
    for (int i = 0; i < n; ++i)
        x[i] = float(amplitude * std::sin(2.0 * kPi * frequency * double(offset + i) / rate));
}

// The amplitude of the component at frequency over x[0..n) (least squares over whole periods
// is close enough when n spans many periods).
inline double amplitudeAt(const float* x, int n, double frequency, double rate)
{
    double s = 0.0;
    double c = 0.0;
    for (int i = 0; i < n; ++i) {
        const double phase = 2.0 * kPi * frequency * double(i) / rate;
        s += double(x[i]) * std::sin(phase);
        c += double(x[i]) * std::cos(phase);
    }
    return 2.0 * std::sqrt(s * s + c * c) / double(n);
}

// Number of samples of whole periods of frequency closest to wanted.
inline int wholePeriods(double frequency, double rate, int wanted)
{
    const double period = rate / frequency;
    const int periods = std::max(1, int(double(wanted) / period));
    return int(std::lround(double(periods) * period));
}

} // namespace didirotest
