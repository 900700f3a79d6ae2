// FakeJob: the test job that "/Jobs/SpawnFakeJobs" enqueues to show the job indicator at work:
// 100 to 1099 steps of up to 9 ms each, reporting its progress and "%1 remaining" per step, and
// ending early (as a success) when asked to abort. Created on the idle thread, run on a worker.
#pragma once

#include "library/jobs/Job.h"

class FakeJob : public Job
{
protected:
    void runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread* thread) override;
};
