// LVisualPart: one layer of a look: a bitmap or a plain colour with a fill mode (0 stretch, 1 tile,
// 2 centre) and an opacity. It draws itself into a target size and answers the colour it shows at
// a point (0x00FFFFFF: nothing), which hit tests use. Gradients, colourisers and tinted bitmaps
// become a bitmap at construction. The part and the descriptor that made it hold each other; the
// part breaks the cycle. Message thread.
#pragma once

#include "ControlBase/FillDescription.h"
#include "Utilities/Graphics/Bitmap.h"
#include "Utilities/Graphics/RgnLight.h"

namespace NX {

class LRenderer;
class LVisualPartDescriptor;

class LVisualPart : public virtual LRefCountedObject
{
public:
    LVisualPart(const String& name, const RCPtr<LBitmap>& bitmap, int fillMode, float opacity,
                const RCPtr<LFillDescription>& fill, int width, int height,
                const RCPtr<LColorizer>& colorizer);
    ~LVisualPart() override;

    virtual NXRESULT Draw(const RCPtr<LRenderer>& renderer, float width, float height);
    // In content coordinates; 0x00FFFFFF outside.
    uint32_t GetPixel(int x, int y) const;
    // A point inside a target rectangle of a size, by the fill mode.
    uint32_t GetPixelInTarget(float x, float y, float targetWidth, float targetHeight) const;
    static uint32_t GetBitmapPixelInTarget(const RCPtr<LBitmap>& bitmap, int fillMode, float x,
                                           float y, float targetWidth, float targetHeight);
    // Stores the descriptor and counts the reference as contained.
    void SetDescriptor(const RCPtr<LVisualPartDescriptor>& descriptor);
    // 1 without contained references; else the descriptor drops its part, 0.
    NXRESULT RemoveContainedReferences() override;

    const String& GetName() const { return mName; }
    const RCPtr<LBitmap>& GetBitmap() const { return mBitmap; }
    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    int GetFillMode() const { return mFillMode; }
    const RCPtr<LFillDescription>& GetFill() const { return mFill; }

private:
    String mName;
    RCPtr<LBitmap> mBitmap;
    int mWidth;
    int mHeight;
    int mFillMode;
    RCPtr<LFillDescription> mFill;
    float mOpacity;
    RCPtr<LColorizer> mColorizer;
    RgnLight mRegion;
    RCPtr<LVisualPartDescriptor> mDescriptor;
};

} // namespace NX
