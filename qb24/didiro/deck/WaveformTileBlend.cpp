#include "didiro/deck/WaveformTileBlend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The row's threshold: 255 at the top row, about 0 at the centre, near 255 at the bottom.
unsigned rowThreshold(int n, int height)
{
    const float v = (float(n) * (1.0f / float(height)) - 0.5f) * 2.0f;
    return unsigned(std::fabs(v) * 255.0f);
}

// Byte k (0 low, 1 mid, 2 high) of a pixel word as it lies in memory.
inline unsigned bandByte(uint32_t word, int k)
{
    uint8_t bytes[4];
    std::memcpy(bytes, &word, 4);
    return bytes[k];
}

void blendPixel(uint8_t* pixel, unsigned threshold, uint32_t amplitude, uint32_t mix,
                const WaveformBandColors bands[3])
{
    unsigned col[3][4];
    unsigned a[3];
    for (int k = 0; k < 3; ++k) {
        const unsigned m = bandByte(mix, k);
        for (int ch = 0; ch < 4; ++ch)
            col[k][ch] = (((255u - m) * bands[k][ch]) >> 8) + ((m * bands[k][4 + ch]) >> 8);
        a[k] = threshold < bandByte(amplitude, k) ? col[k][3] : 0u;
    }
    const unsigned w2 = a[2];
    const unsigned w1 = (a[1] * (255u - a[2])) >> 8;
    const unsigned w0 = (std::min(255u, 256u + ((a[1] * a[2]) >> 8) - a[1] - a[2]) * a[0]) >> 8;
    unsigned rgba[4];
    for (int ch = 0; ch < 4; ++ch)
        rgba[ch] = ((w0 * col[0][ch]) >> 8) + ((w1 * col[1][ch]) >> 8) + ((w2 * col[2][ch]) >> 8);
    pixel[0] = uint8_t(rgba[2]);
    pixel[1] = uint8_t(rgba[1]);
    pixel[2] = uint8_t(rgba[0]);
    pixel[3] = uint8_t(rgba[3]);
}

#if defined(__SSE2__)
// Eight pixels of one row, in 16-bit lanes.
void blendEight(uint8_t* out, __m128i threshold, const uint32_t* amplitudes, const uint32_t* mixes,
                const WaveformBandColors bands[3])
{
    const __m128i all255 = _mm_set1_epi16(255);
    // Widen eight pixels' bytes: lanes of 16 bits, one register per byte index.
    auto bytesOf = [&](const uint32_t* words, int k) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + 4));
        const __m128i mask = _mm_set1_epi32(0xff);
        const __m128i l = _mm_and_si128(_mm_srli_epi32(lo, 8 * k), mask);
        const __m128i h = _mm_and_si128(_mm_srli_epi32(hi, 8 * k), mask);
        return _mm_packs_epi32(l, h);
    };
    __m128i col[3][4];
    __m128i a[3];
    for (int k = 0; k < 3; ++k) {
        const __m128i m = bytesOf(mixes, k);
        const __m128i inv = _mm_sub_epi16(all255, m);
        for (int ch = 0; ch < 4; ++ch) {
            const __m128i p = _mm_set1_epi16(bands[k][ch]);
            const __m128i q = _mm_set1_epi16(bands[k][4 + ch]);
            col[k][ch] = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(inv, p), 8),
                                       _mm_srli_epi16(_mm_mullo_epi16(m, q), 8));
        }
        const __m128i covered = _mm_cmplt_epi16(threshold, bytesOf(amplitudes, k));
        a[k] = _mm_and_si128(covered, col[k][3]);
    }
    const __m128i w2 = a[2];
    const __m128i w1 = _mm_srli_epi16(_mm_mullo_epi16(a[1], _mm_sub_epi16(all255, a[2])), 8);
    const __m128i rest = _mm_sub_epi16(
        _mm_add_epi16(_mm_set1_epi16(256), _mm_srli_epi16(_mm_mullo_epi16(a[1], a[2]), 8)),
        _mm_add_epi16(a[1], a[2]));
    const __m128i w0 = _mm_srli_epi16(_mm_mullo_epi16(_mm_min_epi16(all255, rest), a[0]), 8);
    __m128i rgba[4];
    for (int ch = 0; ch < 4; ++ch) {
        rgba[ch] = _mm_add_epi16(_mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(w0, col[0][ch]), 8),
                                               _mm_srli_epi16(_mm_mullo_epi16(w1, col[1][ch]), 8)),
                                 _mm_srli_epi16(_mm_mullo_epi16(w2, col[2][ch]), 8));
        // Byte wrap as the scalar store does.
        rgba[ch] = _mm_and_si128(rgba[ch], _mm_set1_epi16(0xff));
    }
    // Interleave into blue, green, red, alpha bytes.
    const __m128i bg = _mm_or_si128(rgba[2], _mm_slli_epi16(rgba[1], 8));
    const __m128i ra = _mm_or_si128(rgba[0], _mm_slli_epi16(rgba[3], 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(bg, ra));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi16(bg, ra));
}
#endif

} // namespace

void blendWaveformTileScalar(uint8_t* out, int bytesPerLine, const uint32_t* amplitudes,
                             const uint32_t* mixes, const WaveformBandColors bands[3], int width,
                             int height)
{
    if (!out || !amplitudes || !mixes || width <= 0 || height <= 0)
        return;
    for (int row = 0; row < height; ++row) {
        const unsigned c = rowThreshold(height - row, height);
        uint8_t* line = out + size_t(row) * size_t(bytesPerLine);
        for (int x = 0; x < width; ++x)
            blendPixel(line + 4 * x, c, amplitudes[x], mixes[x], bands);
    }
}

void blendWaveformTile(uint8_t* out, int bytesPerLine, const uint32_t* amplitudes,
                       const uint32_t* mixes, const WaveformBandColors bands[3], int width,
                       int height)
{
    if (!out || !amplitudes || !mixes || width <= 0 || height <= 0)
        return;
    for (int row = 0; row < height; ++row) {
        const unsigned c = rowThreshold(height - row, height);
        uint8_t* line = out + size_t(row) * size_t(bytesPerLine);
        int x = 0;
#if defined(__SSE2__)
        const __m128i threshold = _mm_set1_epi16(short(c));
        for (; x + 8 <= width; x += 8)
            blendEight(line + 4 * x, threshold, amplitudes + x, mixes + x, bands);
#endif
        for (; x < width; ++x)
            blendPixel(line + 4 * x, c, amplitudes[x], mixes[x], bands);
    }
}
