// LControl: keys (local hot keys, the key hook, Tab, siblings' hot keys, then the window's and
// the application's global hot keys), edit commands, context menus and tool tips.
#include "Application/FrameworkApp.h"
#include "ControlBase/Control.h"
#include "ControlBase/RootWindow.h"
#include "Controls/MenuDescriptor.h"
#include "Controls/PopupMenu.h"
#include "Controls/ToolTip.h"
#include "Include/Assert.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <map>
#include <string>

namespace NX {

namespace control_keys {

// Global hot keys: the window's first, then the application's.
NXRESULT ProcessGlobalHotKeys(const RCPtr<LRootWindow>& window, const RCPtr<LKeyParam>& key)
{
    NXRESULT result = 1;
    if (window && window->GetHotKeyManager())
        result = window->GetHotKeyManager()->ProcessKey(key);
    if (result == 1)
        if (LFrameworkApp* app = LFrameworkApp::GetCurrent())
            if (app->GetHotKeyManager())
                result = app->GetHotKeyManager()->ProcessKey(key);
    return result;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace control_keys

NXRESULT LControl::KeyPressed(const RCPtr<LKeyParam>& key)
{
    if (!key) {
        ReportAssertion(kControlUnit, 2331);
        return NX_E_INVALIDARG;
    }
    if (!IsVisibleAndEnabled())
        return 1;
    RCPtr<LControl> self = Self();
    RCPtr<LSiblingKeyParam> sibling = CreateSiblingKeyParam(key->GetKeyCode(), self);
    DeliverToSelf("NID_SIBLING_KEY", RCPtr<LRefCountedObject>(sibling));
    if (sibling->result == 0)
        return NX_OK;
    if (OnKeyPressed(key) != 1)
        return NX_OK;
    key->controls.Add(self);
    if (key->IsTab()) {
        if (mWantsTab)
            return NX_OK;
        if (mParent)
            return mParent->NavigateTab(key);
        if (RCPtr<LRootWindow> window = mRootWindow)
            window->FocusNextWindow(key);
        return NX_OK;
    }
    if (mParent)
        return mParent->HandleUnclaimedKey(key);
    return control_keys::ProcessGlobalHotKeys(mRootWindow, key);
}

NotificationHandlerResultCode
LControl::SiblingKeyHandler(const RCPtr<LNotificationDistributor>&,
                            const ConstRCPtr<LNotification>& notification)
{
    LSiblingKeyParam* param =
        notification ? dynamic_cast<LSiblingKeyParam*>(
                           const_cast<LRefCountedObject*>(notification->GetData().Get()))
                     : nullptr;
    if (!param) {
        ReportAssertion(kControlUnit, 2632);
        return 1;
    }
    if (!IsVisibleAndEnabled())
        return 1;
    const String name = mLocalHotKeys->FindNameForKey(param->GetKeyCode());
    if (name.IsEmpty())
        return 1;
    param->result = 0;
    DeliverToSelf(name.GetString(), RCPtr<LRefCountedObject>(RCPtr<LSiblingKeyParam>(param)));
    return 1;
}

NXRESULT LControl::HandleUnclaimedKey(const RCPtr<LKeyParam>& key)
{
    if (SendSiblingKey(key) != 1)
        return NX_OK;
    return control_keys::ProcessGlobalHotKeys(GetRootWindow(), key);
}

NXRESULT LControl::SendSiblingKey(const RCPtr<LKeyParam>& key)
{
    const RCPtr<LNotificationClientPool> pool =
        FindClientPool(GetNotificationID("NID_SIBLING_KEY"));
    if (!pool || pool->GetCount() == 0)
        return 1;
    std::vector<int> order;
    if (OrderSiblingKeyClients(key, pool, order) < 0)
        ReportAssertion(kControlUnit, 2582);
    const RCPtr<LControl> source = key->GetLastControl();
    RCPtr<LSiblingKeyParam> param = CreateSiblingKeyParam(key->GetKeyCode(), source);
    RCPtr<LNotification> notification =
        LNotification::Create("NID_SIBLING_KEY", RCPtr<LRefCountedObject>(param));
    if (!notification)
        return 1;
    for (int i = static_cast<int>(order.size()) - 1; i >= 0; --i) {
        const int index = order[static_cast<size_t>(i)];
        if (index >= pool->GetCount()) {
            ReportAssertion(kControlUnit, 2591);
            continue;
        }
        const RCPtr<LNotificationDistributor::LNotificationRegisteredClientInfo> registration =
            pool->GetRegistration(index);
        if (registration && source &&
            registration->mReceiver.Address() ==
                static_cast<const void*>(static_cast<LRefCountedObject*>(source.Get())))
            continue;
        pool->DeliverToClient(RCPtr<LNotificationDistributor>(Self()), index, notification);
        if (param->result == 0)
            return NX_OK;
    }
    return 1;
}

NXRESULT LControl::OrderSiblingKeyClients(const RCPtr<LKeyParam>& key,
                                          const RCPtr<LNotificationClientPool>& pool,
                                          std::vector<int>& order)
{
    struct Entry
    {
        int index;
        int position;
        bool focusable;
    };
    std::vector<Entry> entries;
    int outsider = INT_MIN;
    for (int i = 0; i < pool->GetCount(); ++i) {
        const RCPtr<LNotificationDistributor::LNotificationRegisteredClientInfo> registration =
            pool->GetRegistration(i);
        LControl* control =
            registration ? dynamic_cast<LControl*>(registration->mReceiver.Get()) : nullptr;
        Entry e{i, 0, false};
        if (control && control->GetParent().Get() == this)
            e.position = mChildren.IndexOf(control, kTabOrder);
        else
            e.position = outsider++;
        e.focusable = control && !control->IsNotFocusable(false);
        entries.push_back(e);
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.position < b.position; });
    const RCPtr<LControl> source = key ? key->GetLastControl() : RCPtr<LControl>();
    const int sourcePosition = source && source->GetParent().Get() == this
                                   ? mChildren.IndexOf(source.Get(), kTabOrder)
                                   : INT_MIN;
    order.clear();
    size_t lead = 0;
    while (lead < entries.size() && !entries[lead].focusable)
        order.push_back(entries[lead++].index);
    for (size_t i = lead; i < entries.size(); ++i)
        if (entries[i].position > sourcePosition)
            order.push_back(entries[i].index);
    for (size_t i = lead; i < entries.size(); ++i)
        if (entries[i].position <= sourcePosition)
            order.push_back(entries[i].index);
    if (static_cast<int>(order.size()) != pool->GetCount())
        ReportAssertion(kControlUnit, 2552);
    return NX_OK;
}

KeyCode LControl::GetLocalHotKey(const String& name) const
{
    const Array<KeyCode> keys = mLocalHotKeys->GetHotKeys(name);
    if (keys.GetCount() == 0)
        return KeyCode(KeyCode::kNoKey, 0, 0);
    return *keys.GetPointerAt(0);
}

// ---------------------------------------------------------------------------------------------
// Edit commands

RCPtr<LControl> LControl::FindEditTarget(int command)
{
    if (SupportsEdit(command))
        return Self();
    return mParent ? mParent->FindEditTarget(command) : RCPtr<LControl>();
}

bool LControl::IsEditEnabled(int)
{
    ReportAssertion("Application/../ControlBase/Control", 586);
    return false;
}

NXRESULT LControl::PerformEdit(int)
{
    ThrowException<std::logic_error>("LControl::PerformEdit must be overridden",
                                     "Application/../ControlBase/Control", 591);
}

// ---------------------------------------------------------------------------------------------
// Context menus

NXRESULT LControl::SetContextMenu(const RCPtr<LMenuDescriptor>& menu)
{
    if (mContextMenu)
        RegisterMenuHotKeys(mContextMenu, false);
    mContextMenu = menu;
    if (mContextMenu)
        RegisterMenuHotKeys(mContextMenu, true);
    return NX_OK;
}

NXRESULT LControl::RegisterMenuHotKeys(const RCPtr<LMenuDescriptor>& menu, bool add)
{
    if (!menu) {
        ReportAssertion(kControlUnit, 1278);
        return NX_E_INVALIDARG;
    }
    RCPtr<LRootWindow> window = GetRootWindow();
    LFrameworkApp* app = LFrameworkApp::GetCurrent();
    for (int i = 0; i < menu->GetItemCount(); ++i) {
        const RCPtr<LMenuItemDescriptor> item = menu->GetItem(i);
        if (!item) {
            ReportAssertion(kControlUnit, 1287);
            continue;
        }
        if (item->subItems) {
            if (RegisterMenuHotKeys(item->subItems, add) < 0)
                ReportAssertion(kControlUnit, 1291);
            continue;
        }
        const String& name = item->notificationName;
        const bool bound =
            (window && window->GetHotKeyManager() && window->GetHotKeyManager()->HasHotKey(name)) ||
            (app && app->GetHotKeyManager() && app->GetHotKeyManager()->HasHotKey(name));
        if (!bound)
            continue;
        if (!mHandlerTable)
            mHandlerTable = new HandlerTable(this);
        if (add)
            mHandlerTable->AddHandler(&LControl::ExecuteMenuCommand, name.GetString());
        else
            mHandlerTable->EraseHandler(nullptr, GetNotificationID(name.GetString()));
    }
    return NX_OK;
}

NotificationHandlerResultCode
LControl::ExecuteMenuCommand(const RCPtr<LNotificationDistributor>&,
                             const ConstRCPtr<LNotification>& notification)
{
    if (!notification)
        return 1;
    const String name = GetNotificationName(notification->GetID());
    RCPtr<LNotification> command = LNotification::Create(name.GetString());
    RCPtr<LRootWindow> window = GetRootWindow();
    LFrameworkApp* app = LFrameworkApp::GetCurrent();
    RCPtr<LNotificationReceiver> receiver;
    if (window && window->GetHotKeyManager() && window->GetHotKeyManager()->HasHotKey(name))
        receiver = window->GetHotKeyManager()->GetReceiver();
    else if (app && app->GetHotKeyManager()) {
        if (!app->GetHotKeyManager()->HasHotKey(name))
            ReportAssertion(kControlUnit, 1371);
        receiver = app->GetHotKeyManager()->GetReceiver();
    }
    if (receiver && command)
        receiver->HandleNotification(RCPtr<LNotificationDistributor>(), command);
    return 1;
}

NXRESULT LControl::RightClick(const RCPtr<LMouseButtonParam>& button)
{
    if (!button) {
        ReportAssertion(kControlUnit, 1242);
        return NX_E_INVALIDARG;
    }
    OnRightClick(button);
    Send("NID_RIGHT_CLICK", RCPtr<LRefCountedObject>(button));
    if (RCPtr<LMenuDescriptor> menu = GetContextMenu())
        ShowContextMenu(menu);
    return NX_OK;
}

NXRESULT LControl::ShowContextMenu(const RCPtr<LMenuDescriptor>& menu)
{
    LFrameworkApp* app = LFrameworkApp::GetCurrent();
    if (!app || !app->GetControlFactory())
        return NX_E_FAIL;
    const RCPtr<LControlDescriptor> descriptor =
        app->GetControlFactory()->FindControlDescriptor("contextMenu");
    if (!descriptor)
        return NX_E_FAIL;
    if (FindChild(descriptor->controlName)) {
        ReportAssertion(kControlUnit, 1340);
        return NX_E_FAIL;
    }
    RCPtr<LControl> made = app->GetControlFactory()->CreateControl(Self(), descriptor);
    RCPtr<LPopupMenu> popup(made);
    if (!popup) {
        ReportAssertion(kControlUnit, 1342);
        return NX_E_FAIL;
    }
    popup->SetVisible(false);
    popup->Fill(menu);
    OnContextMenu(popup);
    popup->ShowAtPointer();
    return NX_OK;
}

int LControl::GetContextMenuItems(RCPtrArray<LMenuDescriptor, 1, 0>& out)
{
    const RCPtr<LStringTable> table = GetStringTable();
    if (!table)
        return 1;
    std::vector<LStringTable::Entry> entries;
    table->GetEntries(entries, "CONTEXT_MENU.");
    if (!entries.empty()) {
        for (LStringTable::Entry& e : entries)
            e.first = e.first.Mid(static_cast<int>(std::strlen("CONTEXT_MENU.")));
        out.Add(LMenuDescriptor::CreateFromPairs(entries));
        return 1;
    }
    table->GetEntries(entries, "CONTEXT_MENU");
    std::map<std::string, std::string> groups; // lower-case name -> name
    for (const LStringTable::Entry& e : entries) {
        const std::string key = e.first.GetString();
        const size_t dot = key.find('.');
        if (dot != std::string::npos)
            groups.emplace(control_keys::Lower(key.substr(0, dot)), key.substr(0, dot));
    }
    for (const auto& group : groups) {
        std::vector<LStringTable::Entry> items;
        table->GetEntries(items, group.second.c_str());
        for (LStringTable::Entry& e : items)
            e.first = e.first.Mid(static_cast<int>(group.second.size() + 1));
        out.Add(LMenuDescriptor::CreateFromPairs(items));
    }
    return 1;
}

RCPtr<LMenuItemUpdater> LControl::GetMenuItemUpdater()
{
    if (!mMenuItemUpdater) {
        mMenuItemUpdater = new LMenuItemUpdater(Self());
        AdjustContainedRefCount(1);
    }
    return mMenuItemUpdater;
}

// ---------------------------------------------------------------------------------------------
// Tool tips

NXRESULT LControl::ShowToolTip(bool show, const PointD&)
{
    LFrameworkApp* app = LFrameworkApp::GetCurrent();
    if (!show) {
        RCPtr<LToolTip> tip(FindChild("toolTip"));
        if (tip)
            tip->Hide();
        return NX_OK;
    }
    const String text = GetToolTipText();
    if (text.IsEmpty()) {
        ReportAssertion(kControlUnit, 5410);
        return NX_E_FAIL;
    }
    if (!app || !app->GetControlFactory())
        return NX_E_FAIL;
    const RCPtr<LControlDescriptor> descriptor =
        app->GetControlFactory()->FindControlDescriptor("toolTip");
    if (!descriptor)
        return 1;
    RCPtr<LControl> made = FindChild(descriptor->controlName);
    if (!made)
        made = app->GetControlFactory()->CreateControl(Self(), descriptor);
    RCPtr<LToolTip> tip(made);
    if (!tip) {
        ReportAssertion(kControlUnit, 5417);
        return NX_E_FAIL;
    }
    tip->SetText(text);
    tip->Show();
    return NX_OK;
}

RCPtr<LControl> LControl::GetToolTipOwner(const RCPtr<LControl>& control)
{
    if (!control)
        return control;
    if (control->GetToolTipText().IsEmpty() && control->mUseParentToolTip) {
        if (!control->mParent) {
            ReportAssertion("ControlBase/RootWindow", 590);
            return control;
        }
        return GetToolTipOwner(control->mParent);
    }
    return control;
}

} // namespace NX
