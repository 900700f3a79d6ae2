// The waveform tile colouring: the vector path against the pixel-by-pixel form on generated rows
// of every width around the eight-pixel step, and the bars' geometry, layering and colour mix read
// back from a real premultiplied ARGB32 QImage.
#include "didiro/deck/WaveformTileBlend.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstring>
#include <random>
#include <vector>

namespace {

uint32_t word(unsigned low, unsigned mid, unsigned high)
{
    const uint8_t bytes[4] = {uint8_t(low), uint8_t(mid), uint8_t(high), 0};
    uint32_t w;
    std::memcpy(&w, bytes, 4);
    return w;
}

// Height colours: opaque red, green, blue; colour colours: opaque white.
const WaveformBandColors kBands[3] = {{255, 0, 0, 255, 255, 255, 255, 255},
                                      {0, 255, 0, 255, 255, 255, 255, 255},
                                      {0, 0, 255, 255, 255, 255, 255, 255}};

QImage render(const std::vector<uint32_t>& amplitudes, const std::vector<uint32_t>& mixes,
              int height)
{
    QImage image(int(amplitudes.size()), height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    blendWaveformTile(image.bits(), image.bytesPerLine(), amplitudes.data(), mixes.data(), kBands,
                      int(amplitudes.size()), height);
    return image;
}

// The stored premultiplied pixel as 0xAARRGGBB (QImage::pixel would unpremultiply it).
QRgb raw(const QImage& image, int x, int y)
{
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
}

} // namespace

TEST(WaveformTileBlend, TheVectorPathIsBitExactWithThePixelByPixelForm)
{
    std::mt19937 random(2024);
    std::uniform_int_distribution<unsigned> byte(0, 255);
    for (int width : {1, 7, 8, 9, 15, 16, 17, 24, 61}) {
        for (int height : {1, 2, 3, 30, 31}) {
            std::vector<uint32_t> amplitudes(static_cast<size_t>(width));
            std::vector<uint32_t> mixes(static_cast<size_t>(width));
            for (int x = 0; x < width; ++x) {
                amplitudes[size_t(x)] = word(byte(random), byte(random), byte(random));
                mixes[size_t(x)] = word(byte(random), byte(random), byte(random));
            }
            WaveformBandColors bands[3];
            for (auto& band : bands)
                for (uint8_t& b : band)
                    b = uint8_t(byte(random));
            const int stride = width * 4 + 12;
            std::vector<uint8_t> vector(size_t(stride * height), 0xAB);
            std::vector<uint8_t> scalar(size_t(stride * height), 0xAB);
            blendWaveformTile(vector.data(), stride, amplitudes.data(), mixes.data(), bands, width,
                              height);
            blendWaveformTileScalar(scalar.data(), stride, amplitudes.data(), mixes.data(), bands,
                                    width, height);
            ASSERT_EQ(vector, scalar) << width << " x " << height;
        }
    }
}

TEST(WaveformTileBlend, BarsAreSymmetricLayeredAndMixedBetweenTheirTwoColours)
{
    const int height = 9;
    // Pixel 0: nothing; 1: the low band at full height; 2: all bands at full height; 3: the low
    // band at 100 only; 4: the high band mixed fully to its colour colour.
    const std::vector<uint32_t> amplitudes = {word(0, 0, 0), word(255, 0, 0), word(255, 255, 255),
                                              word(100, 0, 0), word(0, 0, 255)};
    const std::vector<uint32_t> mixes = {0, 0, 0, 0, word(0, 0, 255)};
    const QImage image = render(amplitudes, mixes, height);

    for (int y = 0; y < height; ++y) {
        EXPECT_EQ(raw(image, 0, y), 0u) << "amplitude 0 is never drawn, row " << y;
        // Below the top row (threshold 255), row y mirrors row height - y: thresholds 198, 141,
        // 85, 28, 28, 85, 141, 198.
        for (int x = 0; y > 0 && x < int(amplitudes.size()); ++x)
            EXPECT_EQ(raw(image, x, y), raw(image, x, height - y)) << x << ", " << y;
    }
    // Amplitude 255 covers every row whose threshold is below 255: all but the top row.
    EXPECT_EQ(raw(image, 1, 0), 0u);
    // Mix 0: the height colour, slightly darkened by the scaling (255 x 255 >> 8 = 254, then
    // weighted by the coverage 253: 251).
    EXPECT_EQ(raw(image, 1, 4), qRgba(251, 0, 0, 251));
    // All three bands opaque: only the high band shows (weight 254: 252).
    EXPECT_EQ(raw(image, 2, 4), qRgba(0, 0, 252, 252));
    // Amplitude 100 covers only the rows near the centre (thresholds 85 and 28).
    EXPECT_EQ(raw(image, 3, 4), qRgba(251, 0, 0, 251));
    EXPECT_EQ(raw(image, 3, 3), qRgba(251, 0, 0, 251));
    EXPECT_EQ(raw(image, 3, 2), 0u);
    // Mix 255: the colour colour (white), as the top band.
    EXPECT_EQ(raw(image, 4, 4), qRgba(252, 252, 252, 252));
}
