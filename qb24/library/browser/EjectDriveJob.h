// EjectDriveJob: makes a drive safe to remove and unmounts it. It publishes the ejection in the
// devices controller's node (name, blockers, forced, failed), waits while tracks, jobs, the
// analysis or the recorder use the drive (releasing them by force when the user asks), takes the
// drive out of the library and has the hot plugger unmount it; an unmount that keeps failing
// leaves the drive registered again and waits for the user's cancel. A drive pulled out while
// waiting ends the job. Made on the idle thread by the devices controller, run on a job worker.
#pragma once

#include "library/jobs/Job.h"
#include "statemap/base/refptr.h"

#include <QString>

#include <atomic>
#include <memory>

class DevicesController;
class StateMap;
class zulDeviceHotPlugger;

class EjectDriveJob : public Job
{
public:
    EjectDriveJob(zul::refptr<DevicesController> devices, StateMap* stateMap, QString devicePath,
                  bool fromExternalRequest, bool wasCurrentDevice);
    ~EjectDriveJob() override;

    const QString& devicePath() const { return m_devicePath; }
    const QString& deviceRootPath() const { return m_deviceRootPath; }
    bool wasCancelled() const { return m_wasCancelled.load(); }
    bool wasCurrentDevice() const { return m_wasCurrentDevice; }
    bool endedByRemoval() const { return m_endedByRemoval.load(); }
    // Whether the drive was unmounted (or, for a hot plugger's request, released).
    bool ejected() const { return m_ejected.load(); }

protected:
    void runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread* thread) override;

private:
    class DeviceRemovalDetector;
    class HotPlugObserver;
    // Releases the drive's users by force (analysis, decks, jobs, recorder), then settles.
    void releaseUsers() const;
    // One unmount attempt; true when the drive was unmounted.
    bool unmountOnce();

    zul::refptr<DevicesController> m_devices;
    zul::refptr<StateMap> m_stateMap;
    const QString m_devicePath;
    QString m_deviceRootPath;
    int m_numberOfDecks = 0;
    const bool m_fromExternalRequest;
    std::atomic<bool> m_wasCancelled{false};
    const bool m_wasCurrentDevice;
    std::atomic<bool> m_endedByRemoval{false};
    std::atomic<bool> m_ejected{false};
    zul::refptr<zulDeviceHotPlugger> m_hotPlugger;
    std::unique_ptr<DeviceRemovalDetector> m_removalDetector;
};
