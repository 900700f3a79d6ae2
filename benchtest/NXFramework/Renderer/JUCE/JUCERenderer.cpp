#include "Renderer/JUCE/JUCERenderer.h"

#include "Utilities/Graphics/Bitmap.h"
#include "Utilities/Graphics/FontText.h"

namespace NX {

NXRESULT LJUCERenderer::CreateRenderContext(const RectI& rect, void*,
                                            RCPtr<LRenderContextInfo>& context)
{
    RCPtr<LJUCERenderContextInfo> info(new LJUCERenderContextInfo(ToRectD(rect)));
    info->SetFullRect(RectI(0, 0, rect.width, rect.height));
    context = info;
    return NX_OK;
}

juce::Graphics* LJUCERenderer::Begin()
{
    RCPtr<LJUCERenderContextInfo> context(GetCurrentContext());
    if (!context || !context->GetGraphics())
        return nullptr;
    juce::Graphics* g = context->GetGraphics();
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

NXRESULT LJUCERenderer::FillRect(const RectD& rect, const ColorT& color)
{
    juce::Graphics* g = Begin();
    if (!g)
        return 1;
    g->setColour(juce::Colour::fromFloatRGBA(color.red, color.green, color.blue,
                                             color.alpha * GetOpacity()));
    g->fillRect(juce::Rectangle<float>(static_cast<float>(rect.x), static_cast<float>(rect.y),
                                       static_cast<float>(rect.width),
                                       static_cast<float>(rect.height)));
    g->restoreState();
    return NX_OK;
}

NXRESULT LJUCERenderer::DrawBitmap(const RCPtr<LBitmap>& bitmap, const RectD& rect, int fillMode)
{
    if (!bitmap)
        return NX_E_INVALIDARG;
    juce::Graphics* g = Begin();
    if (!g)
        return 1;
    const RectI& area = bitmap->GetArea();
    const juce::Image part = bitmap->GetImage().getClippedImage(
        juce::Rectangle<int>(area.x, area.y, area.width, area.height));
    const int x = static_cast<int>(rect.x);
    const int y = static_cast<int>(rect.y);
    const int w = static_cast<int>(rect.width);
    const int h = static_cast<int>(rect.height);
    g->setOpacity(juce::jlimit(0.0f, 1.0f, GetOpacity()));
    if (fillMode == kTile) {
        g->reduceClipRegion(x, y, w, h);
        for (int ty = y; ty < y + h; ty += std::max(1, area.height))
            for (int tx = x; tx < x + w; tx += std::max(1, area.width))
                g->drawImageAt(part, tx, ty);
    } else if (fillMode == kCenter) {
        g->drawImageAt(part, x + (w - area.width) / 2, y + (h - area.height) / 2);
    } else {
        g->drawImage(part, x, y, w, h, 0, 0, area.width, area.height);
    }
    g->restoreState();
    return NX_OK;
}

NXRESULT LJUCERenderer::DrawText(const LFontText& text, const RectD& rect, const ColorT& color)
{
    juce::Graphics* g = Begin();
    if (!g)
        return 1;
    g->setColour(juce::Colour::fromFloatRGBA(color.red, color.green, color.blue,
                                             color.alpha * GetOpacity()));
    g->setFont(text.GetFont() ? text.GetFont()->ToJuceFont() : juce::Font(14.0f));
    g->drawFittedText(juce::String::fromUTF8(text.GetText().GetString()),
                      juce::Rectangle<int>(static_cast<int>(rect.x), static_cast<int>(rect.y),
                                           static_cast<int>(rect.width),
                                           static_cast<int>(rect.height)),
                      juce::Justification::centred, 8);
    g->restoreState();
    return NX_OK;
}

} // namespace NX
