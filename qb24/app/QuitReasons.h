// The reasons for which the player ends (QuitReasons::Reason), the process-wide current reason,
// and the quit-reason file "/tmp/korvel-quit-reason" in which the unit's start scripts read the
// reason after the program has ended. A quit request stores the reason, writes the file and sets
// "/Client/Quit", to which the main window reacts by ending the main loop. Idle thread, except
// that the current reason may be read from any thread.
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

// Writes the name of the current reason, without line end, into the quit-reason file (truncating
// it). On failure logs "Unable to write quit reason to file! Error:" with the system's text.
bool writeQuitReasonFile();
// Resets the reason to Poweroff and removes the quit-reason file.
void cancelQuit();

// A quit request: when `reason` differs from the current one it is stored and the file written;
// then "/Client/Quit" is set to true through its two-state translator. False when the map has no
// two-state "/Client/Quit".
bool requestQuit(StateMap* map, QuitReasons::Reason reason);
