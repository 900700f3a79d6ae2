// LRenderContextInfo: what a renderer draws into (a window or an offscreen surface): scale,
// opacity, the stencil flag, and its stack of saved render states, the last of which is in force.
// Message thread.
#pragma once

#include "ObjectBase/RefCountedObject.h"
#include "Renderer/RenderState.h"

#include <vector>

namespace NX {

class LRenderContextInfo : public virtual LRefCountedObject
{
public:
    explicit LRenderContextInfo(const RectD& bounds = RectD()) : mBounds(bounds) {}
    ~LRenderContextInfo() override = default;

    // The state in force: the last saved one, else the whole context.
    RenderState CurrentState() const
    {
        if (!mStates.empty())
            return mStates.back();
        RenderState state;
        state.clip = mBounds;
        state.opacity = opacity;
        return state;
    }
    void PushState(const RenderState& state) { mStates.push_back(state); }
    void PopState()
    {
        if (!mStates.empty())
            mStates.pop_back();
    }
    bool HasSavedStates() const { return !mStates.empty(); }
    int GetStateCount() const { return static_cast<int>(mStates.size()); }
    const RectD& GetBounds() const { return mBounds; }
    void SetBounds(const RectD& bounds) { mBounds = bounds; }

    double scaleX = 1.0;
    double scaleY = 1.0;
    float opacity = 1.0f;
    uint8_t stencilApplied = 0;

private:
    RectD mBounds;
    std::vector<RenderState> mStates;
};

} // namespace NX
