// LJUCERenderContextInfo: a render context of the JUCE renderer. A window's context draws into
// the JUCE graphics of the paint in progress (set by the host window around each paint), with
// the rectangles to paint and the window's full rectangle. An offscreen context (a control's
// surface) draws into an image of its own, which grows with its bounds and keeps its content
// between renders; it can be drawn into other contexts and saved as a PNG file.
// Message thread.
#pragma once

#include "Renderer/RenderContextInfo.h"
#include "Utilities/Graphics/RgnLight.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace NX {

class LJUCERenderContextInfo : public LRenderContextInfo
{
public:
    explicit LJUCERenderContextInfo(const RectD& bounds, bool offscreen = false);
    ~LJUCERenderContextInfo() override;

    bool IsOffscreen() const { return flag != 0; }
    // The graphics drawing goes to: the offscreen image's while it renders, else the window's.
    juce::Graphics* GetDrawingGraphics() const;
    // The offscreen image (invalid for a window context).
    const juce::Image& GetFrontImage() const { return mImage; }
    // At RenderStart: an offscreen image smaller than the bounds grows to them (never shrinks)
    // and drawing into it begins. At RenderFinish: drawing ends.
    void PrepareSurfaces();
    void Present();
    // Writes the offscreen image to path + ".png"; 0x80000008 when the file cannot be written.
    NXRESULT SaveImage(const String& path) const;

    RgnLight& GetRegionList() { return mRegions; }
    const RectI& GetFullRect() const { return mFullRect; }
    void SetFullRect(const RectI& rect)
    {
        mFullRect = rect;
        SetBounds(ToRectD(rect));
    }
    // Window graphics for an offscreen context are a failed check (and still stored).
    void SetGraphics(juce::Graphics* graphics);
    juce::Graphics* GetGraphics() const { return mGraphics; }
    static PointD GetMaxSurfaceSize() { return PointD(4096, 4096); }

    uint8_t flag = 0;

private:
    RgnLight mRegions;
    RectI mFullRect;
    juce::Graphics* mGraphics = nullptr;
    juce::Image mImage;
    std::unique_ptr<juce::Graphics> mDrawing;
};

} // namespace NX
