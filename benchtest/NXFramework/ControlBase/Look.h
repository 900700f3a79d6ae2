// LLook: one visual state of a control, built from a look descriptor: the parts a skin docks to
// the look's edges and its client part laid out for the control's size (or, for descriptions
// built in code, a stack of parts over the whole look), an optional text with its font, a content
// rectangle and an update region. It answers the colour it shows at a point, which hit tests use.
// Message thread.
#pragma once

#include "ControlBase/LookDescriptor.h"
#include "Utilities/Graphics/FontText.h"
#include "Utilities/Graphics/RgnLight.h"

#include <memory>
#include <vector>

namespace NX {

class LRenderer;

class LLook : public virtual LRefCountedObject
{
public:
    // With textSizing the look keeps a text object even without a text rectangle.
    LLook(const RCPtr<LLookDescriptor>& descriptor, bool textSizing);
    ~LLook() override;

    // Lays the docked parts and the client rectangle out for the size.
    void SetSize(int width, int height);
    // The docked layout of a skin's look: the rectangle of docked part i and the client
    // rectangle, in look coordinates.
    RectI GetPartRect(int index) const
    {
        return index >= 0 && index < static_cast<int>(mPartRects.size()) ? mPartRects[index]
                                                                           : RectI();
    }
    const RectI& GetClientRect() const { return mClientRect; }
    const RectI& GetRect() const { return mRect; }
    // 0 when unchanged, 1 when changed or when the look has no text object.
    int SetText(const String& text);
    void SetFont(const RCPtr<LFont>& font);
    LFontText* GetFontText() const { return mFontText.get(); }
    // The colour at a point of the look (0xAARRGGBB); 0x00FFFFFF where no part shows.
    uint32_t GetColorAt(const PointD& point) const;
    // The content rectangle inside the look (the whole look without one in the descriptor).
    RectI GetContentRect() const;
    // The text rectangle for the current size; false without one.
    bool GetTextRect(RectD& rect) const;
    // Where the text box starts in look coordinates (its size is the text's available size).
    const PointI& GetTextOrigin() const { return mTextOrigin; }
    RgnLight& GetUpdateRegion() { return mUpdateRegion; }

    // Painting: the parts, then the text, then the content hook. The text goes line by line in
    // the foreground part's colour (the descriptor's text colour without one), clipped to the
    // text box; a bitmap or gradient foreground throws a domain error.
    NXRESULT PaintFirstPass(const RCPtr<LRenderer>& renderer, const RgnLight& dirty);
    NXRESULT PaintSecondPass(const RCPtr<LRenderer>& renderer, const RgnLight& dirty);
    NXRESULT PaintContent(const RCPtr<LRenderer>& renderer, const RgnLight& dirty,
                          const PointD& offset);

    // With a bitmap a part of its size replaces the look's parts (0); without one the parts are
    // dropped (1 when there were none).
    int SetBitmap(const RCPtr<LBitmap>& bitmap, int fillMode, int value);
    const RCPtr<LLookDescriptor>& GetDescriptor() const { return mDescriptor; }
    int GetPartCount() const { return mParts.GetCount(); }

private:
    // The text box for the current size: the descriptor's text rectangle, else the whole look.
    void LayoutTextBox();

    RCPtr<LLookDescriptor> mDescriptor;
    RectI mRect;
    RCPtrArray<LVisualPart, 1, 0> mParts;
    // Docked layout (looks read from a skin file).
    bool mDocked = false;
    RCPtrArray<LVisualPart, 1, 0> mDockedParts;
    std::vector<RectI> mPartRects;
    RCPtr<LVisualPart> mClientPart;
    RectI mClientRect;
    std::unique_ptr<LFontText> mFontText;
    PointI mTextOrigin;
    RCPtr<LVisualPart> mTextForegroundPart;
    RgnLight mUpdateRegion;
    int mBitmapValue = 0;
};

} // namespace NX
