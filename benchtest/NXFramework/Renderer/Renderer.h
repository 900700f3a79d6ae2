// LRenderer: the drawing interface the controls paint through. It keeps a stack of render
// contexts (the one begun last is current) and, per context, a stack of saved states: an origin
// and a clip in device coordinates and an opacity. Drawing operations take rectangles in the
// current state's coordinates. The JUCE renderer draws into a window's graphics context; tests
// record the calls. Also used as the measurement renderer. Message thread.
#pragma once

#include "Renderer/RenderContextInfo.h"
#include "Renderer/Stencil.h"
#include "Utilities/Graphics/ColorT.h"
#include "Utilities/Graphics/RgnLight.h"
#include "Utilities/Storage/StringT.h"

namespace NX {

class LBitmap;
class LFont;

class LRenderer : public virtual LRefCountedObject
{
public:
    enum FillMode { kStretch = 0, kTile = 1, kCenter = 2 };

    LRenderer() = default;
    ~LRenderer() override = default;

    // The renderer of a type for a client rectangle and a native window: type 3 is the JUCE
    // renderer; any other type throws the domain error of line 122.
    static RCPtr<LRenderer> Create(int type, const RectI& clientRect, void* nativeHandle);

    // A render context for a rectangle and a native handle.
    virtual NXRESULT CreateRenderContext(const RectI& rect, void* nativeHandle,
                                         RCPtr<LRenderContextInfo>& context);
    // Makes the context current (pushes it); a null context or one already begun throws.
    virtual NXRESULT RenderStart(const RCPtr<LRenderContextInfo>& context);
    // Takes the context on top off (any other context throws); the one below becomes current.
    virtual NXRESULT RenderFinish(const RCPtr<LRenderContextInfo>& context);
    RCPtr<LRenderContextInfo> GetCurrentContext() const;

    // The current state's translation (device coordinates), clip (current coordinates) and
    // opacity times a factor.
    PointD GetTranslation() const;
    RectD GetClipRect() const;
    float GetOpacity(float factor = 1.0f) const;
    void SetOpacity(float opacity);
    // A state with the origin moved by offset and the clip cut to clip, both in the current
    // coordinates.
    void PushRelativeState(const PointD& offset, const RectD& clip);
    // A state with an origin in device coordinates and a clip relative to that origin.
    void PushState(const PointD& origin, const RectD& clip);
    void PopState();
    bool HasSavedStates() const;

    // Drawing in current coordinates.
    virtual NXRESULT FillRect(const RectD& rect, const ColorT& color) = 0;
    virtual NXRESULT DrawBitmap(const RCPtr<LBitmap>& bitmap, const RectD& rect, int fillMode) = 0;
    // The frame of a rectangle, its lines thickness wide inside it.
    virtual NXRESULT FrameRect(const RectD& rect, const ColorT& color, float thickness) = 0;
    // A filled rectangle with a frame over it.
    NXRESULT DrawRect(const RectD& rect, const ColorT& fill, const ColorT& frame, float thickness);
    virtual NXRESULT DrawLine(const PointD& from, const PointD& to, const ColorT& color,
                              float thickness) = 0;
    // A font's line height, its top (minus the ascent) and its descent in whole pixels.
    virtual NXRESULT GetFontMetrics(const RCPtr<LFont>& font, int& height, int& top,
                                    int& descent) = 0;
    // The box of a one-line text: (0, top, width, height), top as GetFontMetrics gives it.
    virtual RectD MeasureText(const String& text, const RCPtr<LFont>& font) = 0;
    // One line of text with its top-left corner at position (no font: the default font).
    virtual NXRESULT DrawText(const String& text, const RCPtr<LFont>& font, const PointD& position,
                              const ColorT& color) = 0;

    // Offscreen surfaces: not available from this renderer base (0x80000001).
    virtual NXRESULT CreateSurface(const PointD& size, RCPtr<LRenderContextInfo>& surface);
    virtual PointD GetMaxSurfaceSize() const { return PointD(4096, 4096); }

protected:
    // The device rectangle of a rectangle in current coordinates, cut to the clip.
    RectD ToDevice(const RectD& rect) const;

private:
    std::vector<RCPtr<LRenderContextInfo>> mContexts;
};

typedef LRenderer LMeasurementRenderer;

// Pushes a clip for its scope: kind 0 the current clip again, 1 a clip rectangle (with an
// origin), 2 the bounding box of a region; any other kind throws "Unknown PushClip flavor".
class RenderClipScope
{
public:
    struct ClipRecord
    {
        int kind = 0;
        PointD origin;
        RectD clip;
        const RgnLight* region = nullptr;
        RCPtr<LStencil> stencil;
    };
    RenderClipScope(const RCPtr<LRenderer>& renderer, const ClipRecord& record);
    RenderClipScope(const RenderClipScope&) = delete;
    RenderClipScope& operator=(const RenderClipScope&) = delete;
    ~RenderClipScope();

private:
    RCPtr<LRenderer> mRenderer;
};

} // namespace NX
