#include "Utilities/Graphics/Bitmap.h"

#include "Include/Assert.h"

#include <cstring>

#include <map>
#include <memory>
#include <string>

namespace NX {

namespace bitmap_detail {

// False for a PNG whose header gives a side above the limit, so that it is never decoded; true
// for any other file (its decoded size is checked afterwards).
bool PngSizeFits(juce::InputStream& in)
{
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    uint8_t header[24] = {};
    if (in.read(header, sizeof header) != static_cast<int>(sizeof header) ||
        std::memcmp(header, signature, sizeof signature) != 0)
        return true;
    const auto big = [&header](int at) {
        return (uint32_t(header[at]) << 24) | (uint32_t(header[at + 1]) << 16) |
               (uint32_t(header[at + 2]) << 8) | uint32_t(header[at + 3]);
    };
    return big(16) <= uint32_t(LBitmap::kMaxImageSide) && big(20) <= uint32_t(LBitmap::kMaxImageSide);
}

} // namespace bitmap_detail

LBitmap::LBitmap(const juce::Image& image)
    : mImage(image), mArea(0, 0, image.getWidth(), image.getHeight())
{}

LBitmap::LBitmap(const juce::Image& image, const RectI& area) : mImage(image), mArea(area)
{
    mArea.Intersect(RectI(0, 0, image.getWidth(), image.getHeight()));
    if (mArea.width < 0 || mArea.height < 0)
        mArea = RectI();
}

RCPtr<LBitmap> LBitmap::LoadCached(const String& path)
{
    static std::map<std::string, juce::Image> decoded;
    const std::string key = path.GetString();
    auto it = decoded.find(key);
    if (it == decoded.end()) {
        const juce::File file(juce::String::fromUTF8(key.c_str()));
        juce::Image image;
        std::unique_ptr<juce::FileInputStream> in(file.existsAsFile() ? file.createInputStream()
                                                                      : nullptr);
        if (in && bitmap_detail::PngSizeFits(*in)) {
            in->setPosition(0);
            if (juce::ImageFileFormat* format = juce::ImageFileFormat::findImageFormatForStream(*in)) {
                in->setPosition(0);
                image = format->decodeImage(*in);
            }
        }
        if (!image.isValid() || image.getWidth() > kMaxImageSide ||
            image.getHeight() > kMaxImageSide) {
            ReportAssertion("Utilities/Graphics/Bitmap", 1032);
            return RCPtr<LBitmap>();
        }
        it = decoded.emplace(key, image.convertedToFormat(juce::Image::ARGB)).first;
    }
    return RCPtr<LBitmap>(new LBitmap(it->second));
}

RCPtr<LBitmap> LBitmap::LoadArea(const String& path, const RectI& area)
{
    const RCPtr<LBitmap> whole = LoadCached(path);
    if (!whole)
        return whole;
    if (area.width <= 0 || area.height <= 0 || area.x < 0 || area.y < 0 ||
        area.x > whole->GetWidth() - area.width || area.y > whole->GetHeight() - area.height) {
        ReportAssertion("Utilities/Graphics/Bitmap", 1047);
        return RCPtr<LBitmap>();
    }
    return RCPtr<LBitmap>(new LBitmap(whole->GetImage(), area));
}

RCPtr<LBitmap> LBitmap::CreateFilled(int width, int height, const ColorT& color)
{
    juce::Image image(juce::Image::ARGB, std::max(1, width), std::max(1, height), true);
    image.clear(image.getBounds(),
                juce::Colour::fromFloatRGBA(color.red, color.green, color.blue, color.alpha));
    return RCPtr<LBitmap>(new LBitmap(image));
}

ColorT LBitmap::GetPixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= mArea.width || y >= mArea.height || !mImage.isValid())
        return ColorT::Unpack(kTransparentPixel);
    const juce::Colour c = mImage.getPixelAt(mArea.x + x, mArea.y + y);
    return ColorT(c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha());
}

} // namespace NX
