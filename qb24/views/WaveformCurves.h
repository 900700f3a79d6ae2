// WaveformCurves: the four tone curves that shape the mid and high bands of the scrolling
// waveform's texture rows (curves 0 and 1 the height row's green and red, 2 and 3 the colour
// row's). Built with each waveform item; read on the render thread.
#pragma once

#include "didiro/deckparts/zulInOutCurves.h"

#include <array>

class WaveformCurves
{
public:
    WaveformCurves();

    // Curve `index` at x: its table entry at trunc(x x 99), the index held to 0..99.
    float value(int index, float x) const { return m_curves[size_t(index)].value(x); }

private:
    mutable std::array<zulInOutCurves::NormExponentialLookUp<100>, 4> m_curves;
};
