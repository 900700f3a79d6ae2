// AnalyzeUnanalyzedFilesJob: the job that queues every unanalysed track of every connected drive
// for analysis (the analysis controller's "AnalyzeUnanalyzed" command starts it). It collects the
// tracks whose performance data is not marked analysed from each drive's library and hands their
// universal ids to the analysis queue through its addTracks signal (the queue drops duplicates on
// its own thread). Created on the idle thread, run on a job-controller worker thread.
#pragma once

#include "library/jobs/Job.h"
#include "library/analysis/AnalysisQueue.h"

#include <QPointer>

#include <memory>

namespace librarian {
class Librarian;
}

class AnalyzeUnanalyzedFilesJob : public Job
{
public:
    AnalyzeUnanalyzedFilesJob(std::shared_ptr<librarian::Librarian> librarian,
                              const zul::refptr<AnalysisQueue>& queue);
    ~AnalyzeUnanalyzedFilesJob() override;

protected:
    void runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread* thread) override;

private:
    std::shared_ptr<librarian::Librarian> m_librarian;
    // The queue is owned by the analysis controller; a queue that is gone gets nothing.
    QPointer<AnalysisQueue> m_queue;
};
