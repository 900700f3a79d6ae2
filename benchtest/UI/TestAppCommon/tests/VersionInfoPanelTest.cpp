// Test status labels choosing their look from a status, and the version panel in a root window
// over a host window double: real commands under a stand-in unit root (BENCHTEST_ROOT), a
// player program that appears between two readings, and rereading only after more than a second
// of the application's (faked) clock.
#include "ControlBase/RootWindow.h"
#include "Didiro/WM55Common/ExternalCommand.h"
#include "TestSupport/NXTestSupport.h"
#include "UI/TestAppCommon/MultiLookLabel.h"
#include "UI/TestAppCommon/VersionInfoPanel.h"
#include "tests/FrameworkFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace version_panel_test {

using NX::RCPtr;

// A control description with the looks of a test status label (untested, failed, passed,
// testing).
RCPtr<NX::LControlDescriptor> StatusLabel(const char* name, double y)
{
    RCPtr<NX::LControlDescriptor> label =
        nxtest::Describe("TestApp.MultiStateLabel.TestLabel", name, 0, y, 300, 20);
    for (int i = 0; i < 4; ++i)
        label->lookSet.looks.Add(RCPtr<NX::LLookDescriptor>(new NX::LLookDescriptor));
    return label;
}

class VersionPanel : public nxtest::WindowTest
{
protected:
    void SetUp() override
    {
        setenv("BENCHTEST_ROOT", root.Path().c_str(), 1);
        NX::RCPtr<NX::LSkinDescriptor> skin(new NX::LSkinDescriptor("test"));
        RCPtr<NX::LControlDescriptor> panel =
            nxtest::Describe("TestApp.VersionInfoPanel.KM32", "mainControl", 0, 0, 400, 300);
        panel->AddChild(StatusLabel("linuxKernelVersionLabel", 0));
        panel->AddChild(StatusLabel("deviceSoftwareVersionLabel", 30));
        panel->AddChild(nxtest::Describe("Framework.Label", "testAppVersionLabel", 0, 60, 300, 20));
        skin->AddControlDescriptor(panel);
        for (const char* name : {"linuxKernelVersionLabel", "deviceSoftwareVersionLabel"}) {
            RCPtr<NX::LStringTable> table(new NX::LStringTable);
            table->SetString("LABEL", (std::string(name) + ": %s (100%%) %d").c_str());
            skin->SetStringTable(name, table);
        }
        RCPtr<NX::LControlFactory> factory(new NX::LControlFactory);
        factory->AddSkin(skin);
        factory->RegisterControlClass("TestApp.VersionInfoPanel.KM32",
                                      NX::CreateControlOfClass<NX::LVersionInfoPanel>);
        factory->RegisterControlClass("TestApp.MultiStateLabel.TestLabel",
                                      NX::CreateControlOfClass<NX::LGenericTestStatusLabel>);
        OpenWindow(RCPtr<NX::LRenderer>(), factory, 10.0);
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        unsetenv("BENCHTEST_ROOT");
    }
    RCPtr<NX::LTestStatusMultiLookLabel> Label(const char* name)
    {
        return RCPtr<NX::LTestStatusMultiLookLabel>(window->GetRootControl()->FindChild(name));
    }
    void Idle(double clock)
    {
        app->clock = clock;
        window->ProcessIdle(true);
    }

    nxtest::TempFolder root;
};

TEST(TestStatusLabel, EachStatusShowsItsLook)
{
    RCPtr<NX::LGenericTestStatusLabel> label(
        new NX::LGenericTestStatusLabel(RCPtr<NX::LControl>(), "status"));
    for (int i = 0; i < 4; ++i)
        label->AddLook(RCPtr<NX::LLook>(new NX::LLook(
            RCPtr<NX::LLookDescriptor>(new NX::LLookDescriptor), false)));
    const struct
    {
        int status, look, traitAssertions;
    } cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}, {4, 3, 0}, {5, 0, 1}, {-1, 0, 1}};
    for (const auto& c : cases) {
        label->SetStatus(2);
        nxtest::AssertionCapture assertions;
        label->SetStatus(c.status);
        EXPECT_EQ(label->GetActiveLookIndex(), c.look) << c.status;
        EXPECT_EQ(assertions.Count("TestStatusMultiLookLabelTraits", 46), c.traitAssertions)
            << c.status;
    }
    // A look the label lacks leaves the shown one.
    label->SetStatus(1);
    nxtest::AssertionCapture assertions;
    EXPECT_EQ(label->ActivateLook(4), NX::NX_E_INVALIDARG);
    EXPECT_EQ(label->GetActiveLookIndex(), 1);
    EXPECT_TRUE(label->IsLookIndexValid(4));
    EXPECT_TRUE(label->IsLookIndexValid(-1));
    EXPECT_FALSE(label->IsLookIndexValid(5));
}

TEST(TestStatusLabel, SkinFormatsTakeTheTextWithoutPrintf)
{
    const struct
    {
        const char* format;
        const char* text;
        const char* expected;
    } cases[] = {{"Kernel: %s", "6.1", "Kernel: 6.1"},
                 {"%s %s %n %d 100%%", "x", "x %s %n %d 100%"},
                 {"", "x", ""},
                 {"no place", "x", "no place"},
                 {"trailing %", "x", "trailing %"}};
    for (const auto& c : cases)
        EXPECT_STREQ(NX::FormatLabelText(c.format, c.text).GetString(), c.expected) << c.format;
}

TEST_F(VersionPanel, LabelsShowTheVersionsAndAreRereadAfterASecond)
{
    NX::ExternalCommand uname("uname -r");
    ASSERT_TRUE(uname.Execute());
    const std::string kernel = uname.GetOutput().Trim().GetString();

    const RCPtr<NX::LTestStatusMultiLookLabel> kernelLabel = Label("linuxKernelVersionLabel");
    const RCPtr<NX::LTestStatusMultiLookLabel> playerLabel = Label("deviceSoftwareVersionLabel");
    ASSERT_TRUE(kernelLabel && playerLabel);
    EXPECT_EQ(std::string(kernelLabel->GetText().GetString()),
              "linuxKernelVersionLabel: " + kernel + " (100%) %d");
    EXPECT_EQ(kernelLabel->GetActiveLookIndex(), 0);
    // No player program under the root: the failed look.
    EXPECT_STREQ(playerLabel->GetText().GetString(),
                 "deviceSoftwareVersionLabel: UNKNOWN (100%) %d");
    EXPECT_EQ(playerLabel->GetActiveLookIndex(), 1);
    // A label of another class is not filled.
    EXPECT_TRUE(window->GetRootControl()->FindChild("testAppVersionLabel")->GetText().IsEmpty());

    // The player appears; the panel rereads only more than 1000 ms after its last reading.
    const std::string player = root.File("usr/Korvel/QB24");
    mkdir(root.File("usr").c_str(), 0755);
    mkdir(root.File("usr/Korvel").c_str(), 0755);
    std::ofstream(player) << "#!/bin/sh\necho 4.2.1\n";
    chmod(player.c_str(), 0755);
    Idle(11.0);
    EXPECT_EQ(playerLabel->GetActiveLookIndex(), 1);
    Idle(11.001);
    EXPECT_STREQ(playerLabel->GetText().GetString(), "deviceSoftwareVersionLabel: 4.2.1 (100%) %d");
    EXPECT_EQ(playerLabel->GetActiveLookIndex(), 0);

    // The panel is visible from its creation on, so hiding it gives back the request Initialize
    // took: hidden, it runs no commands; shown again, it rereads.
    window->GetRootControl()->SetVisible(false);
    EXPECT_EQ(window->GetRootControl()->GetIdleRequestCount(), 0);
    unlink(player.c_str());
    Idle(12.5);
    EXPECT_EQ(playerLabel->GetActiveLookIndex(), 0);
    window->GetRootControl()->SetVisible(true);
    Idle(14.0);
    EXPECT_EQ(playerLabel->GetActiveLookIndex(), 1);
}

} // namespace version_panel_test
