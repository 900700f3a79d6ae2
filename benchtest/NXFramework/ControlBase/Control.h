// LControl: the base of every control. A control is a notification distributor (it sends its
// input, condition and value notifications), a notification client (with a handler table of its
// own), a taggable object and an input target. Controls form a tree (ChildControlList with list,
// z-order and tab-order views); the top control is attached to a root window, which routes input
// into the tree and paints it. A control is built by its create function from a skin descriptor:
// ApplyDescriptor, CreateChildControls, Initialize, OnCreated, then marked created; only then does
// it dispatch notifications. Everything runs on the message thread; nothing is locked.
#pragma once

#include "ControlBase/ConditionsParam.h"
#include "ControlBase/ControlDescriptor.h"
#include "ControlBase/KeyParam.h"
#include "ControlBase/Look.h"
#include "ControlBase/MenuItemUpdater.h"
#include "ControlBase/MouseButtonParam.h"
#include "ControlBase/MouseWheelParam.h"
#include "ControlBase/SiblingKeyParam.h"
#include "ControlBase/StringTable.h"
#include "ControlBase/UITarget.h"
#include "ControlBase/ValueParam.h"
#include "Controls/MenuDescriptor.h"
#include "Notification/NotificationClient.h"
#include "Notification/NotificationDistributor.h"
#include "Notification/NotificationHandler.h"
#include "ObjectBase/TaggableObject.h"
#include "System/HotKeyManager.h"
#include "Utilities/Graphics/RgnLight.h"

#include <climits>
#include <functional>
#include <vector>

namespace NX {

// The unit names the control sources report their assertions under.
inline constexpr const char* kControlUnit = "ControlBase/Control";
inline constexpr const char* kControlHeader = "Application/../ControlBase/Control";

class LRootWindow;
class LRenderer;
class LRenderContextInfo;
class LNotificationCenter;
class LMenuDescriptor;
class LPopupMenu;

class LControl : public UITarget,
                 public virtual LNotificationClient,
                 public virtual LNotificationDistributor,
                 public virtual LTaggableObject
{
public:
    // Condition bits.
    enum Conditions : uint32_t {
        kHasFocus = 0x1,
        kContainsFocus = 0x2,
        kMouseOver = 0x4,
        kCaptured = 0x8,
        kLeftPressed = 0x10,
        kMiddlePressed = 0x20,
        kRightPressed = 0x40,
        kLeftDragging = 0x80,
        kMiddleDragging = 0x100,
        kRightDragging = 0x200,
        kEnabled = 0x400,
        kVisible = 0x800,
        kHover = 0x1000
    };
    // Child orders.
    enum Order { kListOrder = 0, kZOrder = 1, kTabOrder = 2 };
    // Docking queries.
    enum Docking { kDockedX = 0, kDockedY = 1, kDockedOne = 2, kDockedBoth = 3, kDockedEither = 4 };
    // Drag modes.
    enum DragMode {
        kDragNone = 0,
        kDragMove = 1,
        kDragInParent = 2,
        kDragInParentScroll = 3,
        kDragResize = 4,
        kDragResizeScroll = 5,
        kDragTouchScroll = 6
    };
    // Edit commands (shared with the clipboard).
    enum EditCommand { kEditDelete = 0, kEditCut = 1, kEditCopy = 2, kEditPaste = 3 };

    typedef LNotificationHandler<LControl> HandlerTable;
    typedef NotificationHandlerResultCode (LControl::*Handler)(
        const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>&);

    // The children of a control with their three orders. The z-order and tab-order views are
    // rebuilt lazily when the change counter moved.
    class ChildControlList
    {
    public:
        explicit ChildControlList(LControl* owner) : mOwner(owner) {}
        virtual ~ChildControlList() = default;

        // 0x80000003 for null; 0x80000008 for a name already taken.
        NXRESULT Add(const RCPtr<LControl>& child);
        // The list index it had, or -1.
        int Remove(const RCPtr<LControl>& child);
        // 1 when the list was empty already.
        int RemoveAll(RCPtrArray<LControl, 1, 0>* removed = nullptr);
        // Throws for an index not below the count or an order other than 0, 1, 2.
        const RCPtr<LControl>& GetAt(int index, int order = kListOrder);
        int GetCount() const { return mChildren.GetCount(); }
        int IndexOf(const LControl* child, int order = kListOrder);
        void Sort();
        void Touch() { ++mChangeCounter; }
        int GetChangeCounter() const { return mChangeCounter; }
        // Swaps two list entries.
        void Swap(int a, int b);

    private:
        void SortIfStale();

        LControl* mOwner;
        RCPtrArray<LControl, 1, 0> mChildren;
        std::vector<unsigned> mTabOrder;
        std::vector<unsigned> mZOrder;
        int mChangeCounter = 1;
        int mSortedAt = 0;
    };

    LControl(const RCPtr<LControl>& parent, const String& name);
    ~LControl() override;

    // -------------------------------------------------------------------------------------------
    // UITarget
    NXRESULT MouseEnter() override;
    NXRESULT MouseMove(const RCPtr<LPointParam>& point) override;
    NXRESULT MouseDown(const RCPtr<LMouseButtonParam>& button) override;
    NXRESULT MouseUp(const RCPtr<LMouseButtonParam>& button) override;
    NXRESULT MouseLeave() override;
    NXRESULT StartMouseCapture(int button, const PointI& point) override;
    NXRESULT ReleaseMouseCapture() override;
    NXRESULT KeyPressed(const RCPtr<LKeyParam>& key) override;
    NXRESULT MouseWheel(const RCPtr<LMouseWheelParam>& wheel) override;
    NXRESULT MouseWheelHorizontal(const RCPtr<LMouseWheelParam>& wheel) override;
    NXRESULT Relayout() override;
    NXRESULT ValidateInput() override { return 1; }
    NXRESULT KillFocus() override;

    // -------------------------------------------------------------------------------------------
    // Creation
    virtual NXRESULT ApplyDescriptor(const RCPtr<LControlDescriptor>& descriptor);
    virtual NXRESULT CreateChildControls(const RCPtr<LControlDescriptor>& descriptor);
    virtual NXRESULT Initialize();
    virtual NXRESULT ReadCreateParams();
    virtual NXRESULT AddChildControl(const RCPtr<LControl>& child,
                                     const RCPtr<LControlDescriptor>& descriptor);
    virtual NXRESULT OnCreated() { return NX_OK; }
    void SetCreated() { mCreated = true; }
    bool IsCreated() const { return mCreated; }
    virtual NXRESULT Close();
    NXRESULT RemoveContainedReferences() override;

    // Notifications
    NotificationHandlerResultCode
    HandleNotification(const RCPtr<LNotificationDistributor>& distributor,
                       const ConstRCPtr<LNotification>& notification) override;
    NXRESULT UnregisterNotification(const RCPtr<LNotificationDistributor>& distributor,
                                    const char* id) override;
    using LNotificationClient::UnregisterNotification;
    const RCPtr<HandlerTable>& GetHandlerTable() const { return mHandlerTable; }
    // Sends a notification of the name with the payload from this control's distributor.
    NXRESULT Send(const char* name, const RCPtr<LRefCountedObject>& payload = nullptr);
    // Hands a notification of the name directly to this control's own handling.
    NotificationHandlerResultCode DeliverToSelf(const char* name,
                                                const RCPtr<LRefCountedObject>& payload);

    // -------------------------------------------------------------------------------------------
    // Identity and texts
    const String& GetName() const { return mName; }
    const RCPtr<LControlDescriptor>& GetDescriptor() const { return mDescriptor; }
    const RCPtr<LLayoutDescriptor>& GetLayout() const { return mLayout; }
    virtual RCPtr<LStringTable> GetStringTable() const { return mStringTable; }
    void SetStringTable(const RCPtr<LStringTable>& table) { mStringTable = table; }
    String GetTableString(const String& key) const;
    const String& GetText() const { return mText; }
    virtual NXRESULT SetText(const String& text) { return SetText(text, true) == 1 ? 0 : 1; }
    // 1 when changed, 0 when unchanged.
    int SetText(const String& text, bool relayout);
    bool IsTextTruncated() const;

    // -------------------------------------------------------------------------------------------
    // Tree
    NXRESULT SetParent(const RCPtr<LControl>& parent);
    const RCPtr<LControl>& GetParent() const { return mParent; }
    NXRESULT SetRootWindow(const RCPtr<LRootWindow>& window);
    // The root window of the tree (the top control's), or null.
    RCPtr<LRootWindow> GetRootWindow() const;
    RCPtr<LControl> GetRootControl() const;
    bool IsDescendantOf(const LControl* control) const;
    ChildControlList& GetChildren() { return mChildren; }
    int GetChildCount() const { return mChildren.GetCount(); }
    RCPtr<LControl> GetChild(int index, int order = kListOrder)
    {
        return mChildren.GetAt(index, order);
    }
    int IndexOfChild(const LControl* child, int order = kListOrder)
    {
        return mChildren.IndexOf(child, order);
    }
    RCPtr<LControl> FindChild(const String& name);
    RCPtr<LControl> FindOrCreateChild(const String& name);
    NXRESULT ShowChild(const String& name);
    NXRESULT HideChild(const String& name);
    bool IsDeferredCreate(const RCPtr<LControlDescriptor>& descriptor) const;
    NXRESULT RemoveChildLater(const RCPtr<LControl>& child);
    void FlushRemovals();
    bool IsPendingRemoval(const LControl* child) const;
    NXRESULT BringToFront();
    NXRESULT SendToBack();
    NXRESULT SetZOrder(int value);
    NXRESULT SwapChildren(int a, int b, bool keepValues);
    NXRESULT RenameChild(const RCPtr<LControl>& child, const String& name);
    virtual bool SetVisible(bool visible);
    virtual NXRESULT SetEnabled(bool enabled);
    bool IsVisible(bool recursive = false) const;
    bool IsEnabled(bool recursive = false) const;
    bool IsVisibleAndEnabled() const { return IsVisible(true) && IsEnabled(true); }
    int CollectDescendants(RCPtrArray<LControl, 1, 0>& out);
    void CollectByName(const String& name, RCPtrArray<LControl, 1, 0>& out);
    RectI GetChildrenBounds();
    NXRESULT RelayoutChildrenFrom(int index);
    virtual void OnChildRemoved(const RCPtr<LControl>&, int) {}

    // -------------------------------------------------------------------------------------------
    // Geometry and layout
    const RectD& GetRect() const { return mRect; }
    NXRESULT SetBounds(const RectD& rect);
    const PointD& GetScrollOffset() const { return mScrollOffset; }
    virtual void SetScrollOffset(const PointD& offset);
    void SetScrollOffsetOnAxis(int axis, double value);
    virtual bool SetClipped(bool clipped);
    bool IsClipped() const { return mLayout ? mLayout->ClipToParent : true; }
    bool IsDocked(int kind) const;
    int GetUnclippedDescendantCount() const { return mUnclippedCount; }
    NXRESULT GetAxisLayout(int axis, LayoutPositionEntry& position, LayoutSizeEntry& size) const;
    NXRESULT ApplyLayoutAxis(int axis, const LayoutPositionEntry& position,
                             const LayoutSizeEntry& size);
    NXRESULT SetLayoutAxes(const LayoutPositionEntry& xPosition, const LayoutSizeEntry& xSize,
                           const LayoutPositionEntry& yPosition, const LayoutSizeEntry& ySize);
    NXRESULT SetAxisLimits(int axis, const LayoutLimitEntry& minimum,
                           const LayoutLimitEntry& maximum);
    virtual PointD GetNaturalSize();
    virtual PointD GetMaximumSize();
    // The minimum and maximum rules applied to a computed rectangle (layout calculation).
    NXRESULT ApplyMinSize(PointD& position, PointD& size);
    NXRESULT ApplyMaxSize(PointD& position, PointD& size);
    virtual RectD GetContentRect();
    RectD GetLookRect(int index);
    // The origin of the rectangle in the parent (after its scroll and client origin) and in the
    // root window.
    PointD GetRectInParent() const;
    PointD GetRectInRootWindow() const;
    PointD MapPointTo(const LControl* other, const PointD& point) const;
    virtual bool ContainsPoint(const PointD& point) const;
    virtual bool IsTransparentAt(const PointD& point);
    virtual uint32_t GetLookPixel(const PointD& point, int look);
    RCPtr<LControl> ControlAtPoint(const PointD& point, bool includeClipped, PointD& outPoint,
                                   int& outDepth);
    RCPtr<LControl> ChildAtPoint(const PointD& point);
    int GetEffectiveZOrder() const;
    void SetHitTestExcluded(bool excluded) { mHitTestExcluded = excluded; }
    bool IsHitTestExcluded() const { return mHitTestExcluded; }
    virtual void OnParentScrolled(const PointD& oldOffset, const PointD& newOffset);
    virtual void OnChildLayoutChanged(const RCPtr<LControl>&) {}
    // After SetBounds changed the rectangle (children already laid out).
    virtual void OnRectChanged() {}
    virtual void AdjustDragBounds(RectD&, int) {}
    virtual int AdjustWindowRect(RectI&) { return 0; }

    // Invalidation and painting
    NXRESULT Invalidate();
    NXRESULT InvalidateRect(const RectD& rect, bool clip);
    virtual NXRESULT InvalidateInParent(const RectD& rect, bool clip, const RectD& requested);
    void InvalidateUnclipped();
    virtual NXRESULT Paint(const RCPtr<LRenderer>& renderer, const RgnLight& dirty,
                           RCPtrArray<LControl, 1, 0>& overlays, int pass);
    virtual NXRESULT PaintContent(const RCPtr<LRenderer>&, const RectD&) { return NX_OK; }
    virtual NXRESULT PaintOverlay(const RCPtr<LRenderer>&, const RectD&) { return NX_OK; }
    float GetOpacity() const { return mOpacity; }
    void SetOpacity(float opacity) { mOpacity = opacity; }
    // Offscreen rendering needs the renderer's surfaces; without them it stays off.
    NXRESULT EnableOffscreen(bool enable);
    // The surface follows the needed area again and is wholly dirty; a needed area above the
    // renderer's maximum turns offscreen rendering off (traced). Refresh asks for offscreen on.
    void RebuildOffscreenSurface();
    void RefreshOffscreenSurface();
    bool IsOffscreenEnabled() const { return mOffscreen; }
    const RectD& GetOffscreenRect() const { return mSurfaceRect; }
    virtual void SaveRootBounds();
    virtual void UpdateOffscreenSurface();
    virtual void ScrollOffscreenSurface() {}
    virtual void OnChildBoundsChanged(const RCPtr<LControl>& child);
    virtual RectD GetScrolledContentRect(const RCPtr<LControl>& child);

    // Looks, text, font
    virtual int AddLook(const RCPtr<LLook>& look);
    virtual NXRESULT ActivateLook(int index) { return SetLookWeight(index, true, 1.0f); }
    NXRESULT SetLookWeight(int index, bool exclusive, float weight);
    float GetLookWeight(int index) const;
    RCPtr<LLook> GetLook(int index) const;
    int GetActiveLookIndex() const;
    bool HasLook(int index) const;
    uint32_t GetLookCount() const;
    // The text the look at index shows (empty without a look or a text object).
    String GetLookText(int index) const;
    // Puts a look in place of the one at index, sized and with the control's text and font.
    NXRESULT SetLookObject(const RCPtr<LLook>& look, int index);
    NXRESULT SetLookBitmap(const RCPtr<LBitmap>& bitmap, int mode, int index, int value);
    // SetLookBitmap for every look; the first failure is answered, the other looks still change.
    NXRESULT SetBitmapAllLooks(const RCPtr<LBitmap>& bitmap, int mode, int value);
    NXRESULT SetLookRegion(int index, const RgnLight& region);
    NXRESULT ClearLookRegion(int index);
    NXRESULT CopyLookRegion(int from, int to);
    NXRESULT SetFont(const RCPtr<LFont>& font);
    NXRESULT SetFontByName(const String& name, int style, bool sizeRelative, float size);
    const RCPtr<LFont>& GetFontPtr() const { return mFont; }
    virtual void OnFontChanged() {}
    virtual void OnParentFontChanged();

    // -------------------------------------------------------------------------------------------
    // Input, focus, conditions
    uint32_t GetConditionFlags() const;
    void UpdateConditions();
    const RCPtr<LConditionsParam>& GetConditionsParam() const { return mConditions; }
    virtual void OnConditionsChanged(const RCPtr<LConditionsParam>&) {}
    NXRESULT SetHover(bool hover);
    NXRESULT SetDragStartMode(int pixels);
    virtual void SetDragMode(int mode, int flags)
    {
        mDragMode = mode;
        mDragFlags = flags;
    }
    int GetDragMode() const { return mDragMode; }
    void SetCursor(int cursor);
    virtual NXRESULT Click(const RCPtr<LMouseButtonParam>& button);
    virtual NXRESULT LeftClick(const RCPtr<LMouseButtonParam>& button);
    virtual NXRESULT MiddleClick(const RCPtr<LMouseButtonParam>& button);
    virtual NXRESULT RightClick(const RCPtr<LMouseButtonParam>& button);
    virtual void OnLeftClick(const RCPtr<LMouseButtonParam>&) {}
    virtual void OnMiddleClick(const RCPtr<LMouseButtonParam>&) {}
    virtual void OnRightClick(const RCPtr<LMouseButtonParam>&) {}
    virtual void OnLeftButtonDown(const RCPtr<LMouseButtonParam>&) {}
    virtual void OnLeftButtonUp(const RCPtr<LMouseButtonParam>&) {}
    virtual void OnMiddleButtonDown(const RCPtr<LMouseButtonParam>&) {}
    virtual void OnMiddleButtonUp(const RCPtr<LMouseButtonParam>&) {}
    virtual void OnRightButtonDown(const RCPtr<LMouseButtonParam>&) {}
    virtual void OnRightButtonUp(const RCPtr<LMouseButtonParam>&) {}
    virtual void OnMouseMove(const RCPtr<LPointParam>&) {}
    virtual NXRESULT OnMouseWheel(const RCPtr<LMouseWheelParam>&) { return 1; }
    virtual NXRESULT OnMouseWheelHorizontal(const RCPtr<LMouseWheelParam>&) { return 1; }
    NXRESULT RouteMouseWheel(const RCPtr<LMouseWheelParam>& wheel);
    virtual NXRESULT SetFocus(bool forward = true);
    virtual NXRESULT SetNotFocusable(bool notFocusable);
    bool IsNotFocusable(bool inherit) const;
    void SetStopNotFocusableInheritance(bool stop) { mStopNotFocusableInheritance = stop; }
    bool CanFocusItself() const;
    bool CanTakeFocus() const;
    virtual bool HasFocusableChild() const;
    bool HasFocus() const { return mHasFocus; }
    bool ContainsFocus() const { return mContainsFocus; }
    bool IsMouseOver() const { return mMouseOver; }
    bool IsCaptured() const { return mCaptured; }
    NXRESULT ChildGotFocus(const RCPtr<LControl>& child);
    virtual NXRESULT ChildWantsFocus(const RCPtr<LControl>& child);
    RCPtr<LControl> GetFocusChild();
    RCPtr<LControl> FirstFocusableChild();
    RCPtr<LControl> LastFocusableChild();
    virtual RCPtr<LControl> NextInTabOrder(const RCPtr<LControl>& child, bool backward);
    virtual NXRESULT NavigateTab(const RCPtr<LKeyParam>& key);
    // Drag
    virtual NXRESULT BeginDrag();
    virtual NXRESULT DragMove(const RCPtr<LPointParam>& point);
    virtual void OnDragMoved() {}
    virtual NXRESULT EndDrag();
    virtual RCPtr<LControl> FindDropTarget(const PointD& pointInRoot);
    virtual bool AcceptsDrop(const RCPtr<LControl>&) { return false; }
    virtual int GetAutoScrollEdges(const RCPtr<LControl>&) { return 0; }
    virtual RectD GetScrollRange(const RCPtr<LControl>& requester);
    virtual void DragEnter(const RCPtr<LControl>&) {}
    virtual void DragOver(const RCPtr<LControl>&, const PointD&) {}
    virtual void DragLeave(const RCPtr<LControl>&) {}
    virtual NXRESULT Drop(const RCPtr<LControl>&);
    // Value
    virtual double SetNormalizedValue(double value);
    double GetNormalizedValue() const { return mValue; }
    virtual void OnValueChanged() {}
    virtual NXRESULT SetValueRange(int scale, double minimum, double maximum);
    double NormalizedToValue(double t) const;
    double ValueToNormalized(double v) const;
    double GetMappedValue() const { return NormalizedToValue(mValue); }
    NXRESULT RegisterValueSource(const RCPtr<LNotificationDistributor>& source, const char* name);
    NXRESULT UnregisterValueSource(const RCPtr<LNotificationDistributor>& source, const char* name);

    // -------------------------------------------------------------------------------------------
    // Idle work, kinetic scrolling, animations
    NXRESULT RegisterForIdle();
    NXRESULT UnregisterFromIdle();
    virtual void RegisterIdleTree();
    int GetIdleRequestCount() const { return mIdleRequests; }
    NotificationHandlerResultCode HandleIdle(const RCPtr<LNotificationDistributor>&,
                                             const ConstRCPtr<LNotification>&);
    virtual void OnIdle() {}
    NXRESULT StartKineticScroll(int axis, const RCPtr<LControl>& source, double velocity,
                                double maximum, double minimum);
    NXRESULT StopKineticScroll(int axis);
    // Scrolls the target (this control when null) on the axis at speed pixels per second
    // (signed) at each idle pass until its scroll offset reaches the limit; 0x80000003 for an
    // axis other than 0 and 1.
    NXRESULT StartAutoScroll(int axis, const RCPtr<LControl>& target, double speed, double limit);
    // 1 when the axis was not auto-scrolling, else it stops: 0.
    NXRESULT StopAutoScroll(int axis);
    bool IsAutoScrolling(int axis) const { return mKinetic[axis & 1].autoActive; }
    bool IsKineticScrolling(int axis) const { return mKinetic[axis & 1].active; }
    NXRESULT StartGrow(int axis);
    NXRESULT StartShrink(int axis);
    NXRESULT StartMoveBy(const PointD& offset);
    void SetInterceptsPresses(bool intercepts) { mInterceptsPresses = intercepts; }
    void SetIdleWorkSuspended(bool suspended) { mIdleSuspended = suspended; }

    // -------------------------------------------------------------------------------------------
    // Keys, edit commands, menus, tool tips
    virtual NXRESULT OnKeyPressed(const RCPtr<LKeyParam>&) { return 1; }
    NotificationHandlerResultCode SiblingKeyHandler(const RCPtr<LNotificationDistributor>&,
                                                    const ConstRCPtr<LNotification>&);
    virtual NXRESULT SendSiblingKey(const RCPtr<LKeyParam>& key);
    virtual NXRESULT HandleUnclaimedKey(const RCPtr<LKeyParam>& key);
    virtual NXRESULT OrderSiblingKeyClients(const RCPtr<LKeyParam>& key,
                                            const RCPtr<LNotificationClientPool>& pool,
                                            std::vector<int>& order);
    LGlobalHotKeyManager& GetLocalHotKeys() { return *mLocalHotKeys; }
    bool HasLocalHotKey(const String& name) const { return mLocalHotKeys->HasHotKey(name); }
    Array<KeyCode> GetLocalHotKeys(const String& name) const
    {
        return mLocalHotKeys->GetHotKeys(name);
    }
    KeyCode GetLocalHotKey(const String& name) const;
    void SetWantsTab(bool wants) { mWantsTab = wants; }
    virtual bool SupportsEdit(int) const { return false; }
    virtual RCPtr<LControl> FindEditTarget(int command);
    virtual bool IsEditEnabled(int command);
    virtual NXRESULT PerformEdit(int command);
    virtual NXRESULT QueryCommandEnabled(int, int, const String&, bool&) { return 1; }
    virtual RCPtr<LMenuDescriptor> GetContextMenu() const { return mContextMenu; }
    NXRESULT SetContextMenu(const RCPtr<LMenuDescriptor>& menu);
    NXRESULT RegisterMenuHotKeys(const RCPtr<LMenuDescriptor>& menu, bool add);
    NotificationHandlerResultCode ExecuteMenuCommand(const RCPtr<LNotificationDistributor>&,
                                                     const ConstRCPtr<LNotification>&);
    NXRESULT ShowContextMenu(const RCPtr<LMenuDescriptor>& menu);
    virtual void OnContextMenu(const RCPtr<LPopupMenu>&) {}
    int GetContextMenuItems(RCPtrArray<LMenuDescriptor, 1, 0>& out);
    RCPtr<LMenuItemUpdater> GetMenuItemUpdater();
    virtual String GetToolTipText() const { return mToolTipText; }
    // The whole text when it does not fit the current look, else the tool-tip text (labels and
    // buttons show a cut-off text so).
    String GetToolTipOrCutText() const
    {
        return GetLookCount() > 0 && IsTextTruncated() ? mText : LControl::GetToolTipText();
    }
    void SetToolTipText(const String& text) { mToolTipText = text; }
    bool UsesParentToolTip() const { return mUseParentToolTip; }
    virtual NXRESULT ShowToolTip(bool show, const PointD& position = PointD());
    static RCPtr<LControl> GetToolTipOwner(const RCPtr<LControl>& control);

    // The control itself as a counted pointer.
    RCPtr<LControl> Self() { return RCPtr<LControl>(this); }

protected:
    int RenumberSiblingsByZ(int first);
    void AutoScrollStep(int axis);

    struct KineticAxis
    {
        bool active = false;
        double lastTick = 0.0;
        double velocity = 0.0;
        double minimum = 0.0;
        double maximum = 0.0;
        RCPtr<LControl> source;
        bool decelerating = false;
        bool growActive = false;
        int32_t growTime = 0;
        bool shrinkActive = false;
        int32_t shrinkTime = 0;
        bool autoActive = false;
        double autoStart = 0.0;
        double autoOrigin = 0.0;
        double autoSpeed = 0.0;
        double autoLimit = 0.0;
        RCPtr<LControl> autoTarget;
    };

    NXRESULT ApplyFirstDescriptor(const RCPtr<LControlDescriptor>& descriptor);
    void AdjustUnclippedChain(int delta);
    void ApplyLooksFromDescriptor();
    int32_t Now() const;
    double NowSeconds() const;
    NXRESULT CloseWindowIfTopLevel();
    void ClearPressFlags();
    void CheckHoverUnderPointer();
    NotificationHandlerResultCode ValueSourceHandler(const RCPtr<LNotificationDistributor>&,
                                                     const ConstRCPtr<LNotification>&);
    RCPtr<LControl> NeighbourDropTarget(const PointD& pointInRoot, std::vector<LControl*>& tried);
    void PaintChildren(const RCPtr<LRenderer>& renderer, const RgnLight& dirty,
                       RCPtrArray<LControl, 1, 0>& overlays, const RectD& contentArea);
    void AddUnclippedDescendants(RCPtrArray<LControl, 1, 0>& out);

    // Identity and descriptor
    RCPtr<HandlerTable> mHandlerTable;
    String mName;
    RCPtr<LControlDescriptor> mDescriptor;
    RCPtr<LLayoutDescriptor> mLayout;
    // Geometry
    RectD mRect;
    PointD mScrollOffset;
    int32_t mUnclippedCount = 0;
    // Conditions and state
    RCPtr<LConditionsParam> mConditions;
    bool mHasFocus = false;
    bool mContainsFocus = false;
    bool mMouseOver = false;
    bool mCaptured = false;
    bool mPressed[3] = {false, false, false};
    bool mDragging[3] = {false, false, false};
    bool mForcedHover = false;
    bool mHitTestExcluded = false;
    // Press hand-over
    bool mInterceptsPresses = false;
    RCPtr<LControl> mPressChild;
    PointI mPressChildPoint;
    int32_t mPressDepth = 0;
    RCPtr<LMouseButtonParam> mLastLeftPress;
    // Drag
    PointD mPressPosition;
    PointD mParentScrollAtDrag;
    int32_t mDragMode = 0;
    int32_t mDragFlags = 0;
    PointD mSizeAtDrag;
    double mLayoutAtDrag[4] = {0, 0, 0, 0};
    bool mClippedBeforeDrag = false;
    bool mDockedByDrag[2] = {false, false};
    RCPtr<LControl> mDropTarget;
    PointD mDragOffset;
    int32_t mDragStartDistance = 1;
    bool mInDragMove = false;
    // Timing
    int32_t mEventTime = 0;
    int32_t mPreviousMoveTime = 0;
    int32_t mPressTime = 0;
    int32_t mReleaseTime = 0;
    // Value
    double mValue = 0.0;
    double mMinimum = 0.0;
    double mMaximum = 0.0;
    int32_t mScale = 0;
    // Looks
    RCPtrArray<LLook, 1, 0> mLooks;
    std::vector<float> mLookWeights;
    float mOpacity = 1.0f;
    // Tree
    RCPtr<LControl> mParent;
    RCPtr<LRootWindow> mRootWindow;
    RCPtr<LStringTable> mStringTable;
    // Keys and focus
    bool mWantsTab = false;
    RCPtr<LGlobalHotKeyManager> mLocalHotKeys;
    bool mNotFocusable = true;
    bool mStopNotFocusableInheritance = false;
    bool mLooksFollowScroll = false;
    // Font
    bool mUseParentFont = false;
    bool mFontNameFromParent = false;
    bool mFontSizeFromParent = false;
    bool mFontStyleFromParent = false;
    bool mFontSizeRelative = false;
    float mFontSizeFactor = 1.0f;
    RCPtr<LFont> mFont;
    // Texts and menus
    String mText;
    RCPtr<LMenuDescriptor> mContextMenu;
    String mToolTipText;
    bool mUseParentToolTip = false;
    // Life
    bool mCreated = false;
    bool mInSetBounds = false;
    // Idle and animations
    int32_t mIdleRequests = 0;
    bool mIdleSuspended = false;
    KineticAxis mKinetic[2];
    bool mMoveActive = false;
    PointD mMoveTarget;
    PointD mMoveCurrent;
    int32_t mLastMoveTick = 0;
    PointD mPointerVelocity;
    double mDeceleration = 1000.0;
    // Cursor
    int32_t mCursor = 0;
    int32_t mAppliedCursor = 0;
    // Deferred removal, menus, notification center
    RCPtrArray<LControl, 1, 0> mPendingRemovals;
    RCPtr<LMenuItemUpdater> mMenuItemUpdater;
    RCPtr<LNotificationCenter> mApplicationCenter;
    ChildControlList mChildren;
    // Offscreen
    bool mOffscreen = false;
    bool mPaintChildrenAfterSurface = true;
    RCPtr<LRenderContextInfo> mSurface;
    RectD mSurfaceRect;
    RgnLight mSurfaceDirty;
    bool mInSetScrollOffset = false;
    bool mSavedBoundsValid = false;
    RectD mSavedRootBounds;
    // False when the renderer's maximum surface cannot hold the area.
    bool SurfaceFits(const RectD& needed);

    friend class ChildControlList;
    friend class LRootWindow;
};

// Holds a control out of hit tests for its scope.
class HitTestExclusionGuard
{
public:
    explicit HitTestExclusionGuard(const RCPtr<LControl>& control);
    HitTestExclusionGuard(const HitTestExclusionGuard&) = delete;
    HitTestExclusionGuard& operator=(const HitTestExclusionGuard&) = delete;
    ~HitTestExclusionGuard();

private:
    RCPtr<LControl> mControl;
};

// The layout calculation of one control: its rectangle from the descriptor and its parent (or,
// for a top-level control, the frame rectangle, client size and reference point given).
NXRESULT CalcRectangle(const RCPtr<LLayoutDescriptor>& descriptor, const RCPtr<LControl>& parent,
                       const RectD& frameRect, const PointD& clientSize,
                       const PointD& referencePoint, RectD& out);

} // namespace NX
