// DeviceControlPrograms: the external programs of the MIDI device control ("dfu-util",
// "fw_printenv", "fw_setenv"): where they are (absolute paths, by default the unit's paths under
// the platform root prefix; tests and other platforms set their own) and how they run: directly
// with a fixed argument list, never through a shell, killed after a time limit. Also reads the
// unit's serial number from the boot environment. Thread-safe; run blocks the calling thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class DeviceControlPrograms
{
public:
    enum Program {
        DfuUtil,
        FwPrintenv,
        FwSetenv,
    };

    // Time limits: "dfu-util -l" scans the USB bus and may take longer than the rest.
    static constexpr int kDfuListTimeoutMs = 5000;
    static constexpr int kTimeoutMs = 2000;

    // The absolute path of the program: the one set, else "/usr/bin/<name>" under the platform
    // root prefix.
    static QString path(Program program);
    // Sets (empty: resets) the program's path.
    static void setPath(Program program, const QString& path);

    // Runs the program with the arguments and waits up to `timeoutMs`; `output` receives its
    // standard output. False when it is not installed (logged as information), cannot start,
    // runs too long (it is killed) or ends with an error status (warnings); `output` still holds
    // what it printed.
    static bool run(Program program, const QStringList& arguments, int timeoutMs,
                    QByteArray* output);
};

// The unit's serial number: the value of "serial#" in the boot environment ("fw_printenv
// serial#"), the text after the last "=" of its output without line feeds; empty when the output
// holds no "=" (missing program, unset variable, failure).
QString readDeviceSerialNumber();
