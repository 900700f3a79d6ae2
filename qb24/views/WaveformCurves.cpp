#include "views/WaveformCurves.h"

namespace {

using Curve = zulInOutCurves::NormExponentialLookUp<100>;

// A curve of a fixed shape k.
Curve fixed(float scale, float k)
{
    return Curve(scale, 0.0f, k, k, 0.0f);
}

// A curve whose shape is 0.05 + (exp(2.7 c) - 1) / (exp(2.7) - 1) x 49.95.
Curve controlled(float scale, float control)
{
    return Curve(scale, 2.7f, 0.05f, 50.0f, control);
}

} // namespace

WaveformCurves::WaveformCurves()
    : m_curves{fixed(1.1033162f, 1.373611f), controlled(1.2597953f, 0.214f),
               fixed(3.778331f, 3.8713293f), controlled(1.855026f, 0.046f)}
{}
