// DriveInUseScope: a job's registration in the job controller's drive registry for one run: made
// when the scope starts (under the drive's root path, or under every drive for an empty path) and
// undone when it ends, whichever way the run leaves. On the job's worker thread.
#pragma once

#include <QString>

#include <threadweaver/jobpointer.h>

class DrivesInUseInterface;

class DriveInUseScope
{
public:
    // drives may be null (a job run outside the controller): nothing is registered.
    DriveInUseScope(DrivesInUseInterface* drives, ThreadWeaver::JobPointer job, QString root);
    ~DriveInUseScope();
    DriveInUseScope(const DriveInUseScope&) = delete;
    DriveInUseScope& operator=(const DriveInUseScope&) = delete;

private:
    DrivesInUseInterface* m_drives;
    ThreadWeaver::JobPointer m_job;
    QString m_root;
};
