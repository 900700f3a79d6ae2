// LJUCERenderContextInfo: a window's render context for the JUCE renderer: the rectangles to
// paint, the full rectangle of the window, and the JUCE graphics context of the paint in progress
// (set by the host window around each paint). Message thread.
#pragma once

#include "Renderer/RenderContextInfo.h"
#include "Utilities/Graphics/RgnLight.h"

#include <juce_graphics/juce_graphics.h>

namespace NX {

class LJUCERenderContextInfo : public LRenderContextInfo
{
public:
    explicit LJUCERenderContextInfo(const RectD& bounds) : LRenderContextInfo(bounds) {}
    ~LJUCERenderContextInfo() override = default;

    RgnLight& GetRegionList() { return mRegions; }
    const RectI& GetFullRect() const { return mFullRect; }
    void SetFullRect(const RectI& rect)
    {
        mFullRect = rect;
        SetBounds(ToRectD(rect));
    }
    // Setting a context while the flag is set is a failed check.
    void SetGraphics(juce::Graphics* graphics);
    juce::Graphics* GetGraphics() const { return mGraphics; }
    static PointD GetMaxSurfaceSize() { return PointD(4096, 4096); }

    uint8_t flag = 0;

private:
    RgnLight mRegions;
    RectI mFullRect;
    juce::Graphics* mGraphics = nullptr;
};

} // namespace NX
