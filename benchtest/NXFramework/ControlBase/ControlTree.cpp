// LControl: the child list with its orders, parent and root-window links, children made on
// demand and removed later, reordering, and the visible and enabled flags.
#include "Application/FrameworkApp.h"
#include "ControlBase/Control.h"
#include "ControlBase/RootWindow.h"
#include "Include/Assert.h"

#include <algorithm>
#include <climits>

namespace NX {

namespace control_tree {

int DockedAxes(const LControl& control)
{
    const RCPtr<LLayoutDescriptor>& layout = control.GetLayout();
    return layout ? (layout->XIsDocked ? 1 : 0) + (layout->YIsDocked ? 1 : 0) : 0;
}

} // namespace control_tree

// ---------------------------------------------------------------------------------------------
// ChildControlList

NXRESULT LControl::ChildControlList::Add(const RCPtr<LControl>& child)
{
    if (!child)
        return NX_E_INVALIDARG;
    for (int i = mChildren.GetCount() - 1; i >= 0; --i) {
        const RCPtr<LControl>& existing = mChildren[i];
        if (!existing) {
            ReportAssertion(kControlUnit, 3189);
            continue;
        }
        if (existing->GetName() == child->GetName()) {
            ReportAssertion(kControlUnit, 3191);
            return NX_E_FAIL;
        }
    }
    const int added = child->mUnclippedCount + (child->IsClipped() ? 0 : 1);
    for (LControl* c = mOwner; c; c = c->mParent.Get())
        c->mUnclippedCount += added;
    child->mParent = mOwner;
    mOwner->AdjustContainedRefCount(1);
    mChildren.Add(child);
    Touch();
    return NX_OK;
}

int LControl::ChildControlList::Remove(const RCPtr<LControl>& child)
{
    int index = -1;
    for (int i = mChildren.GetCount() - 1; i >= 0; --i)
        if (mChildren[i] == child) {
            index = i;
            break;
        }
    if (index < 0)
        return -1;
    RCPtr<LControl> keep = child;
    const int removed = child->mUnclippedCount + (child->IsClipped() ? 0 : 1);
    for (LControl* c = mOwner; c; c = c->mParent.Get())
        c->mUnclippedCount -= removed;
    // The owner stays alive through its own handling of the removal.
    RCPtr<LControl> owner(mOwner);
    mOwner->AdjustContainedRefCount(-1);
    child->mParent = nullptr;
    mChildren.RemoveRange(index, 1);
    Touch();
    mOwner->OnChildRemoved(keep, index);
    return index;
}

int LControl::ChildControlList::RemoveAll(RCPtrArray<LControl, 1, 0>* removed)
{
    if (mChildren.GetCount() == 0)
        return 1;
    if (removed) {
        removed->SetCount(0);
        for (int i = 0; i < mChildren.GetCount(); ++i)
            removed->Add(mChildren[i]);
    }
    while (mChildren.GetCount() > 0) {
        RCPtr<LControl> last = mChildren[mChildren.GetCount() - 1];
        if (Remove(last) < 0)
            mChildren.RemoveRange(mChildren.GetCount() - 1, 1);
    }
    return 0;
}

void LControl::ChildControlList::SortIfStale()
{
    if (mSortedAt != mChangeCounter)
        Sort();
}

void LControl::ChildControlList::Sort()
{
    const unsigned n = static_cast<unsigned>(mChildren.GetCount());
    mTabOrder.resize(n);
    mZOrder.resize(n);
    for (unsigned i = 0; i < n; ++i)
        mTabOrder[i] = mZOrder[i] = i;
    auto tab = [this](unsigned i) {
        const RCPtr<LControl>& c = mChildren[static_cast<int>(i)];
        return c && c->mLayout ? c->mLayout->TabStop : 0;
    };
    std::stable_sort(mTabOrder.begin(), mTabOrder.end(),
                     [&](unsigned a, unsigned b) { return tab(a) < tab(b); });
    auto key = [this](unsigned i) {
        const RCPtr<LControl>& c = mChildren[static_cast<int>(i)];
        if (!c)
            return std::make_tuple(0, 0, 0);
        return std::make_tuple(c->IsClipped() ? 0 : 1, control_tree::DockedAxes(*c),
                               c->mLayout ? c->mLayout->Z_Order : 0);
    };
    std::stable_sort(mZOrder.begin(), mZOrder.end(),
                     [&](unsigned a, unsigned b) { return key(a) < key(b); });
    mSortedAt = mChangeCounter;
}

const RCPtr<LControl>& LControl::ChildControlList::GetAt(int index, int order)
{
    if (index < 0 || index >= mChildren.GetCount())
        ThrowException<std::runtime_error>("", kControlUnit, 3330);
    switch (order) {
    case kListOrder: return mChildren[index];
    case kZOrder:
        SortIfStale();
        return mChildren[static_cast<int>(mZOrder[static_cast<size_t>(index)])];
    case kTabOrder:
        SortIfStale();
        return mChildren[static_cast<int>(mTabOrder[static_cast<size_t>(index)])];
    default: ThrowException<std::runtime_error>("", kControlUnit, 3350);
    }
}

int LControl::ChildControlList::IndexOf(const LControl* child, int order)
{
    for (int i = mChildren.GetCount() - 1; i >= 0; --i)
        if (GetAt(i, order).Get() == child)
            return i;
    return -1;
}

void LControl::ChildControlList::Swap(int a, int b)
{
    std::swap(mChildren[a], mChildren[b]);
    Touch();
}

// ---------------------------------------------------------------------------------------------
// Parent and root window

NXRESULT LControl::SetParent(const RCPtr<LControl>& parent)
{
    if (parent == mParent)
        return 1;
    RCPtr<LControl> self = Self();
    if (mParent) {
        Invalidate();
        RCPtr<LControl> old = mParent;
        old->mChildren.Remove(self);
        if (mParent)
            ReportAssertion(kControlUnit, 412);
        if (mRootWindow)
            ReportAssertion(kControlUnit, 413);
    } else {
        mRootWindow = nullptr;
    }
    if (parent) {
        parent->FlushRemovals();
        parent->mChildren.Add(self);
    }
    if (mParent != parent)
        ReportAssertion(kControlUnit, 429);
    return NX_OK;
}

NXRESULT LControl::SetRootWindow(const RCPtr<LRootWindow>& window)
{
    if (mParent) {
        ReportAssertion(kControlUnit, 438);
        return NX_E_FAIL;
    }
    mRootWindow = window;
    if (window) {
        window->SetTitle(mText);
        RegisterIdleTree();
    }
    return NX_OK;
}

RCPtr<LRootWindow> LControl::GetRootWindow() const
{
    const LControl* top = this;
    while (top->mParent)
        top = top->mParent.Get();
    return top->mRootWindow;
}

RCPtr<LControl> LControl::GetRootControl() const
{
    const LControl* top = this;
    while (top->mParent)
        top = top->mParent.Get();
    return RCPtr<LControl>(const_cast<LControl*>(top));
}

bool LControl::IsDescendantOf(const LControl* control) const
{
    for (const LControl* c = mParent.Get(); c; c = c->mParent.Get())
        if (c == control)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Finding, making and removing children

RCPtr<LControl> LControl::FindChild(const String& name)
{
    for (int i = mChildren.GetCount() - 1; i >= 0; --i) {
        const RCPtr<LControl>& child = mChildren.GetAt(i);
        if (child && child->mName == name)
            return child;
    }
    return RCPtr<LControl>();
}

bool LControl::IsDeferredCreate(const RCPtr<LControlDescriptor>& descriptor) const
{
    return descriptor && descriptor->HasCreateParam("DEFER_CREATE") &&
           IsCreateParamTrue(descriptor->GetCreateParam("DEFER_CREATE"));
}

RCPtr<LControl> LControl::FindOrCreateChild(const String& name)
{
    RCPtr<LControl> child = FindChild(name);
    if (child)
        return child;
    LFrameworkApp* app = LFrameworkApp::GetCurrent();
    const RCPtr<LControlDescriptor> descriptor =
        mDescriptor ? mDescriptor->FindChildDescriptor(name) : RCPtr<LControlDescriptor>();
    if (descriptor && app && app->GetControlFactory()) {
        RCPtr<LControl> made = app->GetControlFactory()->CreateControl(Self(), descriptor);
        if (!made || made->GetParent().Get() != this)
            ReportAssertion(kControlUnit, 4163);
    } else {
        ReportAssertion(kControlUnit, 4163);
    }
    return FindChild(name);
}

NXRESULT LControl::ShowChild(const String& name)
{
    RCPtr<LControl> child = FindOrCreateChild(name);
    if (!child) {
        ReportAssertion(kControlUnit, 4173);
        return NX_E_FAIL;
    }
    child->SetVisible(true);
    return NX_OK;
}

NXRESULT LControl::HideChild(const String& name)
{
    RCPtr<LControl> child = FindChild(name);
    if (!child)
        return NX_E_FAIL;
    if (IsDeferredCreate(child->GetDescriptor())) {
        child->Close();
        return 1;
    }
    child->SetVisible(false);
    return NX_OK;
}

NXRESULT LControl::RemoveChildLater(const RCPtr<LControl>& child)
{
    if (!child || child->GetParent().Get() != this) {
        ReportAssertion(kControlUnit, 332);
        return NX_E_INVALIDARG;
    }
    if (child->IsCaptured())
        child->ReleaseMouseCapture();
    child->SetVisible(false);
    for (int i = 0; i < mPendingRemovals.GetCount(); ++i)
        if (mPendingRemovals[i] == child)
            return NX_OK;
    mPendingRemovals.Add(child);
    if (mPendingRemovals.GetCount() == 1)
        RegisterForIdle();
    return NX_OK;
}

void LControl::FlushRemovals()
{
    const bool had = mPendingRemovals.GetCount() > 0;
    while (mPendingRemovals.GetCount() > 0) {
        RCPtr<LControl> child = mPendingRemovals[0];
        const String name = child ? child->GetName() : String();
        if (child)
            child->Close();
        mPendingRemovals.RemoveRange(0, 1);
        if (child && FindChild(name))
            ReportAssertion(kControlUnit, 386);
    }
    if (had)
        UnregisterFromIdle();
}

bool LControl::IsPendingRemoval(const LControl* child) const
{
    for (int i = 0; i < mPendingRemovals.GetCount(); ++i)
        if (mPendingRemovals[i].Get() == child)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Reordering

// Numbers the siblings first..first+n-1 in their present Z order (when a Z order reached the end
// of its range); gives the number after the last.
int LControl::RenumberSiblingsByZ(int first)
{
    ChildControlList& siblings = mParent->mChildren;
    const int n = siblings.GetCount();
    std::vector<RCPtr<LControl>> byZ;
    for (int i = 0; i < n; ++i)
        byZ.push_back(siblings.GetAt(i, kZOrder));
    for (int i = 0; i < n; ++i)
        if (byZ[static_cast<size_t>(i)]->mLayout)
            byZ[static_cast<size_t>(i)]->mLayout->Z_Order = first + i;
    return first + n;
}

NXRESULT LControl::BringToFront()
{
    if (!mParent)
        return 1;
    ChildControlList& siblings = mParent->mChildren;
    int highest = INT_MIN;
    for (int i = 0; i < siblings.GetCount(); ++i)
        if (siblings.GetAt(i)->mLayout)
            highest = std::max(highest, siblings.GetAt(i)->mLayout->Z_Order);
    if (highest == INT_MAX)
        return SetZOrder(RenumberSiblingsByZ(0));
    return SetZOrder(highest + 1);
}

NXRESULT LControl::SendToBack()
{
    if (!mParent)
        return 1;
    ChildControlList& siblings = mParent->mChildren;
    int lowest = INT_MAX;
    for (int i = 0; i < siblings.GetCount(); ++i)
        if (siblings.GetAt(i)->mLayout)
            lowest = std::min(lowest, siblings.GetAt(i)->mLayout->Z_Order);
    if (lowest == INT_MIN) {
        RenumberSiblingsByZ(1);
        return SetZOrder(0);
    }
    return SetZOrder(lowest - 1);
}

NXRESULT LControl::SetZOrder(int value)
{
    if (!mLayout)
        return NX_E_FAIL;
    if (mLayout->Z_Order == value)
        return 1;
    mLayout->Z_Order = value;
    if (mParent)
        mParent->mChildren.Touch();
    Invalidate();
    return NX_OK;
}

NXRESULT LControl::SwapChildren(int a, int b, bool keepValues)
{
    const int count = mChildren.GetCount();
    if (a < 0 || b < 0 || a >= count || b >= count)
        return NX_E_INVALIDARG;
    RCPtr<LControl> first = mChildren.GetAt(a);
    RCPtr<LControl> second = mChildren.GetAt(b);
    if (keepValues && first->mLayout && second->mLayout) {
        RCPtr<LLayoutDescriptor> la = LLayoutDescriptor::Clone(first->mLayout);
        RCPtr<LLayoutDescriptor> lb = LLayoutDescriptor::Clone(second->mLayout);
        // Each keeps its own state flags and abs values; the rules are exchanged.
        first->mLayout->CopyLayoutFrom(*lb, true);
        second->mLayout->CopyLayoutFrom(*la, true);
    } else {
        std::swap(first->mLayout, second->mLayout);
    }
    std::swap(first->mName, second->mName);
    mChildren.Swap(a, b);
    const NXRESULT result = RelayoutChildrenFrom(std::min(a, b));
    if (result == 1) {
        first->Invalidate();
        second->Invalidate();
    }
    return NX_OK;
}

NXRESULT LControl::RenameChild(const RCPtr<LControl>& child, const String& name)
{
    if (!child)
        return NX_E_INVALIDARG;
    if (child->mName == name)
        return 1;
    if (FindChild(name)) {
        ReportAssertion(kControlUnit, 3292);
        return NX_E_FAIL;
    }
    const int index = mChildren.IndexOf(child.Get());
    if (index < 0) {
        ReportAssertion(kControlUnit, 3297);
        return NX_E_INVALIDARG;
    }
    const String oldName = child->mName;
    child->mName = name;
    for (int i = index + 1; i < mChildren.GetCount(); ++i) {
        const RCPtr<LControl>& later = mChildren.GetAt(i);
        if (later && later->mLayout)
            later->mLayout->RenameReference(oldName, name);
    }
    return NX_OK;
}

// ---------------------------------------------------------------------------------------------
// Visible and enabled

bool LControl::IsVisible(bool recursive) const
{
    for (const LControl* c = this; c; c = recursive ? c->mParent.Get() : nullptr) {
        if (!c->mLayout || !c->mLayout->IsVisible || c->mRect.width <= 0 || c->mRect.height <= 0)
            return false;
    }
    return true;
}

bool LControl::IsEnabled(bool recursive) const
{
    for (const LControl* c = this; c; c = recursive ? c->mParent.Get() : nullptr)
        if (!c->mLayout || !c->mLayout->IsEnabled)
            return false;
    return true;
}

bool LControl::SetVisible(bool visible)
{
    if (!mLayout || mLayout->IsVisible == visible)
        return IsVisible(true);
    RCPtr<LControl> self = Self();
    if (!visible) {
        Invalidate();
        InvalidateUnclipped();
        mLayout->IsVisible = false;
        if ((mHasFocus || mContainsFocus) && mParent)
            mParent->SetFocus(true);
    } else {
        mLayout->IsVisible = true;
        if (CanTakeFocus() && mParent && mParent->HasFocus())
            SetFocus(true);
        Invalidate();
        InvalidateUnclipped();
    }
    UpdateConditions();
    return IsVisible(true);
}

NXRESULT LControl::SetEnabled(bool enabled)
{
    if (!mLayout || mLayout->IsEnabled == enabled)
        return 1;
    RCPtr<LControl> self = Self();
    mLayout->IsEnabled = enabled;
    if (!enabled && (mHasFocus || mContainsFocus) && mParent)
        mParent->SetFocus(true);
    if (CanTakeFocus() && mParent && mParent->HasFocus())
        SetFocus(true);
    UpdateConditions();
    Invalidate();
    InvalidateUnclipped();
    return NX_OK;
}

// ---------------------------------------------------------------------------------------------
// Collections

int LControl::CollectDescendants(RCPtrArray<LControl, 1, 0>& out)
{
    out.SetCount(0);
    std::function<void(LControl&)> walk = [&](LControl& control) {
        for (int i = 0; i < control.mChildren.GetCount(); ++i) {
            const RCPtr<LControl>& child = control.mChildren.GetAt(i);
            out.Add(child);
            walk(*child);
        }
    };
    walk(*this);
    return out.GetCount();
}

void LControl::CollectByName(const String& name, RCPtrArray<LControl, 1, 0>& out)
{
    for (int i = mChildren.GetCount() - 1; i >= 0; --i) {
        const RCPtr<LControl>& child = mChildren.GetAt(i);
        if (child->mName == name)
            out.Add(child);
        RCPtrArray<LControl, 1, 0> below;
        child->CollectByName(name, below);
        for (int j = below.GetCount() - 1; j >= 0; --j)
            out.Add(below[j]);
    }
}

RectI LControl::GetChildrenBounds()
{
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (int i = 0; i < mChildren.GetCount(); ++i) {
        const RCPtr<LControl>& child = mChildren.GetAt(i);
        if (child->IsDocked(kDockedEither))
            continue;
        const RectI r = ToRectI(child->mRect);
        left = std::min(left, r.x);
        top = std::min(top, r.y);
        right = std::max(right, r.x + r.width);
        bottom = std::max(bottom, r.y + r.height);
    }
    return RectI(left, top, right - left, bottom - top);
}

NXRESULT LControl::RelayoutChildrenFrom(int index)
{
    NXRESULT result = mChildren.GetCount();
    for (int i = std::max(0, index); i < mChildren.GetCount(); ++i)
        result = mChildren.GetAt(i)->Relayout();
    return result;
}

} // namespace NX
