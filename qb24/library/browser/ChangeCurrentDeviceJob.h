// ChangeCurrentDeviceJob: switches the drive whose library the browser shows from one drive path
// to another (or to none). It first lets the background tasks of the global thread pool finish,
// then waits while jobs still use the old drive (asking them to abort once per pass), then has
// the library's facade make the switch. The devices controller queues it and publishes the new
// current device once it has ended. Made on the idle thread, run on a job worker.
#pragma once

#include "library/jobs/Job.h"
#include "statemap/base/refptr.h"

#include <QString>

#include <atomic>

class DevicesController;

class ChangeCurrentDeviceJob : public Job
{
public:
    ChangeCurrentDeviceJob(QString oldDevicePath, QString newDevicePath,
                           zul::refptr<DevicesController> devices);
    ~ChangeCurrentDeviceJob() override;

    const QString& oldDevicePath() const { return m_oldDevicePath; }
    const QString& newDevicePath() const { return m_newDevicePath; }
    // Whether the switch was made (false when aborted while waiting or without host).
    bool switched() const { return m_switched.load(); }

protected:
    void runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread* thread) override;

private:
    const QString m_oldDevicePath;
    const QString m_newDevicePath;
    zul::refptr<DevicesController> m_devices;
    std::atomic<bool> m_switched{false};
};
