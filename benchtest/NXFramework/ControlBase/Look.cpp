#include "ControlBase/Look.h"

#include <algorithm>

#include "Include/Assert.h"
#include "Include/Exception.h"
#include "Renderer/Renderer.h"
#include "Utilities/Computation/MathUtils.h"

#include <cmath>

namespace NX {

namespace look {

const char* const kLookUnit = "ControlBase/Look";

} // namespace look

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
    if (mFontText && mDescriptor)
        mFontText->SetAlignment(mDescriptor->textHAlign, mDescriptor->textVAlign);
    if (mDescriptor && mDescriptor->textForegroundPart)
        mTextForegroundPart = mDescriptor->textForegroundPart->GetVisualPart();
}

LLook::~LLook() = default;

void LLook::SetSize(int width, int height)
{
    if (width == mRect.width && height == mRect.height && mRect.width != 0)
        return;
    mRect.width = width;
    mRect.height = height;
    LayoutTextBox();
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

void LLook::LayoutTextBox()
{
    if (!mFontText)
        return;
    const float w = static_cast<float>(mRect.width);
    const float h = static_cast<float>(mRect.height);
    if (!mDescriptor || !mDescriptor->textRect.present) {
        mFontText->SetAvailableSize(mRect.width, mRect.height);
        mTextOrigin = PointI();
        return;
    }
    const RelativeRect& t = mDescriptor->textRect;
    const float left = std::fmaf(w, t.leftRel, static_cast<float>(t.leftAbs));
    const float right = std::fmaf(w, t.rightRel, static_cast<float>(t.rightAbs));
    const float top = std::fmaf(h, t.topRel, static_cast<float>(t.topAbs));
    const float bottom = std::fmaf(h, t.bottomRel, static_cast<float>(t.bottomAbs));
    mFontText->SetAvailableSize(MathUtils::RoundToInt(right - left),
                                MathUtils::RoundToInt(bottom - top));
    mTextOrigin = PointI(static_cast<int>(left), static_cast<int>(top));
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
    if (!mFontText || mFontText->GetText().IsEmpty())
        return NX_OK;
    ColorT color = mDescriptor ? mDescriptor->textColor : ColorT(0, 0, 0, 1);
    renderer->PushRelativeState(PointD(mRect.x, mRect.y), RectD(0, 0, mRect.width, mRect.height));
    struct PopOnExit
    {
        LRenderer& renderer;
        int count;
        ~PopOnExit()
        {
            while (count-- > 0)
                renderer.PopState();
        }
    } pop{*renderer, 1};
    if (const RCPtr<LVisualPart>& part = mTextForegroundPart) {
        const RCPtr<LFillDescription>& fill = part->GetFill();
        if (fill && fill->fillType != LFillDescription::kSolid)
            ThrowException<std::domain_error>(
                "Gradient fill for text foreground part not yet implemented.", look::kLookUnit,
                302);
        if (!fill && part->GetBitmap())
            ThrowException<std::domain_error>(
                "Bitmap fill for text foreground part not yet implemented.", look::kLookUnit, 293);
        if (!fill) {
            ReportAssertion(look::kLookUnit, 297);
            return NX_OK;
        }
        color = ColorT::Unpack(part->GetPixelInTarget(0.0f, 0.0f,
                                                      static_cast<float>(part->GetWidth()),
                                                      static_cast<float>(part->GetHeight())));
    }
    const int boxWidth = mFontText->GetAvailableWidth();
    const int boxHeight = mFontText->GetAvailableHeight();
    renderer->PushRelativeState(PointD(mTextOrigin.x, mTextOrigin.y),
                                RectD(0, 0, boxWidth, boxHeight));
    ++pop.count;
    const int count = mFontText->GetLineCount();
    for (int i = 0; i < count; ++i) {
        const RectF& line = mFontText->GetLineRect(i);
        const PointD at(MathUtils::RoundHalfAway(static_cast<double>(line.x)),
                        MathUtils::RoundHalfAway(static_cast<double>(line.y)));
        renderer->DrawText(mFontText->GetLine(i), mFontText->GetFont(), at, color);
    }
    return NX_OK;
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
