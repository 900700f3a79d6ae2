// LControl: construction, descriptor application, the creation steps, notifications, the value
// model and the end of a control's life. The tree, geometry, input, idle work and keys are in
// the other Control*.cpp sources of this folder.
#include "ControlBase/Control.h"

#include "Application/FrameworkApp.h"
#include "ControlBase/RootWindow.h"
#include "Include/Assert.h"
#include "Notification/NotificationCenter.h"

#include <cmath>
#include <cstdlib>

namespace NX {

namespace control_detail {

LFrameworkApp* App()
{
    return LFrameworkApp::GetCurrent();
}

} // namespace control_detail

LControl::LControl(const RCPtr<LControl>& parent, const String& name)
    : mName(name), mConditions(new LConditionsParam(0, 0, PointD())),
      mLocalHotKeys(new LGlobalHotKeyManager(nullptr)), mChildren(this)
{
    if (parent) {
        // The parent's list takes a reference on this object while it is still being built:
        // the construction keeps one of its own meanwhile.
        AddRef();
        SetParent(parent);
        DropConstructionReference();
    }
    if (LFrameworkApp* app = control_detail::App())
        if (app->GetControlFactory())
            mStringTable = app->GetControlFactory()->GetStringTable(parent, name);
}

LControl::~LControl() = default;

int32_t LControl::Now() const
{
    LFrameworkApp* app = control_detail::App();
    return app ? static_cast<int32_t>(app->GetTickCount())
               : static_cast<int32_t>(juce::Time::getMillisecondCounter());
}

double LControl::NowSeconds() const
{
    LFrameworkApp* app = control_detail::App();
    return app ? app->GetTimeSeconds() : juce::Time::getMillisecondCounterHiRes() / 1000.0;
}

// ---------------------------------------------------------------------------------------------
// Descriptor application and creation

void LControl::ApplyLooksFromDescriptor()
{
    mLooks.SetCount(0);
    mLookWeights.clear();
    const bool textSizing = mLayout && (mLayout->TextOverflowXType != kOverflowClip ||
                                        mLayout->TextOverflowYType != kOverflowClip);
    const LookSet& set = mDescriptor->lookSet;
    for (int i = 0; i < set.looks.GetCount(); ++i) {
        if (!set.looks[i]) {
            AddLook(RCPtr<LLook>());
            continue;
        }
        RCPtr<LLook> look(new LLook(set.looks[i], textSizing));
        if (look->GetFontText() && mLayout && mLayout->TextOverflowXType == kOverflowWrap)
            look->GetFontText()->SetWrap(true);
        look->SetSize(static_cast<int>(mRect.width), static_cast<int>(mRect.height));
        AddLook(look);
    }
}

NXRESULT LControl::ApplyDescriptor(const RCPtr<LControlDescriptor>& descriptor)
{
    if (!descriptor) {
        ReportAssertion(kControlUnit, 4545);
        return NX_E_INVALIDARG;
    }
    const bool reskin = mCreated;
    bool wasVisible = true;
    bool wasEnabled = true;
    if (reskin) {
        if (!mLayout)
            ReportAssertion(kControlUnit, 4550);
        else {
            wasVisible = mLayout->IsVisible;
            wasEnabled = mLayout->IsEnabled;
        }
        SetClipped(true);
    }
    mDescriptor = descriptor;
    mLayout = LLayoutDescriptor::Clone(descriptor->layout);

    const RCPtr<LRootWindow> window = mParent ? RCPtr<LRootWindow>() : mRootWindow;
    if (window) {
        mLayout->IsVisible = true;
        if (reskin) {
            RectI client = window->GetClientRect();
            RectI adjusted(0, 0, client.width, client.height);
            if (AdjustWindowRect(adjusted) == 1)
                window->SetBounds(adjusted);
            for (int axis = 0; axis < 2; ++axis) {
                mLayout->Position(axis).abs = axis == 0 ? adjusted.x : adjusted.y;
                mLayout->Position(axis).rel = 0.0f;
                mLayout->Size(axis).abs = axis == 0 ? adjusted.width : adjusted.height;
                mLayout->Size(axis).rel = 0.0f;
            }
        }
    }
    if (reskin) {
        mLayout->IsVisible = !wasVisible;
        SetVisible(wasVisible);
        mLayout->IsEnabled = wasEnabled;
        const int tab = mLayout->TabStop;
        if (descriptor->HasCreateParam("NOT_FOCUSABLE"))
            SetNotFocusable(IsCreateParamTrue(descriptor->GetCreateParam("NOT_FOCUSABLE")));
        else
            SetNotFocusable(tab < 0);
    }

    ApplyLooksFromDescriptor();

    const LookSet& set = descriptor->lookSet;
    mUseParentFont = set.useParentFont;
    mFontSizeRelative = set.sizeRelative;
    SetFontByName(set.fontName, set.fontStyle, set.sizeRelative, set.fontSize);

    if (reskin) {
        const String copy(mText);
        mText += String("~");
        SetText(copy, false);
    } else if (mStringTable) {
        String label;
        if (mStringTable->Lookup("LABEL", label))
            SetText(label, false);
    }

    if (!mLayout->ClipToParent)
        AdjustUnclippedChain(1);

    RCPtrArray<LControl, 1, 0> removed;
    mChildren.RemoveAll(&removed);
    mRect = RectD();
    Relayout();

    if (reskin) {
        mInSetBounds = true;
        for (int i = 0; i < descriptor->children.GetCount(); ++i) {
            const RCPtr<LControlDescriptor>& childDescriptor = descriptor->children[i];
            if (!childDescriptor)
                continue;
            int match = -1;
            for (int j = 0; j < removed.GetCount(); ++j)
                if (removed[j] && removed[j]->GetName() == childDescriptor->controlName) {
                    match = j;
                    break;
                }
            if (match >= 0) {
                if (AddChildControl(removed[match], childDescriptor) < 0)
                    ReportAssertion(kControlUnit, 4684);
                removed.RemoveRange(match, 1);
            } else if (!IsDeferredCreate(childDescriptor)) {
                LFrameworkApp* app = control_detail::App();
                RCPtr<LControl> child =
                    app && app->GetControlFactory()
                        ? app->GetControlFactory()->CreateControl(Self(), childDescriptor)
                        : RCPtr<LControl>();
                if (!child)
                    ReportAssertion(kControlUnit, 4693);
            }
        }
        for (int j = 0; j < removed.GetCount(); ++j)
            if (removed[j] && AddChildControl(removed[j], RCPtr<LControlDescriptor>()) < 0)
                ReportAssertion(kControlUnit, 4701);
        mInSetBounds = false;
        if (mChildren.GetCount() > 0)
            Relayout();
        UpdateConditions();
        OnCreated();
        mChildren.Touch();
        if (window) {
            for (int axis = 0; axis < 2; ++axis) {
                LayoutPositionEntry& position = mLayout->Position(axis);
                position.anchor = 0.0f;
                position.reference = kPositionClient;
                position.rel = 0.0f;
                position.abs = 0.0;
                LayoutSizeEntry& size = mLayout->Size(axis);
                size.reference = kSizeClient;
                size.rel = 1.0f;
                size.abs = 0.0;
            }
            Relayout();
            Invalidate();
        }
        return NX_OK;
    }

    if (removed.GetCount() > 0)
        ReportAssertion(kControlUnit, 4713);
    ActivateLook(0);
    mConditions->previousConditions = mConditions->conditions;
    mConditions->conditions = GetConditionFlags();
    mConditions->position = mPressPosition;
    return NX_OK;
}

NXRESULT LControl::AddChildControl(const RCPtr<LControl>& child,
                                   const RCPtr<LControlDescriptor>& descriptor)
{
    if (!child || !descriptor) {
        ReportAssertion(kControlUnit, 4753);
        return NX_E_FAIL;
    }
    const NXRESULT result = child->SetParent(Self());
    if (result < 0) {
        ReportAssertion(kControlUnit, 4758);
        return result;
    }
    return child->ApplyDescriptor(descriptor);
}

NXRESULT LControl::CreateChildControls(const RCPtr<LControlDescriptor>& descriptor)
{
    mChildren.RemoveAll();
    LFrameworkApp* app = control_detail::App();
    if (descriptor && app && app->GetControlFactory()) {
        for (int i = 0; i < descriptor->children.GetCount(); ++i) {
            const RCPtr<LControlDescriptor>& childDescriptor = descriptor->children[i];
            if (!childDescriptor || IsDeferredCreate(childDescriptor))
                continue;
            RCPtr<LControl> child =
                app->GetControlFactory()->CreateControl(Self(), childDescriptor);
            if (!child || child->GetParent().Get() != this)
                ReportAssertion(kControlUnit, 4784);
        }
    }
    Relayout();
    return NX_OK;
}

NXRESULT LControl::Initialize()
{
    if (LFrameworkApp* app = control_detail::App())
        mApplicationCenter = app->GetApplicationCenter();
    mHandlerTable = new HandlerTable(this);
    if (ReadCreateParams() < 0)
        ReportAssertion(kControlUnit, 159);
    if (!mStringTable)
        return NX_OK;
    String toolTip;
    if (mStringTable->Lookup("TOOLTIP", toolTip))
        mToolTipText = toolTip;
    mLocalHotKeys->LoadHotKeys(mStringTable, "LHK");
    if (mParent && !mLocalHotKeys->IsEmpty()) {
        mHandlerTable->AddHandler(&LControl::SiblingKeyHandler,
                                  RCPtr<LNotificationDistributor>(mParent), "NID_SIBLING_KEY");
        mHandlerTable->AddHandler(&LControl::SiblingKeyHandler, "NID_SIBLING_KEY");
    }
    return NX_OK;
}

NXRESULT LControl::ReadCreateParams()
{
    const bool tabNegative = mLayout && mLayout->TabStop < 0;
    if (!mDescriptor || mDescriptor->createParams.empty()) {
        SetNotFocusable(tabNegative);
        return NX_OK;
    }
    if (mDescriptor->HasCreateParam("INITIAL_VALUE"))
        SetNormalizedValue(std::atof(mDescriptor->GetCreateParam("INITIAL_VALUE").GetString()));
    if (mDescriptor->HasCreateParam("NOT_FOCUSABLE"))
        SetNotFocusable(IsCreateParamTrue(mDescriptor->GetCreateParam("NOT_FOCUSABLE")));
    else
        SetNotFocusable(tabNegative);
    if (mDescriptor->HasCreateParam("USE_PARENT_TOOLTIP"))
        mUseParentToolTip = IsCreateParamTrue(mDescriptor->GetCreateParam("USE_PARENT_TOOLTIP"));
    if (mDescriptor->HasCreateParam("WANTS_TAB"))
        mWantsTab = IsCreateParamTrue(mDescriptor->GetCreateParam("WANTS_TAB"));
    return NX_OK;
}

String LControl::GetTableString(const String& key) const
{
    if (!mStringTable) {
        ReportAssertion(kControlHeader, 543);
        return String();
    }
    String text;
    if (!mStringTable->Lookup(key, text)) {
        ReportAssertion(kControlHeader, 545);
        return String();
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// Notifications

NotificationHandlerResultCode
LControl::HandleNotification(const RCPtr<LNotificationDistributor>& distributor,
                             const ConstRCPtr<LNotification>& notification)
{
    if (!mHandlerTable || !mCreated)
        return 0;
    return mHandlerTable->Dispatch(distributor, notification);
}

NXRESULT LControl::UnregisterNotification(const RCPtr<LNotificationDistributor>& distributor,
                                          const char* id)
{
    if (mHandlerTable)
        mHandlerTable->EraseHandler(distributor.Get(), id);
    return LNotificationClient::UnregisterNotification(distributor, id);
}

NXRESULT LControl::Send(const char* name, const RCPtr<LRefCountedObject>& payload)
{
    RCPtr<LNotification> notification = LNotification::Create(name, payload);
    if (!notification) {
        ReportAssertion("_Build/../Notification/NotificationDistributor", 72);
        return NX_E_FAIL;
    }
    return SendNotification(notification);
}

NotificationHandlerResultCode LControl::DeliverToSelf(const char* name,
                                                      const RCPtr<LRefCountedObject>& payload)
{
    RCPtr<LNotification> notification = LNotification::Create(name, payload);
    if (!notification)
        return 0;
    return HandleNotification(RCPtr<LNotificationDistributor>(), notification);
}

// ---------------------------------------------------------------------------------------------
// Value

NXRESULT LControl::SetValueRange(int scale, double minimum, double maximum)
{
    if (scale != 0 && !(scale == 1 && minimum > 0 && maximum > 0)) {
        ReportAssertion(kControlHeader, 216);
        return NX_E_INVALIDARG;
    }
    mScale = scale;
    mMinimum = minimum;
    mMaximum = maximum;
    return NX_OK;
}

double LControl::NormalizedToValue(double t) const
{
    if (mScale == 1)
        return mMinimum * std::pow(mMaximum / mMinimum, t);
    if (mScale != 0)
        ReportAssertion(kControlUnit, 4852);
    return mMinimum + (mMaximum - mMinimum) * t;
}

double LControl::ValueToNormalized(double v) const
{
    const double low = std::min(mMinimum, mMaximum);
    const double high = std::max(mMinimum, mMaximum);
    v = std::min(high, std::max(low, v));
    if (mMinimum == mMaximum)
        return 0.0;
    if (mScale == 1)
        return std::log(v / mMinimum) / std::log(mMaximum / mMinimum);
    if (mScale != 0)
        ReportAssertion(kControlUnit, 4878);
    return (v - mMinimum) / (mMaximum - mMinimum);
}

double LControl::SetNormalizedValue(double value)
{
    if (!(value >= 0.0 && value <= 1.0)) {
        ReportAssertion(kControlUnit, 517);
        value = std::isnan(value) ? 0.0 : std::min(1.0, std::max(0.0, value));
    }
    if (value != mValue) {
        mValue = value;
        OnValueChanged();
        Send("NID_VALUE_CHANGE", RCPtr<LRefCountedObject>(RCPtr<LValueParam>(
                                     new LValueParam(mValue, NormalizedToValue(mValue)))));
    }
    return mValue;
}

NotificationHandlerResultCode
LControl::ValueSourceHandler(const RCPtr<LNotificationDistributor>&,
                             const ConstRCPtr<LNotification>& notification)
{
    const LValueParam* value =
        notification ? dynamic_cast<const LValueParam*>(notification->GetData().Get()) : nullptr;
    if (!value) {
        ReportAssertion(kControlUnit, 4908);
        return 1;
    }
    SetNormalizedValue(value->normalizedValue);
    return 1;
}

NXRESULT LControl::RegisterValueSource(const RCPtr<LNotificationDistributor>& source,
                                       const char* name)
{
    if (!source) {
        ReportAssertion(kControlUnit, 4887);
        return NX_E_INVALIDARG;
    }
    if (!mHandlerTable)
        mHandlerTable = new HandlerTable(this);
    const NXRESULT result = mHandlerTable->AddHandler(&LControl::ValueSourceHandler, source, name);
    if (result < 0)
        ReportAssertion(kControlUnit, 4892);
    return result;
}

NXRESULT LControl::UnregisterValueSource(const RCPtr<LNotificationDistributor>& source,
                                         const char* name)
{
    if (!source || !mHandlerTable) {
        ReportAssertion(kControlUnit, 4897);
        return NX_E_INVALIDARG;
    }
    const NXRESULT result = mHandlerTable->RemoveHandler(source, name);
    if (result < 0)
        ReportAssertion(kControlUnit, 4902);
    return result;
}

// ---------------------------------------------------------------------------------------------
// End of life

NXRESULT LControl::Close()
{
    RCPtr<LControl> self = Self();
    SetVisible(false);
    SetClipped(true);
    if (mCaptured)
        ReleaseMouseCapture();
    while (mIdleRequests > 0)
        UnregisterFromIdle();
    if (mParent)
        return SetParent(RCPtr<LControl>());
    return SetRootWindow(RCPtr<LRootWindow>());
}

NXRESULT LControl::RemoveContainedReferences()
{
    UnregisterAllClients();
    if (mMenuItemUpdater) {
        RCPtr<LMenuItemUpdater> updater = mMenuItemUpdater;
        mMenuItemUpdater = nullptr;
        AdjustContainedRefCount(-1);
        updater->Detach();
    }
    mChildren.RemoveAll();
    return LNotificationClient::RemoveContainedReferences();
}

} // namespace NX
