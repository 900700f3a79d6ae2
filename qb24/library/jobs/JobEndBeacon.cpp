#include "library/jobs/JobEndBeacon.h"

#include "library/jobs/JobController.h"

JobEndBeacon::JobEndBeacon(JobController* controller, ThreadWeaver::JobInterface* job)
    : QObject(nullptr), m_job(job), m_controller(controller)
{}

JobEndBeacon::~JobEndBeacon() = default;

void JobEndBeacon::interruptJob()
{
    if (!m_active)
        return;
    zul::refptr<JobController> controller = m_controller.lock();
    if (!controller)
        return;
    m_job->requestAbort();
    m_active = false;
    controller->dequeueJob(m_job);
}
