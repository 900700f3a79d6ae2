// The application's class names turned into controls by the factory: each name builds its class
// (case counts), names whose classes are not in the program yet build panels, and a name
// registered again keeps its first class.
#include "Controls/Panel.h"
#include "Controls/TabControl.h"
#include "Main/ControlRegistration.h"
#include "TestSupport/NXTestSupport.h"
#include "UI/TestAppCommon/MultiLookLabel.h"
#include "UI/TestAppCommon/VersionInfoPanel.h"
#include "tests/FrameworkFixtures.h"

#include <gtest/gtest.h>

#include <typeindex>

namespace control_registration_test {

using NX::RCPtr;

TEST(ControlRegistration, EachNameBuildsItsClass)
{
    nxtest::TempFolder home;
    setenv("HOME", home.Path().c_str(), 1);
    RCPtr<nxtest::TestApp> app(new nxtest::TestApp);
    ASSERT_EQ(app->RegisterControlClasses(), 0);
    NX::LControlFactory& factory = *app->GetControlFactory();
    ASSERT_EQ(NX::RegisterTestAppControlClasses(factory), 0);
    // A second registration of a name changes nothing.
    EXPECT_EQ(factory.RegisterControlClass("TestApp.HardwareControl.Platter",
                                           NX::CreateControlOfClass<NX::LPanel>),
              0);

    const struct
    {
        const char* className;
        std::type_index type;
        bool traced; // not registered yet: a panel, with the trace line
    } cases[] = {
        {"TestApp.HardwareControl.Platter", typeid(NX::LControl), false},
        {"Framework.ProgressBar.ActiveOverlay", typeid(NX::LPanel), false},
        {"TestApp.SystemTestPage.TabControl", typeid(NX::LTabControl), false},
        {"TestApp.MultiStateLabel.TestLabel", typeid(NX::LGenericTestStatusLabel), false},
        {"TestApp.VersionInfoPanel.KM32", typeid(NX::LVersionInfoPanel), false},
        {"TestApp.HardwareControl.LED.Single", typeid(NX::LMultiLookLabel), false},
        {"Testapp.HardwareControl.Led.Single", typeid(NX::LPanel), true},
        {"TestApp.MainControl", typeid(NX::LPanel), true},
    };
    for (const auto& c : cases) {
        nxtest::TraceCapture trace;
        const RCPtr<NX::LControl> control = factory.CreateControl(
            RCPtr<NX::LControl>(), nxtest::Describe(c.className, "made", 0, 0, 10, 10));
        ASSERT_TRUE(control) << c.className;
        EXPECT_EQ(std::type_index(typeid(*control.Get())), c.type) << c.className;
        EXPECT_EQ(trace.Text(), c.traced ? std::string(c.className) + " not registered.\n" : "")
            << c.className;
        control->Close();
    }
    app->ReleaseServices();
}

} // namespace control_registration_test
