// LJUCERenderer: the renderer that draws into the JUCE graphics context of a window's paint
// (filled rectangles, bitmaps by fill mode, text), cut to the current state's clip.
// Message thread.
#pragma once

#include "Renderer/JUCE/JUCERenderContextInfo.h"
#include "Renderer/Renderer.h"

namespace NX {

class LJUCERenderer : public LRenderer
{
public:
    LJUCERenderer() = default;
    ~LJUCERenderer() override = default;

    NXRESULT CreateRenderContext(const RectI& rect, void* nativeHandle,
                                 RCPtr<LRenderContextInfo>& context) override;
    NXRESULT FillRect(const RectD& rect, const ColorT& color) override;
    NXRESULT DrawBitmap(const RCPtr<LBitmap>& bitmap, const RectD& rect, int fillMode) override;
    NXRESULT DrawText(const LFontText& text, const RectD& rect, const ColorT& color) override;

private:
    // The graphics context with the current clip and origin applied, or null.
    juce::Graphics* Begin();
};

} // namespace NX
