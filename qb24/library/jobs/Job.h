// Job: the base of the program's jobs (on ThreadWeaver's job): the abort-requested flag that run
// loops poll once per item, the error report for the user (compact JSON with "title" and
// "message"), the pointer to the job controller's drive registry (set when the job is enqueued),
// the job's progress interface (the controller's progress decorator, or the sequence the job is
// an element of) with the last report kept, and a run that never lets an exception escape: an
// exception is logged and the job ends failed. Jobs implement runJob. Created on the idle thread,
// run on a worker thread; requestAbort from any thread.
#pragma once

#include "library/jobs/ProgressCarrier.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QWeakPointer>

#include <atomic>

#include <threadweaver/job.h>

class DrivesInUseInterface;

namespace ThreadWeaver {
class QueuePolicy;
}

class Job : public ThreadWeaver::Job, public ProgressCarrier
{
public:
    Job();
    ~Job() override;

    // Sets the abort flag; the job sees it at its next poll.
    void requestAbort() override;
    bool abortFlag() const { return m_abortRequested.load(); }

    // Writes the user's error report: {"title": title, "message": message}, compact.
    void setError(const QString& title, const QString& message);
    QByteArray error() const;

    DrivesInUseInterface* drivesInUse() const { return m_drivesInUse; }
    void setDrivesInUse(DrivesInUseInterface* drivesInUse) { m_drivesInUse = drivesInUse; }

    // Progress: a fraction from 0 to 1 (-1 when the job cannot tell) and a short text, sent to
    // the progress interface under the given job pointer (the one run received); the shorter
    // forms use the pointer of the current run.
    void reportProgress(ThreadWeaver::JobPointer self, float progress);
    void reportProgressMessage(ThreadWeaver::JobPointer self, const QString& message);
    void reportProgress(float progress);
    void reportProgressMessage(const QString& message);
    // For walks over many files: at every index that is a multiple of step, the text
    // "%1 files remaining" with size - index and the progress index / size.
    void reportFilesRemaining(ThreadWeaver::JobPointer self, unsigned index, unsigned size,
                              unsigned step);
    float progress() const { return m_progress.load(); }
    QString progressMessage() const;

protected:
    // The job's work, on the worker thread; `self` is the pointer under which it was queued.
    virtual void runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread* thread) = 0;

private:
    // Runs runJob and turns an escaping exception into a failed job (ThreadWeaver would skip
    // the end of a job whose run throws, and its end notification would never come).
    void run(ThreadWeaver::JobPointer self, ThreadWeaver::Thread* thread) final;

    DrivesInUseInterface* m_drivesInUse = nullptr;
    mutable QMutex m_textMutex;
    QByteArray m_error;
    QString m_progressMessage;
    std::atomic<bool> m_abortRequested{false};
    std::atomic<float> m_progress{0.0f};
    // The pointer of the current run (weak: the queue owns the job's chain).
    QWeakPointer<ThreadWeaver::JobInterface> m_self;
};

// Gives the job a queue policy (for example a resource restriction of capacity 1 that keeps two
// jobs of a kind from running together) under the job's own mutex.
void assignQueuePolicyLocked(ThreadWeaver::JobInterface* job, ThreadWeaver::QueuePolicy* policy);
