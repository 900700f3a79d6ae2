#include "Renderer/JUCE/JUCERenderer.h"

#include "Utilities/Graphics/Bitmap.h"
#include "Utilities/Graphics/FontText.h"
#include "Include/Assert.h"
#include "Include/Exception.h"
#include "Utilities/Computation/MathUtils.h"

#include <algorithm>

namespace NX {

namespace juce_renderer {

constexpr const char* kUnit = "Renderer/JUCE/JUCERenderer";
constexpr size_t kCachedBitmaps = 256;

} // namespace juce_renderer

NXRESULT LJUCERenderer::CreateRenderContext(const RectI& rect, void*,
                                            RCPtr<LRenderContextInfo>& context)
{
    RCPtr<LJUCERenderContextInfo> info(new LJUCERenderContextInfo(ToRectD(rect)));
    info->SetFullRect(RectI(0, 0, rect.width, rect.height));
    context = info;
    return NX_OK;
}

NXRESULT LJUCERenderer::CreateSurface(const PointD& size, RCPtr<LRenderContextInfo>& surface)
{
    surface = new LJUCERenderContextInfo(RectD(0, 0, size.x, size.y), true);
    return NX_OK;
}

NXRESULT LJUCERenderer::RenderStart(const RCPtr<LRenderContextInfo>& context)
{
    const NXRESULT result = LRenderer::RenderStart(context);
    if (RCPtr<LJUCERenderContextInfo> juceContext = RCPtr<LJUCERenderContextInfo>(context))
        juceContext->PrepareSurfaces();
    return result;
}

NXRESULT LJUCERenderer::RenderFinish(const RCPtr<LRenderContextInfo>& context)
{
    if (RCPtr<LJUCERenderContextInfo> juceContext = RCPtr<LJUCERenderContextInfo>(context))
        if (juceContext == RCPtr<LJUCERenderContextInfo>(GetCurrentContext()))
            juceContext->Present();
    return LRenderer::RenderFinish(context);
}

NXRESULT LJUCERenderer::DrawContext(const RCPtr<LRenderContextInfo>& source,
                                    const PointD& destination, const RectI& area)
{
    const RCPtr<LJUCERenderContextInfo> offscreen(source);
    if (!offscreen || !offscreen->IsOffscreen()) {
        ReportAssertion(juce_renderer::kUnit, 739);
        return NX_E_INVALIDARG;
    }
    juce::Graphics* g = Begin();
    if (!g)
        return 1;
    g->drawImage(offscreen->GetFrontImage(), static_cast<int>(destination.x),
                 static_cast<int>(destination.y), area.width, area.height, area.x, area.y,
                 area.width, area.height);
    g->restoreState();
    return NX_OK;
}

juce::Graphics* LJUCERenderer::Begin()
{
    RCPtr<LJUCERenderContextInfo> context(GetCurrentContext());
    if (!context || !context->GetDrawingGraphics())
        return nullptr;
    juce::Graphics* g = context->GetDrawingGraphics();
    const RenderState state = context->CurrentState();
    g->saveState();
    g->reduceClipRegion(juce::Rectangle<int>(static_cast<int>(std::floor(state.clip.x)),
                                             static_cast<int>(std::floor(state.clip.y)),
                                             static_cast<int>(std::ceil(state.clip.width)),
                                             static_cast<int>(std::ceil(state.clip.height))));
    g->setOrigin(
        juce::Point<int>(static_cast<int>(state.origin.x), static_cast<int>(state.origin.y)));
    return g;
}

juce::Colour LJUCERenderer::ToJuceColour(const ColorT& color) const
{
    return juce::Colour::fromFloatRGBA(color.red, color.green, color.blue,
                                       color.alpha * GetOpacity());
}

NXRESULT LJUCERenderer::FillRect(const RectD& rect, const ColorT& color)
{
    juce::Graphics* g = Begin();
    if (!g)
        return 1;
    g->setColour(ToJuceColour(color));
    g->fillRect(juce::Rectangle<float>(static_cast<float>(rect.x), static_cast<float>(rect.y),
                                       static_cast<float>(rect.width),
                                       static_cast<float>(rect.height)));
    g->restoreState();
    return NX_OK;
}

NXRESULT LJUCERenderer::FrameRect(const RectD& rect, const ColorT& color, float thickness)
{
    juce::Graphics* g = Begin();
    if (!g)
        return 1;
    g->setColour(ToJuceColour(color));
    g->drawRect(juce::Rectangle<float>(static_cast<float>(rect.x), static_cast<float>(rect.y),
                                       static_cast<float>(rect.width),
                                       static_cast<float>(rect.height)),
                thickness);
    g->restoreState();
    return NX_OK;
}

NXRESULT LJUCERenderer::DrawLine(const PointD& from, const PointD& to, const ColorT& color,
                                 float thickness)
{
    juce::Graphics* g = Begin();
    if (!g)
        return 1;
    g->setColour(ToJuceColour(color));
    g->drawLine(static_cast<float>(from.x), static_cast<float>(from.y), static_cast<float>(to.x),
                static_cast<float>(to.y), thickness);
    g->restoreState();
    return NX_OK;
}

NXRESULT LJUCERenderer::GetFontMetrics(const RCPtr<LFont>& font, int& height, int& top,
                                       int& descent)
{
    const RCPtr<LFont> used = font ? font : LFont::GetFont(String(), 0, 14.0f);
    height = used->GetHeight();
    top = used->GetAscent();
    descent = used->GetDescent();
    return NX_OK;
}

RectD LJUCERenderer::MeasureText(const String& text, const RCPtr<LFont>& font)
{
    const RCPtr<LFont> used = font ? font : LFont::GetFont(String(), 0, 14.0f);
    const float width =
        used->ToJuceFont().getStringWidthFloat(juce::String::fromUTF8(text.GetString()));
    return RectD(0, used->GetAscent(), width, used->GetHeight());
}

const juce::Image& LJUCERenderer::RenderedBitmap(const RCPtr<LBitmap>& bitmap, int width,
                                                 int height, int fillMode)
{
    const BitmapKey key{bitmap.Get(), width, height};
    auto found = mBitmaps.find(key);
    if (found != mBitmaps.end()) {
        found->second.lastUse = ++mUseCounter;
        return found->second.image;
    }
    // The bitmap's own pixels as an image of their own: resampling at its edges must not reach
    // the pixels around it in a shared image.
    const RectI& area = bitmap->GetArea();
    const juce::Image source =
        bitmap->GetImage().getClippedImage({area.x, area.y, area.width, area.height});
    const int sw = area.width;
    const int sh = area.height;
    juce::Image image(juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g(image);
        if ((width == sw && height == sh) || fillMode == kStretch) {
            g.drawImage(source, 0, 0, width, height, 0, 0, sw, sh);
        } else if (fillMode == kCenter) {
            g.drawImageAt(source, static_cast<int>((width - sw) * 0.5),
                          static_cast<int>((height - sh) * 0.5));
        } else if (fillMode == kTile) {
            if (static_cast<float>(width) / static_cast<float>(sw) >= 3.0f ||
                static_cast<float>(height) / static_cast<float>(sh) >= 3.0f) {
                g.setTiledImageFill(source.createCopy(), 0, 0, 1.0f);
                g.fillAll();
            } else {
                for (int x = 0; x < width; x += sw)
                    for (int y = 0; y < height; y += sh)
                        g.drawImageAt(source, x, y);
            }
        } else {
            NX_THROW(std::invalid_argument, "Invalid ResizeType passed to DrawBitmap.",
                     juce_renderer::kUnit, 716);
        }
    }
    if (mBitmaps.size() >= juce_renderer::kCachedBitmaps) {
        auto oldest = std::min_element(mBitmaps.begin(), mBitmaps.end(),
                                       [](const auto& a, const auto& b) {
                                           return a.second.lastUse < b.second.lastUse;
                                       });
        mBitmaps.erase(oldest);
    }
    CachedBitmap& entry = mBitmaps[key];
    entry.bitmap = bitmap;
    entry.image = image;
    entry.lastUse = ++mUseCounter;
    return entry.image;
}

NXRESULT LJUCERenderer::DrawBitmap(const RCPtr<LBitmap>& bitmap, const RectD& rect, int fillMode)
{
    if (!bitmap)
        return NX_E_INVALIDARG;
    if (!GetCurrentContext()) {
        ReportAssertion(juce_renderer::kUnit, 597);
        NX_THROW(std::runtime_error, "", juce_renderer::kUnit, 729);
    }
    const int width = MathUtils::RoundToInt(rect.width);
    const int height = MathUtils::RoundToInt(rect.height);
    const RectI& area = bitmap->GetArea();
    if (width <= 0 || height <= 0 || area.width <= 0 || area.height <= 0)
        return 1;
    if (width > LBitmap::kMaxImageSide || height > LBitmap::kMaxImageSide) {
        ReportAssertion(juce_renderer::kUnit, 712);
        return NX_E_INVALIDARG;
    }
    const juce::Image& image = RenderedBitmap(bitmap, width, height, fillMode);
    juce::Graphics* g = Begin();
    if (!g)
        return 1;
    g->setOpacity(juce::jlimit(0.0f, 1.0f, GetOpacity()));
    g->drawImageAt(image, static_cast<int>(rect.x), static_cast<int>(rect.y));
    g->restoreState();
    return NX_OK;
}

NXRESULT LJUCERenderer::DrawText(const String& text, const RCPtr<LFont>& font,
                                 const PointD& position, const ColorT& color)
{
    juce::Graphics* g = Begin();
    if (!g)
        return 1;
    g->setColour(ToJuceColour(color));
    const juce::Font juceFont = font ? font->ToJuceFont() : juce::Font(14.0f);
    g->setFont(juceFont);
    g->drawSingleLineText(juce::String::fromUTF8(text.GetString()),
                          static_cast<int>(position.x),
                          static_cast<int>(position.y + juceFont.getAscent()));
    g->restoreState();
    return NX_OK;
}

} // namespace NX
