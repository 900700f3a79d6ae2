// DrivesInUseInterface: the job controller's registry of which jobs work on which drive, so that
// ejecting a drive can abort those jobs. A job registers itself (its job pointer as its run
// received it) for a drive's root path, or for every drive, and is unregistered when it leaves
// the controller. Implemented by JobController; any thread.
#pragma once

#include <QString>

#include <threadweaver/jobpointer.h>

class DrivesInUseInterface
{
public:
    // The key under which jobs that use every drive are kept.
    static constexpr const char* kAllDrives = "ALL_DRIVES";

    virtual void addJobUsingDrive(const ThreadWeaver::JobPointer& job,
                                  const QString& drivePath) = 0;
    virtual void removeJobUsingDrive(const ThreadWeaver::JobPointer& job,
                                     const QString& drivePath) = 0;
    virtual void addJobUsingAllDrives(const ThreadWeaver::JobPointer& job) = 0;
    virtual void removeJobUsingAllDrives(const ThreadWeaver::JobPointer& job) = 0;

protected:
    ~DrivesInUseInterface() = default;
};
