#include "Main/ControlRegistration.h"

#include "ControlBase/ControlCreators.h"
#include "Controls/Panel.h"
#include "Controls/TabControl.h"
#include "UI/TestAppCommon/MultiLookLabel.h"
#include "UI/TestAppCommon/VersionInfoPanel.h"

namespace NX {

namespace control_registration {

struct Row
{
    const char* name;
    ControlCreateFunction create;
};

const Row kRows[] = {
    {"TestApp.HardwareControl.Platter", CreateControlOfClass<LControl>},

    {"TestApp.SystemTestPage.TabControl", CreateControlOfClass<LTabControl>},
    {"TestApp.UITestPage.TabControl", CreateControlOfClass<LTabControl>},
    {"TestApp.Device.AudioTestView.InfoLabelTabControl", CreateControlOfClass<LTabControl>},
    {"TestApp.DeviceTestPage.TabControl", CreateControlOfClass<LTabControl>},
    {"TestApp.Device.AudioOutTestView.TabControl", CreateControlOfClass<LTabControl>},
    {"TestApp.DiagnosticPage.TabControl", CreateControlOfClass<LTabControl>},
    {"TestApp.CalibrationPage.TabControl", CreateControlOfClass<LTabControl>},

    {"TestApp.AudioTestMonitor", CreateControlOfClass<LPanel>},
    {"TestApp.UITestPage.TabControl.ButtonHolder", CreateControlOfClass<LPanel>},
    {"TestApp.UITestPage.TabControl.PageHolder", CreateControlOfClass<LPanel>},
    {"TestApp.Device.AudioTestView.InfoLabelTabControl.PageHolder", CreateControlOfClass<LPanel>},
    {"TestApp.Device.AudioTestView.InfoLabelTabControl.ButtonHolder",
     CreateControlOfClass<LPanel>},
    {"TestApp.DeviceTestPage.TabControl.ButtonHolder", CreateControlOfClass<LPanel>},
    {"TestApp.DeviceTestPage.TabControl.PageHolder", CreateControlOfClass<LPanel>},
    {"TestApp.TabControl.ButtonHolder", CreateControlOfClass<LPanel>},
    {"TestApp.TabControl.PageHolder", CreateControlOfClass<LPanel>},
    {"TestApp.ButtonGroup.BottomGroup", CreateControlOfClass<LPanel>},
    {"TestApp.ButtonGroup.TopGroup", CreateControlOfClass<LPanel>},
    {"TestApp.LEDGroup.MediaStatusGroup", CreateControlOfClass<LPanel>},
    {"TestApp.LEDGroup.PitchBendGroup", CreateControlOfClass<LPanel>},
    {"TestApp.SystemTestPage.TabControl.ButtonHolder", CreateControlOfClass<LPanel>},
    {"TestApp.SystemTestPage.TabControl.PageHolder", CreateControlOfClass<LPanel>},
    {"Framework.ProgressBar.ActiveOverlay", CreateControlOfClass<LPanel>},
    {"TestApp.System.RTCTestView.SetTimePanel", CreateControlOfClass<LPanel>},
    {"TestApp.System.RTCTestView.SetDatePanel", CreateControlOfClass<LPanel>},
    {"TestApp.UI.LEDTest.QLinkLEDs", CreateControlOfClass<LPanel>},
    {"TestApp.ButtonGroup.QLinkGroup", CreateControlOfClass<LPanel>},
    {"TestApp.ButtonGroup.TopLeftGroup", CreateControlOfClass<LPanel>},
    {"TestApp.ButtonGroup.TopRightGroup", CreateControlOfClass<LPanel>},
    {"TestApp.ButtonGroup.FunctionGroup", CreateControlOfClass<LPanel>},
    {"TestApp.ButtonGroup.BottomRightGroup", CreateControlOfClass<LPanel>},
    {"TestApp.ButtonGroup.TransportGroup", CreateControlOfClass<LPanel>},
    {"TestApp.ButtonGroup.NavigationButtonGroup", CreateControlOfClass<LPanel>},
    {"TestApp.ButtonGroup.KeypadGroup", CreateControlOfClass<LPanel>},
    {"TestApp.Panel.PotsPanel", CreateControlOfClass<LPanel>},
    {"TestApp.HardwareControl.PadGroup", CreateControlOfClass<LPanel>},
    {"TestApp.LEDGroup.AudioMeters", CreateControlOfClass<LPanel>},
    {"TestApp.Panel.TouchControlsPanel", CreateControlOfClass<LPanel>},
    {"TestApp.KnobsOLEDGroup", CreateControlOfClass<LPanel>},
    {"TestApp.Device.AudioOutTestView.TabControl.ButtonHolder", CreateControlOfClass<LPanel>},
    {"TestApp.Device.AudioOutTestView.TabControl.PageHolder", CreateControlOfClass<LPanel>},
    {"TestApp.DiagnosticPage.TabControl.ButtonHolder", CreateControlOfClass<LPanel>},
    {"TestApp.DiagnosticPage.TabControl.PageHolder", CreateControlOfClass<LPanel>},
    {"TestApp.HardwareControl.ButtonGroup", CreateControlOfClass<LPanel>},
    {"TestApp.HardwareControl.EncoderGroup", CreateControlOfClass<LPanel>},
    {"TestApp.HardwareControl.PotGroup", CreateControlOfClass<LPanel>},
    {"TestApp.HardwareControl.PlayerLEDGroup", CreateControlOfClass<LPanel>},
    {"TestApp.Diagnostic.AudioRoutingTestView", CreateControlOfClass<LPanel>},
    {"TestApp.WX83.AudioRoutingPanel", CreateControlOfClass<LPanel>},
    {"TestApp.WX83.AudioRoutingPanel.InputsHeader", CreateControlOfClass<LPanel>},
    {"TestApp.WX83.AudioRoutingPanel.OutputsHeader", CreateControlOfClass<LPanel>},
    {"TestApp.WX83.AudioRoutingPanel.RoutingMatrixPanel", CreateControlOfClass<LPanel>},
    {"TestApp.Diagnostic.GPIOTestView", CreateControlOfClass<LPanel>},
    {"TestApp.CalibrationPage.TabControl.ButtonHolder", CreateControlOfClass<LPanel>},
    {"TestApp.CalibrationPage.TabControl.PageHolder", CreateControlOfClass<LPanel>},
    {"TestApp.HardwareControl.CalibrationGroup", CreateControlOfClass<LPanel>},

    {"TestApp.MultiStateLabel.TestLabel", CreateControlOfClass<LGenericTestStatusLabel>},
    {"TestApp.VersionInfoPanel.KM32", CreateControlOfClass<LVersionInfoPanel>},

    {"TestApp.TestResultLabel", CreateControlOfClass<LMultiLookLabel>},
    {"TestApp.Multitouch.FollowFinger", CreateControlOfClass<LMultiLookLabel>},
    {"TestApp.UI.MultiTouchFinger1", CreateControlOfClass<LMultiLookLabel>},
    {"TestApp.MultiLookLabel.Arrow", CreateControlOfClass<LMultiLookLabel>},
    {"TestApp.MultiLookLabel.Arrow.RightLeft", CreateControlOfClass<LMultiLookLabel>},
    {"TestApp.MultiLookLabel.Arrow.DownUp", CreateControlOfClass<LMultiLookLabel>},
    {"TestApp.DisplayTest", CreateControlOfClass<LMultiLookLabel>},
    {"TestApp.HardwareControl.LED.Single", CreateControlOfClass<LMultiLookLabel>},
};

} // namespace control_registration

NXRESULT RegisterTestAppControlClasses(LControlFactory& factory)
{
    for (const control_registration::Row& row : control_registration::kRows)
        factory.RegisterControlClass(row.name, row.create);
    return NX_OK;
}

} // namespace NX
