#include "ControlBase/VisualPart.h"

#include "ControlBase/VisualPartDescriptor.h"
#include "Include/Assert.h"
#include "Include/Exception.h"
#include "Renderer/Renderer.h"
#include "Utilities/Computation/MathUtils.h"

#include <cmath>

namespace NX {

namespace visual_part {

const char* const kVisualPartUnit = "ControlBase/VisualPart";

// A floor that takes values within a relative 2^-23 below an integer as that integer.
int FloorTolerant(float v)
{
    return static_cast<int>(std::floor(v + std::fabs(v) * 1.1920929e-7f));
}

juce::Colour ToJuce(const ColorT& c, float opacity)
{
    return juce::Colour::fromFloatRGBA(c.red, c.green, c.blue, c.alpha * opacity);
}

// The bitmap of a part whose fill is a gradient, or that tints a bitmap or a colouriser's mask.
RCPtr<LBitmap> Colorize(const LFillDescription& fill, int width, int height,
                        const RCPtr<LBitmap>& bitmap, float opacity,
                        const RCPtr<LColorizer>& colorizer)
{
    const RCPtr<LBitmap> source = bitmap ? bitmap : (colorizer ? colorizer->GetMask() : nullptr);
    const int w = std::max(1, source ? source->GetWidth() : width);
    const int h = std::max(1, source ? source->GetHeight() : height);
    juce::Image image(juce::Image::ARGB, w, h, true);
    if (source) {
        // The source's alpha shaped by the colour's alpha and the opacity, in the fill colour.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const ColorT p = source->GetPixel(x, y);
                ColorT tinted = fill.color;
                tinted.alpha = p.alpha * fill.color.alpha;
                image.setPixelAt(x, y, ToJuce(tinted, opacity));
            }
        return RCPtr<LBitmap>(new LBitmap(image));
    }
    juce::Graphics g(image);
    if (fill.fillType == LFillDescription::kSolid) {
        g.fillAll(ToJuce(fill.color, opacity));
    } else {
        juce::ColourGradient gradient(
            ToJuce(fill.color, opacity), fill.gradientStartX * w, fill.gradientStartY * h,
            ToJuce(fill.gradientEndColor, opacity), fill.gradientEndX * w, fill.gradientEndY * h,
            fill.fillType == LFillDescription::kRadialGradient);
        g.setGradientFill(gradient);
        g.fillAll();
    }
    return RCPtr<LBitmap>(new LBitmap(image));
}

} // namespace visual_part

LColorizer::LColorizer(const RCPtr<LBitmap>& mask) : mMask(mask) {}

LColorizer::~LColorizer() = default;

LVisualPart::LVisualPart(const String& name, const RCPtr<LBitmap>& bitmap, int fillMode,
                         float opacity, const RCPtr<LFillDescription>& fill, int width, int height,
                         const RCPtr<LColorizer>& colorizer)
    : mName(name), mBitmap(bitmap), mWidth(width), mHeight(height), mFillMode(fillMode),
      mFill(fill), mOpacity(opacity), mColorizer(colorizer)
{
    if (mBitmap) {
        if (mBitmap->GetWidth() != width || mBitmap->GetHeight() != height)
            ReportAssertion(visual_part::kVisualPartUnit, 40);
        mWidth = mBitmap->GetWidth();
        mHeight = mBitmap->GetHeight();
    }
    if (mFill && (mBitmap || mColorizer || mFill->fillType != LFillDescription::kSolid)) {
        mBitmap = visual_part::Colorize(*mFill, mWidth, mHeight, mBitmap, mOpacity, mColorizer);
        mWidth = mBitmap->GetWidth();
        mHeight = mBitmap->GetHeight();
    }
}

LVisualPart::~LVisualPart() = default;

NXRESULT LVisualPart::Draw(const RCPtr<LRenderer>& renderer, float width, float height)
{
    const int w = MathUtils::RoundToInt(width);
    const int h = MathUtils::RoundToInt(height);
    if (mBitmap)
        return renderer->DrawBitmap(mBitmap, RectD(0, 0, w, h), mFillMode) < 0 ? NX_E_FAIL : 0;
    if (mFill) {
        if (mFill->fillType != LFillDescription::kSolid)
            ReportAssertion(visual_part::kVisualPartUnit, 205);
        ColorT color = mFill->color;
        color.alpha *= mOpacity;
        if (color.alpha <= 0.0f)
            return NX_OK;
        const RectD rect = mFillMode == LRenderer::kCenter
                               ? RectD((w - mWidth) / 2, (h - mHeight) / 2, mWidth, mHeight)
                               : RectD(0, 0, w, h);
        renderer->FillRect(rect, color);
        return NX_OK;
    }
    ThrowException<std::runtime_error>("", visual_part::kVisualPartUnit, 218);
}

uint32_t LVisualPart::GetPixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return kTransparentPixel;
    if (mBitmap)
        return mBitmap->GetPixel(x, y).Pack();
    if (mFill) {
        switch (mFill->fillType) {
        case LFillDescription::kSolid: {
            ColorT color = mFill->color;
            color.alpha *= mOpacity;
            return color.Pack();
        }
        case LFillDescription::kLinearGradient:
            ThrowException<std::runtime_error>("", visual_part::kVisualPartUnit, 76);
        case LFillDescription::kRadialGradient:
            ThrowException<std::runtime_error>("", visual_part::kVisualPartUnit, 81);
        default:
            ReportAssertion(visual_part::kVisualPartUnit, 83);
            ThrowException<std::runtime_error>("", visual_part::kVisualPartUnit, 81);
        }
    }
    ThrowException<std::runtime_error>("", visual_part::kVisualPartUnit, 91);
}

uint32_t LVisualPart::GetPixelInTarget(float x, float y, float targetWidth,
                                       float targetHeight) const
{
    const float epsilon = 1.1920929e-6f;
    if (std::fabs(targetWidth - static_cast<float>(mWidth)) <= epsilon &&
        std::fabs(targetHeight - static_cast<float>(mHeight)) <= epsilon)
        return GetPixel(MathUtils::RoundToInt(x), MathUtils::RoundToInt(y));
    if (x < 0 || y < 0 || x >= targetWidth || y >= targetHeight)
        return kTransparentPixel;
    switch (mFillMode) {
    case LRenderer::kTile: {
        int rx = static_cast<int>(x + 0.5f);
        int ry = static_cast<int>(y + 0.5f);
        if (mWidth != 0)
            rx %= mWidth;
        if (mHeight != 0)
            ry %= mHeight;
        return GetPixel(rx, ry);
    }
    case LRenderer::kCenter:
        return GetPixel(MathUtils::RoundToInt(x - (targetWidth - mWidth) / 2.0f),
                        MathUtils::RoundToInt(y - (targetHeight - mHeight) / 2.0f));
    case LRenderer::kStretch: {
        const float sx = targetWidth > 0 ? mWidth / targetWidth : 0.0f;
        const float sy = targetHeight > 0 ? mHeight / targetHeight : 0.0f;
        if (targetWidth >= mWidth && targetHeight >= mHeight)
            return GetPixel(static_cast<int>(x * sx), static_cast<int>(y * sy));
        // Shrunk: a target pixel covers a block of source pixels; any visible one counts.
        const int x0 = visual_part::FloorTolerant(x * sx);
        const int y0 = visual_part::FloorTolerant(y * sy);
        const int block =
            visual_part::FloorTolerant(static_cast<float>(y0) + std::max(sy, 1.0f)) - y0;
        uint32_t pixel = kTransparentPixel;
        for (int bx = 0; bx < block; ++bx)
            for (int by = 0; by < block; ++by) {
                pixel = GetPixel(x0 + bx, y0 + by);
                if ((pixel >> 24) != 0)
                    return pixel;
            }
        return pixel;
    }
    default: ThrowException<std::runtime_error>("", visual_part::kVisualPartUnit, 165);
    }
}

uint32_t LVisualPart::GetBitmapPixelInTarget(const RCPtr<LBitmap>& bitmap, int fillMode, float x,
                                             float y, float targetWidth, float targetHeight)
{
    if (!bitmap)
        return kTransparentPixel;
    RCPtr<LVisualPart> part(new LVisualPart(String(), bitmap, fillMode, 1.0f, nullptr,
                                            bitmap->GetWidth(), bitmap->GetHeight(), nullptr));
    return part->GetPixelInTarget(x, y, targetWidth, targetHeight);
}

void LVisualPart::SetDescriptor(const RCPtr<LVisualPartDescriptor>& descriptor)
{
    if (descriptor && !mDescriptor)
        AdjustContainedRefCount(1);
    else if (!descriptor && mDescriptor)
        AdjustContainedRefCount(-1);
    mDescriptor = descriptor;
}

NXRESULT LVisualPart::RemoveContainedReferences()
{
    if (GetContainedRefCount() == 0)
        return 1;
    if (!mDescriptor) {
        ReportAssertion(visual_part::kVisualPartUnit, 250);
    } else if (!mDescriptor->HasVisualPart()) {
        ReportAssertion("Application/../ControlBase/VisualPartDescriptor", 40);
    } else {
        AdjustContainedRefCount(-1);
        mDescriptor->DropVisualPart();
    }
    return LRefCountedObject::RemoveContainedReferences();
}

} // namespace NX
