// BiquadSection and BiquadHistory: one second-order filter section in direct form I, as the
// mixer's equalizers and filters use it: y = b0 x + b1 x1 + b2 x2 + a1 y1 + a2 y2, where a1 and
// a2 are the negated feedback coefficients of the usual form (a0 normalised to 1). A history
// belongs to one channel of one audio thread.
#pragma once

struct BiquadSection
{
    float b0 = 1.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
};

struct BiquadHistory
{
    float x1 = 0.0f;
    float x2 = 0.0f;
    float y1 = 0.0f;
    float y2 = 0.0f;

    float process(const BiquadSection& s, float x)
    {
        const float y = s.b0 * x + s.b1 * x1 + s.b2 * x2 + s.a1 * y1 + s.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
    void reset() { x1 = x2 = y1 = y2 = 0.0f; }
};
