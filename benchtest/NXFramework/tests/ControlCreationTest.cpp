// The framework's control classes built through the factory by their skin class names, the
// creation sequence with a failing step, the readable texts of the input parameter objects, and
// the stopwatch.
#include "Controls/CheckedComboBox.h"
#include "Controls/CheckedListBox.h"
#include "Controls/ListBoxItem.h"
#include "Controls/Panel.h"
#include "Controls/TextBox.h"
#include "FrameworkFixtures.h"
#include "System/StopWatch.h"
#include "TestSupport/NXTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace control_creation_test {

using NX::LControl;
using NX::RCPtr;

class ControlCreation : public testing::Test
{
protected:
    void SetUp() override
    {
        setenv("HOME", home.Path().c_str(), 1);
        app = new nxtest::TestApp;
        ASSERT_EQ(app->RegisterControlClasses(), 0);
    }
    void TearDown() override
    {
        app->ReleaseServices();
        app = nullptr;
    }
    RCPtr<LControl> Create(const char* className, const char* name = "made")
    {
        return app->GetControlFactory()->CreateControl(
            RCPtr<LControl>(), nxtest::Describe(className, name, 0, 0, 10, 10));
    }

    nxtest::TempFolder home;
    RCPtr<nxtest::TestApp> app;
};

TEST_F(ControlCreation, EveryFrameworkClassNameBuildsACreatedControl)
{
    int count = 0;
    const NX::FrameworkControlClass* table = NX::GetFrameworkControlClasses(count);
    ASSERT_EQ(count, 39);
    std::set<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.insert(table[i].name);
        RCPtr<LControl> control = Create(table[i].name);
        ASSERT_TRUE(control) << table[i].name;
        EXPECT_TRUE(control->IsCreated()) << table[i].name;
        EXPECT_STREQ(control->GetName().GetString(), "made") << table[i].name;
        control->Close();
    }
    EXPECT_EQ(names.size(), 39u);
    EXPECT_EQ(app->GetControlFactory()->GetUnregisteredCount(), 0);
}

TEST_F(ControlCreation, SharedClassNamesBuildTheSharedClassAndUnknownNamesBuildPanels)
{
    const struct
    {
        const char* className;
        bool (*is)(const RCPtr<LControl>&);
    } cases[] = {
        {"Framework.OverlayButton",
         [](const RCPtr<LControl>& c) {
             return dynamic_cast<NX::LListBoxItem*>(c.Get()) != nullptr;
         }},
        {"Framework.ListBoxWithIcons",
         [](const RCPtr<LControl>& c) {
             return dynamic_cast<NX::LCheckedListBox*>(c.Get()) != nullptr;
         }},
        {"Framework.ComboBoxWithIcons",
         [](const RCPtr<LControl>& c) {
             return dynamic_cast<NX::LCheckedComboBox*>(c.Get()) != nullptr;
         }},
        {"Framework.ScrollChannel",
         [](const RCPtr<LControl>& c) { return dynamic_cast<NX::LPanel*>(c.Get()) != nullptr; }},
        {"Framework.CenteredSliderBounds",
         [](const RCPtr<LControl>& c) { return dynamic_cast<NX::LPanel*>(c.Get()) != nullptr; }},
        {"Framework.TextBox",
         [](const RCPtr<LControl>& c) { return dynamic_cast<NX::LTextBox*>(c.Get()) != nullptr; }},
        {"Product.NoSuchClass",
         [](const RCPtr<LControl>& c) { return dynamic_cast<NX::LPanel*>(c.Get()) != nullptr; }},
    };
    nxtest::TraceCapture trace;
    for (const auto& c : cases) {
        RCPtr<LControl> control = Create(c.className);
        ASSERT_TRUE(control) << c.className;
        EXPECT_TRUE(c.is(control)) << c.className;
        control->Close();
    }
    EXPECT_EQ(app->GetControlFactory()->GetUnregisteredCount(), 1);
    EXPECT_NE(trace.Text().find("Product.NoSuchClass not registered.\n"), std::string::npos);
}

TEST_F(ControlCreation, AFailedStepIsReportedAndTheControlIsStillCreated)
{
    nxtest::AssertionCapture assertions;
    RCPtr<LControl> control =
        NX::CreateControlOfClass<NX::LPanel>(RCPtr<LControl>(), RCPtr<NX::LControlDescriptor>());
    ASSERT_TRUE(control);
    EXPECT_TRUE(control->IsCreated());
    EXPECT_EQ(assertions.Count("Control", 77), 1); // ApplyDescriptor without a descriptor
    control->Close();
}

TEST(InputParameters, ReadableTexts)
{
    const struct
    {
        RCPtr<NX::LRefCountedObject> param;
        const char* text;
    } cases[] = {
        {RCPtr<NX::LRefCountedObject>(new NX::LPointParam(3, -4)), "point(3, -4)"},
        {RCPtr<NX::LRefCountedObject>(new NX::LMouseButtonParam(1, 5, 6, 0x48)),
         "point(5, 6)  modifiers: 0x00000048"},
        {RCPtr<NX::LRefCountedObject>(new NX::LValueParam(0.25, 12.5)), "ValueParam = 0.250000"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.param->ToString().GetString(), c.text);
}

TEST(StopWatchTest, ZeroBeforeStartAndFixedAfterStop)
{
    NX::StopWatch watch;
    EXPECT_EQ(watch.GetElapsed(), 0);
    EXPECT_FALSE(watch.IsRunning());
    watch.Start();
    EXPECT_TRUE(watch.IsRunning());
    const int64_t start = NX::GetMicrosecondTime();
    while (NX::GetMicrosecondTime() == start) {
    }
    EXPECT_GT(watch.GetElapsed(), 0);
    watch.Stop();
    const int64_t elapsed = watch.GetElapsed();
    const int64_t later = NX::GetMicrosecondTime();
    while (NX::GetMicrosecondTime() == later) {
    }
    EXPECT_EQ(watch.GetElapsed(), elapsed);
    // Microseconds of the real-time clock in 64 bits: far past what 32 bits hold.
    EXPECT_GT(NX::GetMicrosecondTime(), int64_t(1) << 40);
}

} // namespace control_creation_test
