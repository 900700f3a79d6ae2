#include "library/jobs/DriveInUseScope.h"

#include "library/jobs/DrivesInUseInterface.h"

DriveInUseScope::DriveInUseScope(DrivesInUseInterface* drives, ThreadWeaver::JobPointer job,
                                 QString root)
    : m_drives(drives), m_job(std::move(job)), m_root(std::move(root))
{
    if (!m_drives)
        return;
    if (m_root.isEmpty())
        m_drives->addJobUsingAllDrives(m_job);
    else
        m_drives->addJobUsingDrive(m_job, m_root);
}

DriveInUseScope::~DriveInUseScope()
{
    if (!m_drives)
        return;
    if (m_root.isEmpty())
        m_drives->removeJobUsingAllDrives(m_job);
    else
        m_drives->removeJobUsingDrive(m_job, m_root);
}
