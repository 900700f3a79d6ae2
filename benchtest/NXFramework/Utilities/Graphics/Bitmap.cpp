#include "Utilities/Graphics/Bitmap.h"

namespace NX {

LBitmap::LBitmap(const juce::Image& image)
    : mImage(image), mArea(0, 0, image.getWidth(), image.getHeight())
{}

LBitmap::LBitmap(const juce::Image& image, const RectI& area) : mImage(image), mArea(area)
{
    mArea.Intersect(RectI(0, 0, image.getWidth(), image.getHeight()));
    if (mArea.width < 0 || mArea.height < 0)
        mArea = RectI();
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
