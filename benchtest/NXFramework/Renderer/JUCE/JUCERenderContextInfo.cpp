#include "Renderer/JUCE/JUCERenderContextInfo.h"

#include "Include/Assert.h"

#include <fstream>

namespace NX {

namespace render_context {

constexpr const char* kUnit = "Renderer/JUCE/JUCERenderContextInfo";

juce::Image MakeImage(const RectD& bounds)
{
    return juce::Image(juce::Image::ARGB, std::max(1, static_cast<int>(bounds.width)),
                       std::max(1, static_cast<int>(bounds.height)), true);
}

} // namespace render_context

LJUCERenderContextInfo::LJUCERenderContextInfo(const RectD& bounds, bool offscreen)
    : LRenderContextInfo(bounds)
{
    flag = offscreen ? 1 : 0;
    if (offscreen)
        mImage = render_context::MakeImage(bounds);
}

LJUCERenderContextInfo::~LJUCERenderContextInfo()
{
    if (mGraphics)
        ReportAssertion(render_context::kUnit, 34);
}

void LJUCERenderContextInfo::SetGraphics(juce::Graphics* graphics)
{
    if (graphics && flag)
        ReportAssertion(render_context::kUnit, 44);
    mGraphics = graphics;
}

juce::Graphics* LJUCERenderContextInfo::GetDrawingGraphics() const
{
    return IsOffscreen() ? mDrawing.get() : mGraphics;
}

void LJUCERenderContextInfo::PrepareSurfaces()
{
    if (!IsOffscreen())
        return;
    const RectD& bounds = GetBounds();
    if (mImage.getWidth() < static_cast<int>(bounds.width) ||
        mImage.getHeight() < static_cast<int>(bounds.height)) {
        mDrawing.reset();
        mImage = render_context::MakeImage(
            RectD(0, 0, std::max<double>(mImage.getWidth(), bounds.width),
                  std::max<double>(mImage.getHeight(), bounds.height)));
    }
    mDrawing.reset(new juce::Graphics(mImage));
}

void LJUCERenderContextInfo::Present()
{
    mDrawing.reset();
}

NXRESULT LJUCERenderContextInfo::SaveImage(const String& path) const
{
    if (!mImage.isValid())
        return NX_E_FAIL;
    juce::MemoryOutputStream png;
    if (!juce::PNGImageFormat().writeImageToStream(mImage, png))
        return NX_E_FAIL;
    std::ofstream out(std::string(path.GetString()) + ".png",
                      std::ios::out | std::ios::trunc | std::ios::binary);
    out.write(static_cast<const char*>(png.getData()), static_cast<std::streamsize>(png.getDataSize()));
    out.close();
    return out ? NX_OK : NX_E_FAIL;
}

} // namespace NX
