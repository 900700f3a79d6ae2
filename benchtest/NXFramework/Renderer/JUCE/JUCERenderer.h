// LJUCERenderer: the renderer that draws into the JUCE graphics context of a window's paint
// (filled rectangles, bitmaps by fill mode, text), cut to the current state's clip. A bitmap is
// rendered once per destination size (stretched, centred or tiled) into a cache of 256 images
// and then only copied. Message thread.
#pragma once

#include "Renderer/JUCE/JUCERenderContextInfo.h"
#include "Renderer/Renderer.h"

#include <map>
#include <tuple>

namespace NX {

class LJUCERenderer : public LRenderer
{
public:
    LJUCERenderer() = default;
    ~LJUCERenderer() override = default;

    NXRESULT CreateRenderContext(const RectI& rect, void* nativeHandle,
                                 RCPtr<LRenderContextInfo>& context) override;
    // An offscreen context of the size (a control's surface).
    NXRESULT CreateSurface(const PointD& size, RCPtr<LRenderContextInfo>& surface) override;
    NXRESULT RenderStart(const RCPtr<LRenderContextInfo>& context) override;
    NXRESULT RenderFinish(const RCPtr<LRenderContextInfo>& context) override;
    // The area of an offscreen context's image drawn unscaled at the point; 0x80000003 for a
    // window context.
    NXRESULT DrawContext(const RCPtr<LRenderContextInfo>& source, const PointD& destination,
                         const RectI& area);
    NXRESULT FillRect(const RectD& rect, const ColorT& color) override;
    // An empty destination draws nothing (1); one above the largest image side is refused. A fill
    // mode other than stretch, tile and centre throws the invalid-argument error unless the
    // destination has the bitmap's size; without a current context the runtime error is thrown.
    NXRESULT DrawBitmap(const RCPtr<LBitmap>& bitmap, const RectD& rect, int fillMode) override;
    int GetCachedBitmapCount() const { return static_cast<int>(mBitmaps.size()); }
    NXRESULT FrameRect(const RectD& rect, const ColorT& color, float thickness) override;
    NXRESULT DrawLine(const PointD& from, const PointD& to, const ColorT& color,
                      float thickness) override;
    NXRESULT GetFontMetrics(const RCPtr<LFont>& font, int& height, int& top,
                            int& descent) override;
    RectD MeasureText(const String& text, const RCPtr<LFont>& font) override;
    NXRESULT DrawText(const String& text, const RCPtr<LFont>& font, const PointD& position,
                      const ColorT& color) override;

private:
    // The colour with the current opacity applied.
    juce::Colour ToJuceColour(const ColorT& color) const;
    struct BitmapKey
    {
        const LBitmap* bitmap;
        int width;
        int height;
        bool operator<(const BitmapKey& o) const
        {
            return std::tie(bitmap, width, height) < std::tie(o.bitmap, o.width, o.height);
        }
    };
    struct CachedBitmap
    {
        RCPtr<LBitmap> bitmap; // keeps the key's bitmap alive while it is cached
        juce::Image image;
        uint64_t lastUse = 0;
    };

    // The graphics context with the current clip and origin applied, or null.
    juce::Graphics* Begin();
    // The bitmap rendered at the size by the fill mode (cached).
    const juce::Image& RenderedBitmap(const RCPtr<LBitmap>& bitmap, int width, int height,
                                      int fillMode);

    std::map<BitmapKey, CachedBitmap> mBitmaps;
    uint64_t mUseCounter = 0;
};

} // namespace NX
