#include "ControlBase/Look.h"

#include "Renderer/Renderer.h"

namespace NX {

LLook::LLook(const RCPtr<LLookDescriptor>& descriptor, bool textSizing) : mDescriptor(descriptor)
{
    if (mDescriptor) {
        for (int i = 0; i < mDescriptor->visualParts.GetCount(); ++i)
            if (mDescriptor->visualParts[i])
                mParts.Add(mDescriptor->visualParts[i]->GetVisualPart());
    }
    if (textSizing || (mDescriptor && mDescriptor->textRect.present))
        mFontText.reset(new LFontText);
}

LLook::~LLook() = default;

void LLook::SetSize(int width, int height)
{
    mRect.width = width;
    mRect.height = height;
}

int LLook::SetText(const String& text)
{
    if (!mFontText)
        return 1;
    if (mFontText->GetText() == text)
        return 0;
    mFontText->SetText(text);
    return 1;
}

void LLook::SetFont(const RCPtr<LFont>& font)
{
    if (mFontText)
        mFontText->SetFont(font);
}

uint32_t LLook::GetColorAt(const PointD& point) const
{
    const float x = static_cast<float>(point.x - mRect.x);
    const float y = static_cast<float>(point.y - mRect.y);
    for (int i = mParts.GetCount() - 1; i >= 0; --i) {
        if (!mParts[i])
            continue;
        const uint32_t pixel = mParts[i]->GetPixelInTarget(x, y, static_cast<float>(mRect.width),
                                                           static_cast<float>(mRect.height));
        if (pixel >= 0x1000000)
            return pixel;
    }
    return kTransparentPixel;
}

RectI LLook::GetContentRect() const
{
    if (!mDescriptor || !mDescriptor->contentRect.present)
        return RectI(0, 0, mRect.width, mRect.height);
    return ToRectI(mDescriptor->contentRect.Resolve(static_cast<float>(mRect.width),
                                                    static_cast<float>(mRect.height)));
}

bool LLook::GetTextRect(RectD& rect) const
{
    if (!mDescriptor || !mDescriptor->textRect.present) {
        rect = RectD();
        return false;
    }
    rect = mDescriptor->textRect.Resolve(static_cast<float>(mRect.width),
                                         static_cast<float>(mRect.height));
    return true;
}

NXRESULT LLook::PaintFirstPass(const RCPtr<LRenderer>& renderer, const RgnLight&)
{
    renderer->PushRelativeState(PointD(mRect.x, mRect.y), RectD(0, 0, mRect.width, mRect.height));
    for (int i = 0; i < mParts.GetCount(); ++i)
        if (mParts[i])
            mParts[i]->Draw(renderer, static_cast<float>(mRect.width),
                            static_cast<float>(mRect.height));
    renderer->PopState();
    return NX_OK;
}

NXRESULT LLook::PaintSecondPass(const RCPtr<LRenderer>& renderer, const RgnLight&)
{
    RectD textRect;
    if (!mFontText || mFontText->GetText().IsEmpty())
        return NX_OK;
    if (!GetTextRect(textRect))
        textRect = RectD(0, 0, mRect.width, mRect.height);
    textRect.Offset(PointD(mRect.x, mRect.y));
    return renderer->DrawText(*mFontText, textRect,
                              mDescriptor ? mDescriptor->textColor : ColorT(0, 0, 0, 1));
}

NXRESULT LLook::PaintContent(const RCPtr<LRenderer>&, const RgnLight&, const PointD&)
{
    return NX_OK;
}

int LLook::SetBitmap(const RCPtr<LBitmap>& bitmap, int fillMode, int value)
{
    if (!bitmap) {
        const bool hadNone = mParts.GetCount() == 0;
        mParts.SetCount(0);
        return hadNone ? 1 : 0;
    }
    mParts.SetCount(0);
    mParts.Add(
        RCPtr<LVisualPart>(new LVisualPart(String(), bitmap, fillMode, 1.0f, nullptr,
                                           bitmap->GetWidth(), bitmap->GetHeight(), nullptr)));
    mBitmapValue = value;
    return NX_OK;
}

} // namespace NX
