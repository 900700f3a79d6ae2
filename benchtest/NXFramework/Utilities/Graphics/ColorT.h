// ColorT: a colour as red, green, blue and alpha floats from 0 to 1, packed as 0xAARRGGBB where a
// pixel value is asked for. Plain value; any thread.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace NX {

struct ColorT
{
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 0.0f;

    ColorT() = default;
    ColorT(float r, float g, float b, float a = 1.0f) : red(r), green(g), blue(b), alpha(a) {}

    // Each channel times 255, rounded, clamped to 0..255: alpha in bits 24-31, red 16-23, green
    // 8-15, blue 0-7.
    uint32_t Pack() const
    {
        auto channel = [](float v) {
            const long c = std::lround(static_cast<double>(v) * 255.0);
            return static_cast<uint32_t>(std::min(255L, std::max(0L, c)));
        };
        return (channel(alpha) << 24) | (channel(red) << 16) | (channel(green) << 8) |
               channel(blue);
    }
    static ColorT Unpack(uint32_t argb)
    {
        return ColorT(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f,
                      (argb & 0xFF) / 255.0f, ((argb >> 24) & 0xFF) / 255.0f);
    }
    // The skin's colour text: an optional "0x" or "0X", then hexadecimal digits: 2 set alpha, 6 red,
    // green and blue (alpha kept), 8 all four (AARRGGBB). Null text, another length or a character
    // that is no digit leave the colour unchanged.
    void FromString(const char* text)
    {
        if (!text)
            return;
        if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
            text += 2;
        uint32_t value = 0;
        int digits = 0;
        for (; text[digits]; ++digits) {
            const char c = text[digits];
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return;
            if (digits >= 8)
                return;
            value = (value << 4) | static_cast<uint32_t>(digit);
        }
        if (digits == 2) {
            alpha = value / 255.0f;
        } else if (digits == 6 || digits == 8) {
            const float keptAlpha = alpha;
            *this = Unpack(value);
            if (digits == 6)
                alpha = keptAlpha;
        }
    }
    bool operator==(const ColorT& o) const
    {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
    }
};

// The pixel value that means "nothing here": white with alpha 0.
constexpr uint32_t kTransparentPixel = 0x00FFFFFF;

} // namespace NX
