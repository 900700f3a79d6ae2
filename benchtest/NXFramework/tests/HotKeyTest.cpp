// Key texts of string tables and menus, the virtual-key name tables, and hot-key managers that
// turn bound keys into queued notifications.
#include "ControlBase/KeyParam.h"
#include "ControlBase/StringTable.h"
#include "Notification/NotificationDistributor.h"
#include "Notification/NotificationQueue.h"
#include "System/HotKeyManager.h"
#include "System/KeyUtils.h"
#include "TestSupport/NXTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hot_key_test {

using NX::KeyCode;
using NX::RCPtr;

constexpr int kCtrl = 1;
constexpr int kShift = 8;
constexpr int kAlt = 0x40;
constexpr int kCmd = 0x200;

TEST(KeyNames, TextsParseAndPrintBack)
{
    const struct
    {
        const char* text;
        KeyCode key;
        const char* printed; // KeyCodeToString of the parsed key
        const char* display; // KeyCodeToDisplayString
    } cases[] = {
        {"Ctrl+Alt+VKEY_F1", KeyCode::FromVirtualKey(112, kCtrl | kAlt), "Ctrl+Alt+VKEY_F1",
         "Ctrl+Alt+F1"},
        {"Alt+[97]", KeyCode::FromCode(97, kAlt), "Alt+[97]", "Alt+a"},
        {"Alt+x", KeyCode::FromCode('x', kAlt), "Alt+[120]", "Alt+x"},
        {"shift command vkey_pageup", KeyCode::FromVirtualKey(33, kShift | kCmd),
         "Shift+Cmd+VKEY_PAGEUP", "Shift+Cmd+Page Up"},
        {"VKEY_TAB", KeyCode::FromVirtualKey(9, 0), "VKEY_TAB", ""},
        {"VKEY_NOSUCHKEY", KeyCode::FromVirtualKey(0, 0), "[0]", ""},
        {"[1]", KeyCode::FromCode(1, 0), "[1]", "Ctrl+A"},
        {"[65568]", KeyCode::FromCode(32, 0), "[32]", ""},
        {"Alt+[97", KeyCode::FromVirtualKey(0, 0), "[0]", ""},
        {"", KeyCode::FromVirtualKey(0, 0), "[0]", ""},
    };
    for (const auto& c : cases) {
        const KeyCode parsed = NX::KeyCodeFromString(c.text);
        EXPECT_EQ(parsed.code, c.key.code) << c.text;
        EXPECT_STREQ(NX::KeyCodeToString(parsed).GetString(), c.printed) << c.text;
        EXPECT_STREQ(NX::KeyCodeToDisplayString(parsed).GetString(), c.display) << c.text;
    }
}

TEST(KeyNames, CtrlOrShiftOnACharacterKeyIsReportedAndIgnored)
{
    nxtest::AssertionCapture assertions;
    const KeyCode parsed = NX::KeyCodeFromString("Ctrl+S");
    EXPECT_EQ(parsed.code, KeyCode::FromCode('S', 0).code);
    EXPECT_EQ(assertions.Count("KeyUtils", 60), 1);
}

TEST(KeyNames, NameAndDisplayTables)
{
    const struct
    {
        int code;
        const char* name;
        const char* display;
    } cases[] = {
        {21, "VKEY_HANGEUL", "Kana"},
        {25, "VKEY_HANJA", "Hanja"},
        {146, "VKEY_OEM_FJ_JISHO", "NEC Equal"},
        {8, "VKEY_BACK", ""},
        {33, "VKEY_PAGEUP", "Page Up"},
        {34, "VKEY_PAGEDN", "Page Down"},
        {65, "VKEY_A", "A"},
        {96, "VKEY_NUMPAD0", "Numpad 0"},
        {135, "VKEY_F24", "F24"},
        {183, "VKEY_LAUNCH_APP2", "Launch App 2"},
        {7, "", ""},
        {255, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(NX::VirtualKeyName(c.code).GetString(), c.name) << c.code;
        EXPECT_STREQ(NX::VirtualKeyDisplayName(c.code).GetString(), c.display) << c.code;
        if (*c.name) {
            EXPECT_EQ(NX::VirtualKeyFromName(c.name), c.code) << c.name;
        }
    }
    EXPECT_EQ(NX::VirtualKeyFromName("VKEY_KANA"), 21);
    EXPECT_EQ(NX::VirtualKeyFromName("VKEY_UNKNOWN"), 0);
}

// A manager whose receiver is the posting receiver of a queue on a distributor, as the root
// window's is: bound keys are queued and arrive when the queue is processed.
class HotKeys : public testing::Test
{
protected:
    class Recorder : public NX::LNotificationClient
    {
    public:
        NX::NotificationHandlerResultCode
        HandleNotification(const RCPtr<NX::LNotificationDistributor>&,
                           const NX::ConstRCPtr<NX::LNotification>& n) override
        {
            const RCPtr<NX::LKeyParam> key(n->GetData());
            seen.push_back(std::string(NX::GetNotificationName(n->GetID()).GetString()) + " " +
                           NX::KeyCodeToString(key ? key->GetKeyCode() : KeyCode()).GetString());
            return 1;
        }
        std::vector<std::string> seen;
    };

    void SetUp() override
    {
        ASSERT_EQ(queue->AttachDistributor(distributor), 0);
        recorder->RegisterNotification(distributor, "NID_SAVE");
        recorder->RegisterNotification(distributor, "NID_QUIT");
    }
    void TearDown() override
    {
        recorder->UnregisterAll();
        queue->Detach();
    }
    bool Press(const char* text)
    {
        return manager->ProcessKey(
                   RCPtr<NX::LKeyParam>(new NX::LKeyParam(NX::KeyCodeFromString(text), 1))) == 0;
    }

    RCPtr<NX::LNotificationDistributor> distributor{new NX::LNotificationDistributor};
    RCPtr<NX::LNotificationQueue> queue{new NX::LNotificationQueue};
    RCPtr<Recorder> recorder{new Recorder};
    RCPtr<NX::LGlobalHotKeyManager> manager{
        new NX::LGlobalHotKeyManager(queue->GetPostingReceiver())};
};

TEST_F(HotKeys, TableBindingsAreQueuedUntilTheQueueIsProcessed)
{
    RCPtr<NX::LStringTable> table(new NX::LStringTable);
    table->SetString("GHK.File.NID_SAVE", "Ctrl+VKEY_S");
    table->SetString("GHK.NID_QUIT", "Alt+VKEY_F4");
    table->SetString("GHK.NID_OTHER", "Ctrl+VKEY_S"); // the same key again: refused
    table->SetString("LHK.NID_LOCAL", "VKEY_F2");     // another prefix
    table->SetString("TOOLTIP", "not a binding");
    nxtest::AssertionCapture assertions;
    EXPECT_EQ(manager->LoadHotKeys(table, "GHK"), 0);
    EXPECT_EQ(assertions.Count("HotKeyManager", 167), 1);
    EXPECT_TRUE(manager->HasHotKey("NID_SAVE"));
    EXPECT_TRUE(manager->HasHotKey("NID_QUIT"));
    EXPECT_FALSE(manager->HasHotKey("NID_OTHER"));
    EXPECT_FALSE(manager->HasHotKey("NID_LOCAL"));
    EXPECT_EQ(manager->LoadHotKeys(RCPtr<NX::LStringTable>(), "GHK"), NX::NX_E_OUT_OF_RANGE);

    EXPECT_TRUE(Press("Ctrl+VKEY_S"));
    EXPECT_TRUE(Press("Alt+VKEY_F4"));
    EXPECT_FALSE(Press("VKEY_F2"));
    EXPECT_TRUE(recorder->seen.empty());
    queue->ProcessQueue(false);
    EXPECT_EQ(recorder->seen,
              (std::vector<std::string>{"NID_SAVE Ctrl+VKEY_S", "NID_QUIT Alt+VKEY_F4"}));
}

TEST_F(HotKeys, AddAndRemoveResults)
{
    const KeyCode f5 = KeyCode::FromVirtualKey(116, 0);
    const KeyCode f6 = KeyCode::FromVirtualKey(117, 0);
    EXPECT_EQ(manager->AddHotKey(f5, "NID_SAVE"), 0);
    EXPECT_EQ(manager->AddHotKey(f5, "NID_SAVE"), 1); // in the name's list already
    EXPECT_EQ(manager->AddHotKey(f5, "NID_QUIT"), NX::NX_E_OUT_OF_RANGE); // bound elsewhere
    EXPECT_EQ(manager->AddHotKey(f6, ""), NX::NX_E_OUT_OF_RANGE);
    EXPECT_EQ(manager->AddHotKey(f6, "NID_SAVE"), 0);
    EXPECT_EQ(manager->GetHotKeys("NID_SAVE").GetCount(), 2);
    EXPECT_STREQ(manager->FindNameForKey(f6).GetString(), "NID_SAVE");
    EXPECT_EQ(manager->RemoveHotKey(f5), 0);
    EXPECT_EQ(manager->RemoveHotKey(f5), 1);
    EXPECT_EQ(manager->RemoveHotKey(f6), 0);
    EXPECT_TRUE(manager->HasHotKey("NID_SAVE")); // an emptied list stays
    EXPECT_EQ(manager->RemoveHotKeys("NID_SAVE"), 0);
    EXPECT_EQ(manager->RemoveHotKeys("NID_SAVE"), 1);
    EXPECT_EQ(manager->RemoveHotKeys(""), NX::NX_E_OUT_OF_RANGE);
    EXPECT_FALSE(manager->HasHotKey(""));
}

} // namespace hot_key_test
