// Biquad: one second-order IIR filter section (Butterworth low- or high-pass from the usual
// bilinear-transform formulas) with its state, for the analyzer's band splitting and onset
// weighting. A plain value used by one thread.
#pragma once

#include <algorithm>
#include <cmath>

struct Biquad
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;

    double run(double x)
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    static Biquad lowPass(double frequency, double sampleRate)
    {
        return make(frequency, sampleRate, false);
    }
    static Biquad highPass(double frequency, double sampleRate)
    {
        return make(frequency, sampleRate, true);
    }

private:
    static Biquad make(double frequency, double sampleRate, bool high)
    {
        const double w = 2.0 * M_PI * std::min(frequency, sampleRate * 0.45) / sampleRate;
        const double alpha = std::sin(w) / (2.0 * 0.7071067811865476);
        const double c = std::cos(w);
        const double a0 = 1.0 + alpha;
        Biquad q;
        q.b0 = (high ? (1.0 + c) : (1.0 - c)) / 2.0 / a0;
        q.b1 = (high ? -(1.0 + c) : (1.0 - c)) / a0;
        q.b2 = q.b0;
        q.a1 = -2.0 * c / a0;
        q.a2 = (1.0 - alpha) / a0;
        return q;
    }
};
