// The reasons for which the player ends (QuitReasons::Reason), the process-wide current reason,
// and the quit-reason file "/tmp/korvel-quit-reason" in which the unit's start scripts read the
// reason after the program has ended. A quit request stores the reason, writes the file (once a
// script root exists: reasons set before are written by the first script root) and sets
// "/Client/Quit", to which the main window reacts by ending the main loop. The quit requests of
// the user interface, the controller scripts and the firmware update all go through
// requestQuit(); the two process-wide values are atomics and the file writes are serialised, so
// any thread may call the functions below.
#pragma once

#include <QObject>
#include <QString>

class StateMap;

class QuitReasons
{
    Q_GADGET

public:
    enum Reason {
        Poweroff = 0,
        Reboot = 1,
        UpdateFromLoader = 2,
        UpdateFromFile = 3,
        UpdateFirmware = 4,
        TestApp = 5,
        ControllerMode = 6,
    };
    Q_ENUM(Reason)

    // The reason's name as spelled in the enumeration; empty outside 0 to 6.
    static QString name(int reason);
    // The reason of a name (exact spelling); false when the name is none of them.
    static bool fromName(const QString& name, Reason* reason);
};

// The current quit reason (Poweroff at start).
QuitReasons::Reason currentQuitReason();
void setCurrentQuitReason(QuitReasons::Reason reason);

// Whether a script root has been constructed in this process (false at start). The first script
// root sets it and, when the reason is not Poweroff then, writes the file. Tests may clear it.
bool isScriptRootConstructed();
void setScriptRootConstructed(bool constructed);

// Writes the name of the current reason, without line end, into the quit-reason file: a temporary
// file in the same folder renamed over it, so that the file is replaced whole and a symbolic link
// at its place is replaced, never written through. On failure logs "Unable to write quit reason
// to file! Error:" with the system's text and returns false.
bool writeQuitReasonFile();
// The script root's quitStarted(): writes the file once a script root exists, else nothing.
void quitStarted();
// Resets the reason to Poweroff and removes the quit-reason file (silent when there is none; a
// removal that fails logs "Failed to remove quit reason file! Error:").
void cancelQuit();

// A quit request: when `reason` differs from the current one it is stored and quitStarted() runs;
// then "/Client/Quit" is set to true through its two-state translator. False when the map has no
// two-state "/Client/Quit".
bool requestQuit(StateMap* map, QuitReasons::Reason reason);
