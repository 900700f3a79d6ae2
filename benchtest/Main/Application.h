// LApplication: the framework application of benchtest. It names the program's main control and
// version, keeps its machine-wide settings under the unit's "/var", registers the test
// application's control classes and runs the start-up steps that make the unit ready for its
// test screens, and answers the power key. Start-up commands that would change the machine (the
// Bluetooth and Wi-Fi bring-up) are only traced when BENCHTEST_ROOT stands in for the unit's root,
// and the waits between the steps are then left out. Message thread.
#pragma once

#include "Application/ApplicationBaseJuce.h"

#include <string>
#include <vector>

namespace NX {

class LApplication : public LApplicationBase<LApplication>
{
public:
    LApplication(const RCPtr<LControlFactory>& factory, const RCPtr<LStringTable>& table,
                 const String& commandLine);
    ~LApplication() override = default;

    String GetVersionText() const override { return String("1_0_0"); }
    String GetMainControlName() const override { return String("mainControl"); }
    // Kind 2 (the machine's settings folder) is the unit's "/var".
    String GetFolderPath(int kind) const override;
    // The framework's classes and the exit request, then the application's classes and the
    // start-up steps; a failing framework step ends it with its result.
    NXRESULT RegisterControlClasses() override;
    // Traces the press; the shutdown panel belongs to the main control's device view, which this
    // program does not have yet (assertion, nothing else).
    int OnPowerButtonPressed() override;

    // A start-up command: run to its end, or (BENCHTEST_ROOT set) only traced as
    // "System command: <command>".
    static void RunSystemCommand(const char* command);
    // The waits of the start-up steps in seconds: 2 and 1 on the unit, 0 under BENCHTEST_ROOT.
    static int GetStartupWaitSeconds(int step);

private:
    void RunApplicationStartup();
};

} // namespace NX
