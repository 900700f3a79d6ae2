#include "Renderer/Renderer.h"

#include "Include/Exception.h"
#include "Renderer/JUCE/JUCERenderer.h"

#include <algorithm>

namespace NX {

static const char* const kRendererUnit = "Renderer/Renderer";

RCPtr<LRenderer> LRenderer::Create(int type, const RectI&, void*)
{
    if (type != 3)
        ThrowException<std::domain_error>("", kRendererUnit, 122);
    return RCPtr<LRenderer>(new LJUCERenderer);
}

NXRESULT LRenderer::CreateRenderContext(const RectI& rect, void*,
                                        RCPtr<LRenderContextInfo>& context)
{
    context = new LRenderContextInfo(ToRectD(rect));
    return NX_OK;
}

NXRESULT LRenderer::RenderStart(const RCPtr<LRenderContextInfo>& context)
{
    if (!context)
        ThrowException<std::runtime_error>("Render context is NULL", kRendererUnit, 231);
    if (std::find(mContexts.begin(), mContexts.end(), context) != mContexts.end())
        ThrowException<std::runtime_error>("Render context reentered.", kRendererUnit, 237);
    mContexts.push_back(context);
    return NX_OK;
}

NXRESULT LRenderer::RenderFinish(const RCPtr<LRenderContextInfo>& context)
{
    if (mContexts.empty() || mContexts.back() != context)
        ThrowException<std::runtime_error>(
            "RenderFinish context does not match RenderStart context", kRendererUnit, 250);
    mContexts.pop_back();
    return NX_OK;
}

RCPtr<LRenderContextInfo> LRenderer::GetCurrentContext() const
{
    return mContexts.empty() ? RCPtr<LRenderContextInfo>() : mContexts.back();
}

PointD LRenderer::GetTranslation() const
{
    const RCPtr<LRenderContextInfo> context = GetCurrentContext();
    return context ? context->CurrentState().origin : PointD();
}

RectD LRenderer::GetClipRect() const
{
    const RCPtr<LRenderContextInfo> context = GetCurrentContext();
    if (!context)
        return RectD();
    const RenderState state = context->CurrentState();
    RectD clip = state.clip;
    clip.Offset(PointD(-state.origin.x, -state.origin.y));
    return clip;
}

float LRenderer::GetOpacity(float factor) const
{
    const RCPtr<LRenderContextInfo> context = GetCurrentContext();
    return (context ? context->opacity : 1.0f) * factor;
}

void LRenderer::SetOpacity(float opacity)
{
    if (RCPtr<LRenderContextInfo> context = GetCurrentContext())
        context->opacity = opacity;
}

void LRenderer::PushRelativeState(const PointD& offset, const RectD& clip)
{
    RCPtr<LRenderContextInfo> context = GetCurrentContext();
    if (!context)
        return;
    const RenderState current = context->CurrentState();
    RenderState next = current;
    next.origin = current.origin + offset;
    RectD deviceClip = clip;
    deviceClip.Offset(current.origin);
    if (!deviceClip.Intersect(current.clip))
        deviceClip = RectD(deviceClip.x, deviceClip.y, 0, 0);
    next.clip = deviceClip;
    next.opacity = context->opacity;
    context->PushState(next);
}

void LRenderer::PushState(const PointD& origin, const RectD& clip)
{
    RCPtr<LRenderContextInfo> context = GetCurrentContext();
    if (!context)
        return;
    const RenderState current = context->CurrentState();
    RenderState next;
    next.origin = origin;
    RectD deviceClip = clip;
    deviceClip.Offset(origin);
    if (!deviceClip.Intersect(current.clip))
        deviceClip = RectD(deviceClip.x, deviceClip.y, 0, 0);
    next.clip = deviceClip;
    next.opacity = context->opacity;
    context->PushState(next);
}

void LRenderer::PopState()
{
    if (RCPtr<LRenderContextInfo> context = GetCurrentContext())
        context->PopState();
}

bool LRenderer::HasSavedStates() const
{
    const RCPtr<LRenderContextInfo> context = GetCurrentContext();
    return context && context->HasSavedStates();
}

NXRESULT LRenderer::CreateSurface(const PointD&, RCPtr<LRenderContextInfo>& surface)
{
    surface = nullptr;
    return NX_E_NOT_IMPLEMENTED;
}

RectD LRenderer::ToDevice(const RectD& rect) const
{
    const RCPtr<LRenderContextInfo> context = GetCurrentContext();
    if (!context)
        return RectD();
    const RenderState state = context->CurrentState();
    RectD device = rect;
    device.Offset(state.origin);
    if (!device.Intersect(state.clip))
        return RectD(device.x, device.y, 0, 0);
    return device;
}

RenderClipScope::RenderClipScope(const RCPtr<LRenderer>& renderer, const ClipRecord& record)
    : mRenderer(renderer)
{
    switch (record.kind) {
    case 0: mRenderer->PushRelativeState(PointD(), mRenderer->GetClipRect()); break;
    case 1: mRenderer->PushRelativeState(record.origin, record.clip); break;
    case 2: {
        EdgeRect box;
        const RectD clip =
            record.region && record.region->GetBoundingBox(box) ? box.ToRect() : RectD();
        mRenderer->PushRelativeState(PointD(), clip);
        break;
    }
    default: ThrowException<std::runtime_error>("Unknown PushClip flavor", kRendererUnit, 404);
    }
}

RenderClipScope::~RenderClipScope()
{
    mRenderer->PopState();
}

NXRESULT LRenderer::DrawRect(const RectD& rect, const ColorT& fill, const ColorT& frame,
                             float thickness)
{
    const NXRESULT filled = FillRect(rect, fill);
    const NXRESULT framed = FrameRect(rect, frame, thickness);
    return filled < 0 ? filled : framed;
}

} // namespace NX
