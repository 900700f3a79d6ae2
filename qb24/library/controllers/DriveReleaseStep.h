// DriveReleaseStep: what the ejection of a drive does once per pass when the user forces it (or
// the eject job stops waiting): it stops everything that still holds the drive (the analysis of
// its tracks, the decks and the zone-out player that play from it, the jobs registered for it,
// a recording written to it), then gives the system a settling time to let go. Run on the eject
// job's worker thread; the property writes notify their observers there, the decks react through
// their own event queues.
#pragma once

#include <QString>

#include <chrono>
#include <functional>

class StateMap;

class DriveReleaseStep
{
public:
    // The drive-usage flags that the devices controller reports for a drive path.
    enum UsageFlag {
        UsedByLoadedTrack = 1, // a deck or the zone-out player holds a track of the drive
        UsedByJobs = 2,        // jobs registered for the drive or for all drives
        UsedByAnalysis = 4,    // the analysis of tracks of the drive
        UsedByRecorder = 8,    // the recorder writes to the drive
    };

    // What the step reaches of its owner; each piece may be missing.
    struct Owner
    {
        // The devices controller's usage flags of a drive path; without it nothing is done.
        std::function<int(const QString& drivePath)> driveUsageFlags;
        // The job controller's abort of the jobs registered for a drive path (or for
        // "ALL_DRIVES"); empty when the job controller is gone.
        std::function<void(const QString& drivePath)> abortJobsOfDevice;
        // The path of the zone-out player's current track; empty without zone-out controller.
        std::function<QString()> zoneOutTrackPath;
        // Empties the zone-out player's collection, sets its current and next index to 0,
        // clears its track path and sends its handlers the unload event (synchronously).
        std::function<void()> unloadZoneOut;
    };

    static constexpr std::chrono::milliseconds kSettleTime{1000};
    // The drive-path key of the jobs that use every drive.
    static constexpr const char* kAllDrives = "ALL_DRIVES";

    // Whether the file path lies on the drive mounted at drivePath (case-sensitive; the drive
    // path is a folder, so "/media/USB" does not hold "/media/USB2/a.mp3").
    static bool isOnDrive(const QString& path, const QString& drivePath);

    DriveReleaseStep(StateMap* stateMap, int numberOfDecks, Owner owner,
                     std::chrono::milliseconds settleTime = kSettleTime);

    // Releases the drive: 1 after the step ran (it waited the settling time), 0 when there is
    // no devices controller (nothing done). It does not wait for the users to finish; the eject
    // job checks the flags again.
    int run(const QString& drivePath) const;

private:
    // Sets the action trigger of the property at the path; a missing property or one without a
    // two-state translator is left alone.
    void trigger(const char* path) const;
    void trigger(const QString& path) const;

    StateMap* m_stateMap;
    int m_numberOfDecks;
    Owner m_owner;
    std::chrono::milliseconds m_settleTime;
};
