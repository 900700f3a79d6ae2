#include "library/jobs/ProgressCarrier.h"

#include <threadweaver/iddecorator.h>

ThreadWeaver::JobInterface* innermostJob(ThreadWeaver::JobInterface* job)
{
    while (auto* decorator = dynamic_cast<ThreadWeaver::IdDecorator*>(job))
        job = decorator->job();
    return job;
}

bool setJobProgressInterface(ThreadWeaver::JobInterface* job, ProgressInterface* progress)
{
    auto* carrier = dynamic_cast<ProgressCarrier*>(innermostJob(job));
    if (!carrier)
        return false;
    carrier->setProgressInterface(progress);
    return true;
}

ProgressInterface* jobProgressInterface(ThreadWeaver::JobInterface* job)
{
    auto* carrier = dynamic_cast<ProgressCarrier*>(innermostJob(job));
    return carrier ? carrier->progressInterface() : nullptr;
}
