// LBitmap: a view on a sub-rectangle of an image: its size and the colour of a pixel (relative to
// the sub-rectangle) as red, green, blue and alpha floats. Images are shared between views.
// Message thread.
#pragma once

#include "ObjectBase/RefCountedObject.h"
#include "Utilities/Storage/StringT.h"
#include "Utilities/Graphics/ColorT.h"
#include "Utilities/Graphics/RectT.h"

#include <juce_graphics/juce_graphics.h>

namespace NX {

class LBitmap : public virtual LRefCountedObject
{
public:
    // The whole image, or a sub-rectangle of it (cut to the image).
    explicit LBitmap(const juce::Image& image);
    LBitmap(const juce::Image& image, const RectI& area);
    ~LBitmap() override = default;

    // The image file decoded once per path and shared (the decoded images stay for the process);
    // null, with a failed check, when it cannot be read or decoded or is larger than
    // kMaxImageSide on a side.
    static RCPtr<LBitmap> LoadCached(const String& path);
    // The part of the file's image at area; null when the image is missing or the area is empty
    // or does not lie wholly inside it.
    static RCPtr<LBitmap> LoadArea(const String& path, const RectI& area);
    static constexpr int kMaxImageSide = 4096;

    // A bitmap of a size filled with one colour.
    static RCPtr<LBitmap> CreateFilled(int width, int height, const ColorT& color);

    int GetWidth() const { return mArea.width; }
    int GetHeight() const { return mArea.height; }
    // Transparent white outside the view.
    ColorT GetPixel(int x, int y) const;
    const juce::Image& GetImage() const { return mImage; }
    const RectI& GetArea() const { return mArea; }

private:
    juce::Image mImage;
    RectI mArea;
};

} // namespace NX
