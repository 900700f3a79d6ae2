#include "ControlBase/Look.h"

#include <algorithm>

#include "Renderer/Renderer.h"

namespace NX {

LLook::LLook(const RCPtr<LLookDescriptor>& descriptor, bool textSizing) : mDescriptor(descriptor)
{
    if (mDescriptor) {
        for (int i = 0; i < mDescriptor->visualParts.GetCount(); ++i)
            if (mDescriptor->visualParts[i])
                mParts.Add(mDescriptor->visualParts[i]->GetVisualPart());
        mDocked = mDescriptor->clientPart || mDescriptor->dockedParts.GetCount() > 0;
        for (int i = 0; i < mDescriptor->dockedParts.GetCount(); ++i) {
            const RCPtr<LDockedPart>& docked = mDescriptor->dockedParts[i];
            mDockedParts.Add(docked && docked->GetPart() ? docked->GetPart()->GetVisualPart()
                                                         : RCPtr<LVisualPart>());
        }
        mPartRects.resize(static_cast<size_t>(mDockedParts.GetCount()));
        if (mDescriptor->clientPart && mDescriptor->clientPart->GetPart())
            mClientPart = mDescriptor->clientPart->GetPart()->GetVisualPart();
    }
    if (textSizing || (mDescriptor && mDescriptor->textRect.present))
        mFontText.reset(new LFontText);
}

LLook::~LLook() = default;

void LLook::SetSize(int width, int height)
{
    if (width == mRect.width && height == mRect.height && mRect.width != 0)
        return;
    mRect.width = width;
    mRect.height = height;
    if (!mDocked)
        return;
    const auto clamp = [](int v, int high) { return std::max(0, std::min(v, std::max(0, high))); };
    if (mDescriptor->clientPart) {
        const DockedPlacement& c = mDescriptor->clientPart->GetPlacement();
        mClientRect.x = clamp(c.left, width);
        mClientRect.y = clamp(c.top, height);
        mClientRect.width = clamp(c.right + (width - mClientRect.x), width - mClientRect.x);
        mClientRect.height = clamp(c.bottom + (height - mClientRect.y), height - mClientRect.y);
    }
    for (int i = 0; i < mDescriptor->dockedParts.GetCount(); ++i) {
        const RCPtr<LDockedPart>& docked = mDescriptor->dockedParts[i];
        if (!docked)
            continue;
        const DockedPlacement& p = docked->GetPlacement();
        const RCPtr<LVisualPartDescriptor>& part = docked->GetPart();
        const int w = p.hasWidth ? p.width : (part ? part->width : 0);
        const int h = p.hasHeight ? p.height : (part ? part->height : 0);
        int left = (p.flags & LDockedPart::kLeft) ? p.left : 0;
        int top = (p.flags & LDockedPart::kTop) ? p.top : 0;
        int right = (p.flags & LDockedPart::kRight) ? width + p.right : width;
        int bottom = (p.flags & LDockedPart::kBottom) ? height + p.bottom : height;
        if (!(p.flags & LDockedPart::kLeft))
            left = right - w;
        if (!(p.flags & LDockedPart::kTop))
            top = bottom - h;
        if (!(p.flags & LDockedPart::kRight))
            right = left + w;
        if (!(p.flags & LDockedPart::kBottom))
            bottom = top + h;
        if (!(p.flags & (LDockedPart::kLeft | LDockedPart::kRight))) {
            left = (width - w) / 2;
            right = left + w;
        }
        if (!(p.flags & (LDockedPart::kTop | LDockedPart::kBottom))) {
            top = (height - h) / 2;
            bottom = top + h;
        }
        mPartRects[static_cast<size_t>(i)] = RectI(left, top, right - left, bottom - top);
    }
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
    if (mDocked) {
        // Docked parts in index order, then the client part.
        const auto at = [x, y](const RCPtr<LVisualPart>& part, const RectI& r) {
            return part ? part->GetPixelInTarget(x - r.x, y - r.y, static_cast<float>(r.width),
                                                 static_cast<float>(r.height))
                        : kTransparentPixel;
        };
        for (int i = 0; i < mDockedParts.GetCount(); ++i) {
            const uint32_t pixel = at(mDockedParts[i], mPartRects[static_cast<size_t>(i)]);
            if (pixel >= 0x1000000)
                return pixel;
        }
        return at(mClientPart, mClientRect);
    }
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
    if (mDocked && mDescriptor->clientPart)
        return mClientRect;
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
    const auto draw = [&renderer](const RCPtr<LVisualPart>& part, const RectI& r) {
        if (!part || r.width <= 0 || r.height <= 0)
            return;
        renderer->PushRelativeState(PointD(r.x, r.y), RectD(0, 0, r.width, r.height));
        part->Draw(renderer, static_cast<float>(r.width), static_cast<float>(r.height));
        renderer->PopState();
    };
    for (int i = 0; i < mParts.GetCount(); ++i)
        draw(mParts[i], RectI(0, 0, mRect.width, mRect.height));
    for (int i = 0; i < mDockedParts.GetCount(); ++i)
        draw(mDockedParts[i], mPartRects[static_cast<size_t>(i)]);
    draw(mClientPart, mClientRect);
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
