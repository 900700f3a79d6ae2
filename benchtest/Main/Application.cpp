#include "Main/Application.h"

#include "Diagnostics/DebugTracer.h"
#include "Didiro/WM55Common/ExternalCommand.h"
#include "Didiro/WM55Common/Platform/UnitPaths.h"
#include "Main/ControlRegistration.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace NX {

namespace application {

const char* const kApplicationUnit = "Main/Application";

bool HasUnitRoot()
{
    const char* root = std::getenv("BENCHTEST_ROOT");
    return root && *root;
}

} // namespace application

LApplication::LApplication(const RCPtr<LControlFactory>& factory, const RCPtr<LStringTable>& table,
                           const String& commandLine)
    : LApplicationBase<LApplication>(factory, table, commandLine)
{
}

String LApplication::GetFolderPath(int kind) const
{
    if (kind != 2)
        return LApplicationBase<LApplication>::GetFolderPath(kind);
    const String path = WM55::UnitPath("/var");
    if (!juce::File(juce::String::fromUTF8(path.GetString())).createDirectory())
        ReportAssertion("Application/ApplicationBaseJuce", 458);
    return path;
}

int LApplication::GetStartupWaitSeconds(int step)
{
    if (application::HasUnitRoot())
        return 0;
    return step == 7 ? 2 : 1;
}

void LApplication::RunSystemCommand(const char* command)
{
    if (application::HasUnitRoot()) {
        DebugTracer::GetInstance().TraceLine(-1, "System command: %s", command);
        return;
    }
    ExternalCommand run{String(command)};
    run.Execute();
}

NXRESULT LApplication::RegisterControlClasses()
{
    const NXRESULT result = LApplicationBase<LApplication>::RegisterControlClasses();
    if (result < 0)
        return result;
    if (GetControlFactory())
        RegisterTestAppControlClasses(*GetControlFactory());
    RunApplicationStartup();
    return result;
}

void LApplication::RunApplicationStartup()
{
    DebugTracer& trace = DebugTracer::GetInstance();
    // The test tables, the root-module didiro, the drive slots, the USB multiplexer and the MIDI
    // manager come with their subsystems; until then the unit is left as it is.
    std::this_thread::sleep_for(std::chrono::seconds(GetStartupWaitSeconds(7)));
    trace.TraceLine(-1, "Audio device found: %d", 0);
    trace.TraceLine(-1, "Disabling soft rfkill states:");
    std::this_thread::sleep_for(std::chrono::seconds(GetStartupWaitSeconds(11)));
    RunSystemCommand("hciconfig hci0 up");
    RunSystemCommand("systemctl restart bluetooth");
    RunSystemCommand("connmanctl enable wifi");
    RunSystemCommand("connmanctl scan wifi");
}

int LApplication::OnPowerButtonPressed()
{
    DebugTracer::GetInstance().TraceLine(-1, "LApplication::OnPowerButtonPressed");
    const RCPtr<LRootWindow> window = GetRootWindow(0);
    if (!window) {
        ReportAssertion(application::kApplicationUnit, 515);
        return 0;
    }
    // No main control class with a device view exists yet.
    ReportAssertion(application::kApplicationUnit, 518);
    return 0;
}

} // namespace NX
