// The scrolling waveform's tile colouring: from one row of per-pixel band amplitudes and one row of
// per-pixel colour mix factors (bytes 0, 1, 2 of each 32-bit pixel: low, mid and high band), draws
// each band as a bar symmetric about the tile's centre line, coloured between the band's height
// colour and its colour colour, high over mid over low, into a premultiplied ARGB32 image (pixels
// stored as blue, green, red, alpha bytes). The waveform view's tile renderer calls it on its
// render thread; the function keeps no state.
#pragma once

#include <cstdint>

// One band's colours: the height colour as red, green, blue, alpha, then the colour colour.
using WaveformBandColors = uint8_t[8];

// Eight pixels per step with vector operations, the rest of a row pixel by pixel; the result is
// bit for bit that of blendWaveformTileScalar. `bands` are the low, mid and high band's colours.
void blendWaveformTile(uint8_t* out, int bytesPerLine, const uint32_t* amplitudes,
                       const uint32_t* mixes, const WaveformBandColors bands[3], int width,
                       int height);
// The same, one pixel at a time.
void blendWaveformTileScalar(uint8_t* out, int bytesPerLine, const uint32_t* amplitudes,
                             const uint32_t* mixes, const WaveformBandColors bands[3], int width,
                             int height);
